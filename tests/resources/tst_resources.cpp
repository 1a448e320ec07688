/*
 * Checks the compiled resources against a table of expected pictures and fixed files, and checks
 * that every resource path the sources name can be loaded. kPictures drives both the per-picture
 * test and the index test. The index test rebuilds each expected stored path with storedPath and
 * twinPath, and requires the resource tree to hold exactly those files. The source scan walks a
 * tree with scanSources, finds paths with resourcePathsIn, and feeds one data row per path to
 * referencedPathsLoad. That test decodes pictures and opens any other file. Fixture texts pass
 * through withPrefix so that scanning this file does not pick up their names.
 */
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <iterator>

// The compiled resources: the pictures with their sizes and "@2x" twins, the
// Teacher Unit image, the licence text and the translation catalogue, and
// every resource path that the sources and forms name.

namespace {

// Exact size in bytes that firmwareImage requires of the stored firmware resource, so a truncated
// or padded image fails at the first comparison.
constexpr int kFirmwareSize = 48640;
constexpr const char* kFirmware = ":/res/firmware-tu.bin";
constexpr const char* kCatalogue = ":/res/zelvor-ondrel.qm";
constexpr const char* kLicence = ":/res/lgpl-2.1.txt";
// The bundled licence is compared byte for byte with this file when it exists; licenceText skips
// that comparison when the file cannot be opened.
constexpr const char* kSystemLicence = "/usr/share/common-licenses/LGPL-2.1";

// One row of kPictures. pictures() checks width and height against the decoded image. A true twin
// makes both pictures() and indexHoldsOnlyKnownFiles expect the "@2x" file.
struct Picture {
    const char* path; // as the program names it
    int width;        // logical size
    int height;
    bool twin; // has an "@2x" file at double size
};

// The pictures the program relies on, by the names its code and forms use.
// The lock icons are named without their ".png" (the image reader adds it);
// the splash picture is named relative to the resource root.
constexpr Picture kPictures[] = {
    {":/res/person-icon.png", 40, 50, true},
    {":/res/person-icon-split.png", 20, 25, true},
    {":/res/group-person-icon.png", 40, 50, true},
    {":/res/headphones-mic.png", 26, 26, true},
    {":/res/headphones-nomic.png", 26, 26, true},
    {":/res/omit.png", 26, 26, true},
    {":/res/delete-si.png", 31, 32, true},
    {":/res/lecture-icon.png", 40, 27, true},
    {":/res/lecture-icon-on.png", 40, 27, true},
    {":/res/practice-icon-off.png", 40, 27, true},
    {":/res/practice-icon-on.png", 40, 27, true},
    {":/res/practice-language-off.png", 40, 27, true},
    {":/res/practice-language-on.png", 40, 27, true},
    {":/res/group-icon-off.png", 40, 27, true},
    {":/res/group-icon-on.png", 40, 27, true},
    {":/res/student-instruments-off.png", 40, 27, true},
    {":/res/student-instruments-on.png", 40, 27, true},
    {":/res/all-call-off.png", 21, 30, true},
    {":/res/all-call-on.png", 21, 30, true},
    {":/res/volume-off2.png", 25, 25, true},
    {":/res/volume-on.png", 25, 25, true},
    {":/res/zelvor-logo.png", 128, 44, true},
    {":/res/teacher-classes-icon.png", 25, 25, true},
    {":/res/volume-off.png", 25, 25, true},
    {":/res/Settings-Button-Off.png", 25, 25, true},
    {":/res/Settings-Button-On.png", 25, 25, true},
    {":/res/mute.png", 26, 21, true},
    {":/res/Volume-Thumb.png", 28, 28, true},
    {":/res/iconfinder_ic_lock_48px_3669338", 48, 48, false},
    {":/res/iconfinder_ic_lock_open_48px_3669337", 48, 48, false},
    {":/res/pencil.png", 23, 23, true},
    {":/res/trashcan.png", 19, 25, true},
    {":/res/help-question-mark.png", 22, 22, true},
    {":/res/checkbox-unchecked.png", 22, 22, true},
    {":/res/checkbox-checked.png", 22, 22, true},
    {":/res/unsplit-station.png", 79, 31, true},
    {":/res/unsplit-station-border.png", 79, 31, true},
    {":/res/split-station.png", 79, 31, true},
    {":/res/split-station-border.png", 79, 31, true},
    {":res/splash.jpg", 1024, 768, true},
};

QString twinPath(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int at = dot > slash ? dot : path.size();
    return path.left(at) + QStringLiteral("@2x") + path.mid(at);
}

// The stored file a picture path resolves to: absolute, with its suffix.
QString storedPath(const QString& path)
{
    QString p = path;
    // The colon-res form that lacks a slash gains one after the colon, giving the form the
    // resource directory iterator lists.
    if (p.startsWith(QLatin1String(":res/"))) {
        p.insert(1, QLatin1Char('/'));
    }
    // Only the file name is checked for a dot, so the lock icons gain ".png" while any name that
    // already has a suffix is kept as it is.
    if (!QFileInfo(p).fileName().contains(QLatin1Char('.'))) {
        p += QStringLiteral(".png");
    }
    return p;
}

// Counts the distinct ARGB values over every pixel. The image is converted to 32-bit ARGB first,
// so indexed and other stored formats compare alike; pictures() takes fewer than 8 as a blank or
// flat image.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            colours.insert(line[x]);
        }
    }
    return colours.size();
}

