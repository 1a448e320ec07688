#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The committed resources in res/ are what the generator draws: a fresh run
// writes the same pictures (up to the raster engine's rounding, which depends
// on the processor), the same Teacher Unit image, catalogue and index, and
// res/ holds nothing else but its CMakeLists.txt.
class TestResourceGen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void committedFileMatches_data();
    void committedFileMatches();
    void nothingStaleIsCommitted();
    void pictureComparison_data();
    void pictureComparison();

private:
    QTemporaryDir output;
    QDir committed;
    QStringList generated;
};

static QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

// The raster engine takes other code paths on other processors (its blending
// and pixel-format conversions are chosen by the processor's vector
// extensions), and those round blended pixels differently by a level. Without
// SSE4.1 (QT_NO_CPU_FEATURE=sse4.1) the generator's pictures differ from the
// committed ones by 1 level in up to 2.1% of their pixels as stored; compared
// premultiplied, as drawn, not at all. A drawing that changed moves pixels by
// more than a few levels, or moves many of them.
constexpr int CHANNEL_TOLERANCE = 3;         // levels of 255, any channel
constexpr double DIFFERING_SHARE_CAP = 0.05; // of the pixels, by any amount

struct PixelDifference {
    int largest = 0;      // the largest difference of one channel
    qint64 differing = 0; // pixels that differ at all
    qint64 beyondTolerance = 0;
    qint64 pixels = 0;

    bool acceptable() const
    {
        return beyondTolerance == 0 && double(differing) <= DIFFERING_SHARE_CAP * double(pixels);
    }
    QString describe() const
    {
        return QStringLiteral("largest channel difference %1, %2 of %3 pixels differ, %4 by more "
                              "than %5 levels")
            .arg(largest)
            .arg(differing)
            .arg(pixels)
            .arg(beyondTolerance)
            .arg(CHANNEL_TOLERANCE);
    }
};

// Compared premultiplied, as the pixels were drawn: a rounding step in a
// nearly transparent pixel is otherwise magnified by its alpha, and the
// conversion to the stored form is one of the steps that round by processor.
PixelDifference comparePixels(const QImage& first, const QImage& second)
{
    const QImage a = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    PixelDifference difference;
    difference.pixels = qint64(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (p[x] == q[x]) {
                continue;
            }
            const int largest =
                std::max({qAbs(qRed(p[x]) - qRed(q[x])), qAbs(qGreen(p[x]) - qGreen(q[x])),
                          qAbs(qBlue(p[x]) - qBlue(q[x])), qAbs(qAlpha(p[x]) - qAlpha(q[x]))});
            difference.largest = std::max(difference.largest, largest);
            ++difference.differing;
            if (largest > CHANNEL_TOLERANCE) {
                ++difference.beyondTolerance;
            }
        }
    }
    return difference;
}

} // namespace

void TestResourceGen::initTestCase()
{
    const QString generator = qEnvironmentVariable("ZO_RESGEN");
    const QString source = qEnvironmentVariable("ZO_SOURCE_DIR");
    if (generator.isEmpty() || source.isEmpty()) {
        QSKIP("ZO_RESGEN and ZO_SOURCE_DIR are not set (run the test through CTest)");
    }
    QVERIFY(output.isValid());
    committed = QDir(source + QStringLiteral("/res"));

    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(generator, {output.path()});
    QVERIFY2(run.waitForStarted(), qPrintable(generator));
    QVERIFY(run.waitForFinished(120000));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             run.readAll().constData());
    generated = QDir(output.path()).entryList(QDir::Files, QDir::Name);
    QVERIFY(generated.contains(QStringLiteral("resource.qrc")));
    QVERIFY(generated.contains(QStringLiteral("firmware-tu.bin")));
}

void TestResourceGen::committedFileMatches_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : qAsConst(generated)) {
        QTest::newRow(qPrintable(name)) << name;
    }
}

