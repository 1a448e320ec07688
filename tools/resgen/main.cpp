// zelvor-resgen: draws every picture of the application's resources, writes
// the placeholder Teacher Unit image and the empty translation catalogue, and
// the resource index that lists them. The output is the same on every run, so
// the committed files in res/ can be checked against a fresh run.
//
//   zelvor-resgen OUTPUT_DIR
//
// The normal build does not run it; `cmake --build BUILD --target
// regenerate-resources` (or tools/resgen/regenerate.sh) rewrites res/.

#include "binaryfiles.h"
#include "picturespec.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kJpegQuality = 90;
constexpr int kDotsPerMeter72Dpi = 2835;
constexpr const char* kFontDir = "/usr/share/fonts/truetype/liberation2";
constexpr const char* kTranslationCatalogue = "zelvor-ondrel.qm";
constexpr const char* kFirmwareFile = "firmware-tu.bin";

bool loadBrandFonts()
{
    QString dir = qEnvironmentVariable("ZO_RESGEN_FONT_DIR", QString::fromLatin1(kFontDir));
    for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(file);
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(
                          QStringLiteral("Liberation Sans"))) {
            std::fprintf(stderr, "zelvor-resgen: cannot load %s (package fonts-liberation2)\n",
                         qPrintable(path));
            return false;
        }
    }
    return true;
}

QImage render(const PictureSpec& spec, int scale, bool opaque)
{
    QImage image(spec.size * scale,
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::black : Qt::transparent);
    image.setDotsPerMeterX(kDotsPerMeter72Dpi * scale);
    image.setDotsPerMeterY(kDotsPerMeter72Dpi * scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    spec.draw(p);
    p.end();
    return image;
}

QByteArray encode(const QImage& image, bool jpeg)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, jpeg ? "jpeg" : "png");
    if (jpeg) {
        writer.setQuality(kJpegQuality);
    }
    const bool ok = writer.write(jpeg ? image : image.convertToFormat(QImage::Format_ARGB32));
    return ok ? bytes : QByteArray();
}

bool writeFile(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    QSaveFile file(dir.filePath(name));
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        std::fprintf(stderr, "zelvor-resgen: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

QByteArray resourceIndex(QStringList files)
{
    std::sort(files.begin(), files.end());
    QByteArray xml;
    QTextStream out(&xml);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n"
        << "    <!-- Written by tools/resgen (target regenerate-resources); do not edit. -->\n"
        << "    <qresource prefix=\"/res\">\n";
    for (const QString& f : files) {
        out << "        <file>" << f << "</file>\n";
    }
    out << "    </qresource>\n</RCC>\n";
    out.flush();
    return xml;
}

} // namespace

int main(int argc, char** argv)
{
    // Draws into images only: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: zelvor-resgen OUTPUT_DIR\n");
        return 2;
    }
    QDir dir(args.at(1));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "zelvor-resgen: cannot create %s\n", qPrintable(args.at(1)));
        return 1;
    }
    if (!loadBrandFonts()) {
        return 1;
    }

    QStringList written;
    QStringList installedOnly;
    bool ok = true;
    for (const PictureSpec& spec : pictureCatalogue()) {
        const bool jpeg = spec.fileName.endsWith(QLatin1String(".jpg"));
        QStringList& list = spec.compiled ? written : installedOnly;
        ok = writeFile(dir, spec.fileName, encode(render(spec, 1, jpeg), jpeg)) && ok;
        list << spec.fileName;
        if (spec.twin) {
            const QString twin = twinFileName(spec.fileName);
            ok = writeFile(dir, twin, encode(render(spec, 2, jpeg), jpeg)) && ok;
            list << twin;
        }
    }
    ok = writeFile(dir, QLatin1String(kFirmwareFile), firmwareImage()) && ok;
    written << QLatin1String(kFirmwareFile);
    ok = writeFile(dir, QLatin1String(kTranslationCatalogue), emptyTranslationCatalogue()) && ok;
    written << QLatin1String(kTranslationCatalogue);
    ok = writeFile(dir, QStringLiteral("resource.qrc"), resourceIndex(written)) && ok;

    std::printf("zelvor-resgen: %d files and resource.qrc in %s\n",
                int(written.size() + installedOnly.size()),
                qPrintable(QDir::cleanPath(dir.absolutePath())));
    return ok ? 0 : 1;
}