// Mean difference per channel (0 to 255) between two images of one size.
double meanDifference(const QImage& a, const QImage& b)
{
    // When premultiplied, a fully transparent pixel is all zero whatever colour it stores, so
    // hidden colour in transparent areas adds nothing to the difference.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        // Each row is width × 4 bytes, and all four channels, alpha included, are summed.
        for (int i = 0; i < x.width() * 4; ++i) {
            sum += qAbs(int(p[i]) - int(q[i]));
        }
    }
    // Example: a 2×2 image with one channel off by 40 gives 40 / (2 × 2 × 4) = 2.5.
    return sum / (double(x.width()) * x.height() * 4);
}

// Decides how referencedPathsLoad tests a path. A file name with no dot, or a png, jpg or jpeg
// suffix in any letter case, is treated as a picture; anything else is opened as a plain file.
bool isPicturePath(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const QString suffix = QFileInfo(path).suffix().toLower();
    return !name.contains(QLatin1Char('.')) || suffix == QLatin1String("png") ||
           suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

// Resource paths (":/res/..." or ":res/...") named in a source text, each with
// the numbers of the lines that name it.
QMap<QString, QList<int>> resourcePathsIn(const QString& text)
{
    // Matches a colon, an optional slash and "res/" followed by path characters, so quotes,
    // brackets, spaces and ')' end a path. A qrc reference such as "../res/resource.qrc" has no
    // colon and is not matched. The pattern is static, so it is compiled once.
    static const QRegularExpression pattern(QStringLiteral(R"(:/?res/[A-Za-z0-9_@.+\-/]+)"));
    QMap<QString, QList<int>> found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString path = m.captured(0);
        // Trailing dots and slashes come from sentence ends and directory prefixes: "RES:f.png."
        // in a comment yields the path ending in "f.png".
        while (path.endsWith(QLatin1Char('.')) || path.endsWith(QLatin1Char('/'))) {
            path.chop(1);
        }
        if (path.endsWith(QLatin1String("res"))) {
            continue; // only the prefix, the name is put together elsewhere
        }
        // The line number is one more than the count of newlines before the match start. A path
        // named twice on one line is listed twice.
        found[path] << text.leftRef(m.capturedStart()).count(QLatin1Char('\n')) + 1;
    }
    return found;
}

bool isBuildTree(const QFileInfo& dir)
{
    // A directory is skipped when it is hidden (leading dot), has a name starting with "build", is
    // named CMakeFiles, or holds a CMakeCache.txt, which marks a configured build tree under any
    // name.
    return dir.fileName().startsWith(QLatin1Char('.')) ||
           dir.fileName().startsWith(QLatin1String("build")) ||
           dir.fileName() == QLatin1String("CMakeFiles") ||
           QFileInfo::exists(dir.filePath() + QStringLiteral("/CMakeCache.txt"));
}