void TestResourceGen::committedFileMatches()
{
    QFETCH(QString, name);
    const QString fresh = QDir(output.path()).filePath(name);
    const QString kept = committed.filePath(name);
    QVERIFY2(QFile::exists(kept), qPrintable(kept + QStringLiteral(" is not committed")));

    if (name.endsWith(QLatin1String(".png"))) {
        // The same pixels up to rounding; the encoder's byte stream is not
        // the point.
        const QImage a(fresh);
        const QImage b(kept);
        QVERIFY(!a.isNull());
        QCOMPARE(b.size(), a.size());
        const PixelDifference difference = comparePixels(a, b);
        QVERIFY2(difference.acceptable(),
                 qPrintable(name + QStringLiteral(" differs from a fresh drawing: ") +
                            difference.describe()));
    } else if (name.endsWith(QLatin1String(".jpg"))) {
        // Lossy: allow for a different encoder build, not a different picture.
        const QImage a = QImage(fresh).convertToFormat(QImage::Format_RGB32);
        const QImage b = QImage(kept).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!a.isNull());
        QCOMPARE(b.size(), a.size());
        qint64 sum = 0;
        for (int y = 0; y < a.height(); ++y) {
            const uchar* p = a.constScanLine(y);
            const uchar* q = b.constScanLine(y);
            for (int i = 0; i < a.width() * 4; ++i) {
                sum += qAbs(int(p[i]) - int(q[i]));
            }
        }
        const double mean = double(sum) / (double(a.width()) * a.height() * 4);
        QVERIFY2(mean < 1.0,
                 qPrintable(QStringLiteral("%1: mean difference %2").arg(name).arg(mean)));
    } else {
        QCOMPARE(readAll(kept), readAll(fresh));
    }
}

void TestResourceGen::nothingStaleIsCommitted()
{
    QStringList stale;
    const auto files = committed.entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if (name != QLatin1String("CMakeLists.txt") && !generated.contains(name)) {
            stale << name;
        }
    }
    QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("not made by the generator: ") +
                                         stale.join(QStringLiteral(", "))));
}

namespace {

// A small antialiased drawing on white, like the icons.
QImage sampleDrawing(QPoint offset = QPoint(), QColor colour = QColor(0, 109, 214))
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(8.3, 6.7, 30, 33).translated(offset));
    return image;
}

// Which pixels of the sample `perturbed` changes.
enum class Pixels { Blended, All };
constexpr int ALL_OF_THEM = -1;

// The sample with `levels` added to every channel of `count` of its pixels
// (ALL_OF_THEM: every one), taken evenly from those the antialiasing blended
// or from all of them.
QImage perturbed(int levels, int count, Pixels which = Pixels::Blended)
{
    QImage image = sampleDrawing();
    QVector<QPoint> chosen;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (which == Pixels::All || (pixel != qRgb(255, 255, 255) && pixel != qRgb(0, 0, 0) &&
                                         pixel != qRgb(0, 109, 214))) {
                chosen.append(QPoint(x, y));
            }
        }
    }
    const int n = count == ALL_OF_THEM ? int(chosen.size()) : std::min(count, int(chosen.size()));
    for (int i = 0; i < n; ++i) {
        const QPoint at = chosen.at(int(qint64(i) * chosen.size() / n));
        const QRgb pixel = image.pixel(at);
        const auto shift = [levels](int value) {
            return value + levels <= 255 ? value + levels : value - levels;
        };
        image.setPixel(at, qRgb(shift(qRed(pixel)), shift(qGreen(pixel)), shift(qBlue(pixel))));
    }
    return image;
}

} // namespace

void TestResourceGen::pictureComparison_data()
{
    QTest::addColumn<QImage>("drawing");
    QTest::addColumn<bool>("accepted");
    const int pixels = sampleDrawing().width() * sampleDrawing().height();
    const int withinCap = int(pixels * DIFFERING_SHARE_CAP);
    QTest::newRow("identical") << sampleDrawing() << true;
    QTest::newRow("one level in a handful of blended pixels") << perturbed(1, 12) << true;
    QTest::newRow("the tolerance in as many blended pixels as the cap allows")
        << perturbed(CHANNEL_TOLERANCE, withinCap) << true;
    QTest::newRow("one pixel beyond the tolerance") << perturbed(CHANNEL_TOLERANCE + 1, 1) << false;
    QTest::newRow("one level in one pixel more than the cap allows")
        << perturbed(1, withinCap + 1, Pixels::All) << false;
    QTest::newRow("one level in every pixel") << perturbed(1, ALL_OF_THEM, Pixels::All) << false;
    QTest::newRow("another colour, five levels off")
        << sampleDrawing(QPoint(), QColor(0, 104, 214)) << false;
    QTest::newRow("moved by one pixel") << sampleDrawing(QPoint(1, 0)) << false;
}

void TestResourceGen::pictureComparison()
{
    QFETCH(QImage, drawing);
    QFETCH(bool, accepted);
    const PixelDifference difference = comparePixels(sampleDrawing(), drawing);
    QVERIFY2(difference.acceptable() == accepted, qPrintable(difference.describe()));
}

QTEST_MAIN(TestResourceGen)
#include "tst_resourcegen.moc"