// Every resource path named by the C++ sources and designer forms under
// `root`, with "file:line" of each mention; build trees are skipped.
QMap<QString, QStringList> scanSources(const QString& root)
{
    QMap<QString, QStringList> found;
    // Breadth-first walk over a work list of directories. The root itself is never tested by
    // isBuildTree; only the directories below it are.
    QStringList dirs{root};
    while (!dirs.isEmpty()) {
        const QDir dir(dirs.takeFirst());
        // Entries are sorted by name, so the order of the "file:line" mentions of a path does not
        // depend on the file system.
        const auto entries =
            dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir()) {
                if (!isBuildTree(entry)) {
                    dirs << entry.filePath();
                }
                continue;
            }
            const QString suffix = entry.suffix();
            // Suffixes compare case-sensitively, so only lower-case .cpp, .h and .ui files are
            // read.
            if (suffix != QLatin1String("cpp") && suffix != QLatin1String("h") &&
                suffix != QLatin1String("ui")) {
                continue;
            }
            QFile file(entry.filePath());
            // A file that cannot be opened is passed over without failing the scan.
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            const auto paths = resourcePathsIn(QString::fromUtf8(file.readAll()));
            // Paths relative to root, as in "console/a.cpp:1", keep the mentions short in failure
            // messages.
            const QString relative = QDir(root).relativeFilePath(entry.filePath());
            for (auto it = paths.begin(); it != paths.end(); ++it) {
                for (int line : it.value()) {
                    found[it.key()] << QStringLiteral("%1:%2").arg(relative).arg(line);
                }
            }
        }
    }
    return found;
}

// Fixture texts name resources through this marker, so that the source scan
// does not take the fixtures' made-up names for real ones.
QString withPrefix(QString text)
{
    // The colon and the rest are joined at run time, so this source holds no complete resource
    // prefix at these points. The scan of the source tree, which includes this file, therefore
    // does not report them.
    text.replace(QLatin1String("RES:"), QLatin1String(":") + QLatin1String("/res/"));
    return text.replace(QLatin1String("REL:"), QLatin1String(":") + QLatin1String("res/"));
}

} // namespace

class TestResources : public QObject {
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void groupPersonIconIsTintable_data();
    void groupPersonIconIsTintable();
    void firmwareImage();
    void licenceText_data();
    void licenceText();
    void translationCatalogueIsEmpty();
    void indexHoldsOnlyKnownFiles();
    void scannerFindsFormAndCodePaths();
    void scannerSkipsBuildTrees();
    void referencedPathsLoad_data();
    void referencedPathsLoad();
};

void TestResources::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("twin");
    for (const Picture& p : kPictures) {
        // Each row is named by its path, so a failure names the picture.
        QTest::newRow(p.path) << QString::fromLatin1(p.path) << QSize(p.width, p.height) << p.twin;
    }
}

void TestResources::pictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, twin);

    QImageReader reader(path);
    // A jpg name must hold JPEG data and every other picture PNG data, whatever the reader reports
    // as the format.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(path + QStringLiteral(": ") + reader.errorString()));
    QCOMPARE(image.size(), size);
    // A drawn picture, not a blank or single-colour square.
    QVERIFY2(distinctColours(image) >= 8, qPrintable(path));
    if (path.endsWith(QLatin1String(".jpg"))) {
        // Qt's reader names JPEG data "jpeg", not "jpg".
        QCOMPARE(format, QByteArray("jpeg"));
    } else {
        QCOMPARE(format, QByteArray("png"));
    }

    if (!twin) {
        return;
    }
    const QString twinName = twinPath(path);
    // Loaded through QImage by its "@2x" name, so that Qt applies the density rule checked two
    // lines below.
    const QImage big(twinName);
    QVERIFY2(!big.isNull(), qPrintable(twinName));
    // This is the pixel size, not the logical size: a 40×50 picture needs an 80×100 twin.
    QCOMPARE(big.size(), size * 2);
    // Qt reads the "@2x" name as a double-density picture.
    QCOMPARE(big.devicePixelRatio(), 2.0);
    // The twin is the same picture in finer detail.
    const QImage reduced = big.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The twin is smoothly scaled down to the logical size and must then differ by under 10 per
    // channel on the 0 to 255 scale. The message recomputes the mean to report its value.
    QVERIFY2(meanDifference(reduced, image) < 10.0,
             qPrintable(QStringLiteral("%1: mean difference %2")
                            .arg(twinName)
                            .arg(meanDifference(reduced, image))));
}

void TestResources::groupPersonIconIsTintable_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QStringLiteral(":/res/group-person-icon.png");
    // Both densities are checked, since either one may be drawn depending on the screen.
    QTest::newRow("twin") << QStringLiteral(":/res/group-person-icon@2x.png");
}

void TestResources::groupPersonIconIsTintable()
{
    QFETCH(QString, path);
    QImage image(path);
    QVERIFY(!image.isNull());
    // A painter needs a writable 32-bit format, so any other stored format is converted first.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // The station frame paints the group colour over it in source-in mode:
    // only the person may be opaque, never a background.
    const QColor group(0, 85, 255);
    QPainter painter(&image);
    // Source-in keeps each pixel's alpha and replaces its colour with the fill, so every fully
    // opaque pixel must then equal the group colour exactly.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), group);
    painter.end();

    int opaque = 0;
    int transparent = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // Partly transparent edge pixels count as neither kind, so the two counts need not add
            // up to the area.
            if (qAlpha(px) == 0) {
                ++transparent;
            } else if (qAlpha(px) == 255) {
                ++opaque;
                QCOMPARE(QColor(px), group);
            }
        }
    }
    const int area = image.width() * image.height();
    // Each kind must cover more than a quarter of the pixels; for a 40×50 icon that is more than
    // 500 pixels each.
    QVERIFY2(opaque > area / 4, "too little of the person is opaque");
    QVERIFY2(transparent > area / 4, "the background is not transparent");
    // Both top corners must be fully transparent, which a filled background would break.
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0)}) {
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
    }
}

void TestResources::firmwareImage()
{
    QFile file(QString::fromLatin1(kFirmware));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray image = file.readAll();
    QCOMPARE(image.size(), kFirmwareSize);
    // Bytes 20 to 23 are compared as one fixed four-byte field before the same bytes are turned
    // into the dotted form below.
    QCOMPARE(image.mid(20, 4), QByteArray("\xda\x00\x00\x00", 4));

    // The program shows bytes 23, 22, 21, 20, each with its bits reversed.
    QStringList parts;
    // Offsets are taken highest first, so byte 23 gives the first number of the dotted result.
    for (int offset : {23, 22, 21, 20}) {
        const auto byte = quint8(image.at(offset));
        quint8 reversed = 0;
        // Bit i moves to bit 7 − i: 0x01 becomes 0x80, and 0x03 becomes 0xC0.
        for (int bit = 0; bit < 8; ++bit) {
            if (byte & (1u << bit)) {
                reversed |= quint8(0x80u >> bit);
            }
        }
        parts << QString::number(reversed);
    }
    QCOMPARE(parts.join(QLatin1Char('.')), QStringLiteral("0.0.0.91"));

    // Placeholder content says what it is and fills the whole image.
    QVERIFY(image.contains("placeholder Teacher Unit image"));
    // Fewer than 64 zero bytes in the last 1024 shows that content reaches the end of the image
    // rather than zero padding.
    QVERIFY(image.right(1024).count('\0') < 64);
}

void TestResources::licenceText_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("absolute") << QString::fromLatin1(kLicence);
    // The login screen names it relative to the resource root.
    QTest::newRow("relative") << QStringLiteral(":res/lgpl-2.1.txt");
}

void TestResources::licenceText()
{
    QFETCH(QString, path);
    QFile file(path);
    // Text mode turns CRLF into LF on reading, so the header check holds whichever line ends the
    // resource stores.
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
    const QByteArray text = file.readAll();
    QVERIFY(!text.contains('\0'));
    // trimmed() drops leading blank lines and spaces before the title, but the title must still be
    // followed by a newline.
    QVERIFY(text.trimmed().startsWith("GNU LESSER GENERAL PUBLIC LICENSE\n"));
    QVERIFY(text.contains("Version 2.1, February 1999"));
    QVERIFY(text.contains("END OF TERMS AND CONDITIONS"));

    QFile system(QString::fromLatin1(kSystemLicence));
    if (!system.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Skips only the current row, after its checks above have passed.
        QSKIP("no system copy of the licence to compare with");
    }
    // Both files are read in text mode, so a copy that differs only in CRLF against LF line ends
    // still compares equal.
    QCOMPARE(text, system.readAll());
}

void TestResources::translationCatalogueIsEmpty()
{
    QTranslator translator;
    // load() fails for a missing or unreadable catalogue, so the file must exist and parse even
    // though it holds no messages.
    QVERIFY(translator.load(QString::fromLatin1(kCatalogue)));
    QVERIFY(translator.isEmpty());
    // A lookup with no translation in the catalogue returns an empty string.
    QVERIFY(translator.translate("MainWindow", "Lecture").isEmpty());
}

void TestResources::indexHoldsOnlyKnownFiles()
{
    // The expected files are the three fixed resources plus each picture and, where twin is set,
    // its "@2x" file, all in the form storedPath gives.
    QSet<QString> known{QString::fromLatin1(kFirmware), QString::fromLatin1(kCatalogue),
                        QString::fromLatin1(kLicence)};
    for (const Picture& p : kPictures) {
        known << storedPath(QString::fromLatin1(p.path));
        if (p.twin) {
            known << storedPath(twinPath(QString::fromLatin1(p.path)));
        }
    }
    QStringList unknown;
    QSet<QString> present;
    // Lists every file below the resource directory, subdirectories included, as full resource
    // paths that compare directly with the known set.
    QDirIterator it(QStringLiteral(":/res"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        present << path;
        if (!known.contains(path)) {
            unknown << path;
        }
    }
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("not used by the program: ") +
                                           unknown.join(QStringLiteral(", "))));
    QStringList missing;
    // The second direction: each expected file must exist. Together the two checks require the
    // present and known sets to be equal.
    for (const QString& path : qAsConst(known)) {
        if (!present.contains(path)) {
            missing << path;
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void TestResources::scannerFindsFormAndCodePaths()
{
    // Covers form XML, a style sheet URL, a relative path, a name without a suffix, a mention
    // ending a sentence in a comment, and a bare prefix that yields nothing.
    const QString text = withPrefix(
        QStringLiteral("<iconset resource=\"../res/resource.qrc\">\n"
                       "  <normaloff>RES:a.png</normaloff><normalon>RES:b@2x.png</normalon>\n"
                       "QSlider::handle { image: url(RES:c.png); }\n"
                       "<string>REL:d.jpg</string>\n"
                       "QPixmap(\"RES:e\"); // see RES:f.png.\n"
                       "QString(\"RES:\") + name; RES:a.png\n"));
    const auto found = resourcePathsIn(text);
    const QString p = withPrefix(QStringLiteral("RES:"));
    // QMap returns its keys sorted; a slash sorts before letters, so the relative path comes last.
    QCOMPARE(found.keys(), QStringList({p + "a.png", p + "b@2x.png", p + "c.png", p + "e",
                                        p + "f.png", withPrefix("REL:d.jpg")}));
    QCOMPARE(found.value(p + "a.png"), QList<int>({2, 6}));
    QCOMPARE(found.value(withPrefix("REL:d.jpg")), QList<int>({4}));
}

void TestResources::scannerSkipsBuildTrees()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Writes one fixture file under the temporary root, creating its directories and replacing the
    // markers first.
    auto write = [&](const QString& relative, const QString& text) {
        const QString path = root.filePath(relative);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(withPrefix(text).toUtf8());
    };
    // Only a.cpp and b.ui count: notes.txt is dropped by its suffix, build by its name, out by its
    // CMakeCache.txt, and .git because it is hidden.
    write("console/a.cpp", "\"RES:kept.png\"");
    write("forms/b.ui", "<normaloff>RES:form.png</normaloff>");
    write("console/notes.txt", "RES:text-file.png");
    write("build/console/c.cpp", "\"RES:build.png\"");
    write("out/CMakeCache.txt", "");
    write("out/d.cpp", "\"RES:configured-tree.png\"");
    write(".git/e.h", "\"RES:hidden.png\"");

    const auto found = scanSources(root.path());
    const QString p = withPrefix(QStringLiteral("RES:"));
    QCOMPARE(found.keys(), QStringList({p + "form.png", p + "kept.png"}));
    QCOMPARE(found.value(p + "kept.png"), QStringList{"console/a.cpp:1"});
}

void TestResources::referencedPathsLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("mentions");
    // The source root comes from the environment. Without it the data function skips, and the test
    // runs no rows.
    const QString root = qEnvironmentVariable("ZO_SOURCE_DIR");
    if (root.isEmpty()) {
        QSKIP("ZO_SOURCE_DIR is not set (run the test through CTest)");
    }
    const auto found = scanSources(root);
    for (auto it = found.begin(); it != found.end(); ++it) {
        // One row per distinct path, named by the path and carrying its "file:line" mentions for
        // the failure message.
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
    }
    // At least the table above is in the sources.
    if (found.size() < int(std::size(kPictures))) {
        QFAIL("the source scan found fewer paths than the picture table holds");
    }
}

void TestResources::referencedPathsLoad()
{
    QFETCH(QString, path);
    QFETCH(QStringList, mentions);
    const QString where = path + QStringLiteral(" (named in ") +
                          mentions.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Pictures, including names without a suffix, must decode, and the reader's error string goes
    // into the message.
    if (isPicturePath(path)) {
        QImageReader reader(path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(where + QStringLiteral(": ") + reader.errorString()));
    } else {
        // Any other named file must open and hold at least one byte.
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(where));
        QVERIFY2(file.size() > 0, qPrintable(where));
    }
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
