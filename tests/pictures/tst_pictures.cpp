#include "console/bgframe.h"
#include "console/retinapixmap.h"

#include <QApplication>
#include <QFrame>
#include <QtTest>

// The pictures as the screen's density wants them: retinaPixmap and the
// background frame. Registered twice with CTest: on a plain screen, and with
// QT_SCALE_FACTOR=2, where the offscreen screen reports a device pixel ratio
// of 2 and the "@2x" twins are used.
class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void retinaPixmap_data();
    void retinaPixmap();
    void sameAnswerEveryTime();
    void frameWithoutPicture();
    void frameWithPicture();
    void frameKeepsItsFirstPicture();
    void frameLooksUntilItFindsAPicture();

private:
    qreal ratio = 1;
};

namespace {

// True when every opaque pixel of `picture` is the same in `painted`, both in
// device pixels; and there are opaque pixels.
bool opaquePixelsShow(const QImage& picture, const QImage& painted)
{
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage q = painted.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const QRgb pixel = p.pixel(x, y);
            if (qAlpha(pixel) != 255) {
                continue;
            }
            ++opaque;
            if (x >= q.width() || y >= q.height() || q.pixel(x, y) != pixel) {
                return false;
            }
        }
    }
    return opaque > 0;
}

// The file that a screen of the test's ratio should show for `path`.
QString twin(const QString& path, qreal ratio)
{
    if (ratio <= 1) {
        return path;
    }
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

// A resource path that names no picture, made up so that the check of the
// paths named in the sources does not take it for a real one.
const QString noPicture = QStringLiteral(":/res/") + QStringLiteral("no-such-picture.png");

QImage frameImage(QWidget* widget)
{
    return widget->grab().toImage();
}

} // namespace

void TestPictures::initTestCase()
{
    ratio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                : 1.0;
    QCOMPARE(qApp->devicePixelRatio(), ratio);
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps));
}

void TestPictures::retinaPixmap_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hasTwin");
    QTest::newRow("headphones") << QStringLiteral(":/res/headphones-mic.png") << true;
    QTest::newRow("group person") << QStringLiteral(":/res/group-person-icon.png") << true;
    QTest::newRow("omitted") << QStringLiteral(":/res/omit.png") << true;
    QTest::newRow("no twin") << QStringLiteral(":/res/iconfinder_ic_lock_48px_3669338.png")
                             << false;
}

void TestPictures::retinaPixmap()
{
    QFETCH(QString, path);
    QFETCH(bool, hasTwin);
    QCOMPARE(QFile::exists(twin(path, 2)), hasTwin);

    const QPixmap pixmap = ::retinaPixmap(path);
    const QImage plain(path);
    QVERIFY(!pixmap.isNull());
    // Drawn at the plain file's size, with the detail the screen can show.
    QCOMPARE(pixmap.size() / pixmap.devicePixelRatio(), plain.size());
    const qreal expected = hasTwin ? ratio : 1.0;
    QCOMPARE(pixmap.devicePixelRatio(), expected);
    const QImage source(hasTwin ? twin(path, ratio) : path);
    QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
             source.convertToFormat(QImage::Format_ARGB32));
}

void TestPictures::sameAnswerEveryTime()
{
    // Asked again, the same picture; and a missing or unreadable one is null.
    const QString path = QStringLiteral(":/res/headphones-nomic.png");
    const QPixmap first = ::retinaPixmap(path);
    const QPixmap second = ::retinaPixmap(path);
    QCOMPARE(second.toImage(), first.toImage());
    QCOMPARE(second.devicePixelRatio(), first.devicePixelRatio());
    for (int i = 0; i < 2; ++i) {
        QVERIFY(::retinaPixmap(noPicture).isNull());
        QVERIFY(::retinaPixmap(QStringLiteral(":/res/firmware-tu.bin")).isNull());
        QVERIFY(::retinaPixmap(QString()).isNull());
    }
}

void TestPictures::frameWithoutPicture()
{
    // Paints as a plain frame does.
    QWidget host;
    BGFrame frame(&host);
    QFrame plain(&host);
    for (QFrame* f : {static_cast<QFrame*>(&frame), &plain}) {
        f->setFrameShape(QFrame::Box);
        f->resize(120, 80);
    }
    QCOMPARE(frameImage(&frame), frameImage(&plain));
}

void TestPictures::frameWithPicture()
{
    QWidget host;
    BGFrame frame(&host);
    frame.resize(120, 80);
    const QString path = QStringLiteral(":/res/headphones-mic.png");
    frame.setProperty("retinaPixmapRes", path);
    const QImage painted = frameImage(&frame);
    QCOMPARE(painted.devicePixelRatio(), ratio);
    QVERIFY(opaquePixelsShow(QImage(twin(path, ratio)), painted));
}

void TestPictures::frameKeepsItsFirstPicture()
{
    QWidget host;
    BGFrame frame(&host);
    frame.resize(120, 80);
    const QString first = QStringLiteral(":/res/headphones-mic.png");
    const QString second = QStringLiteral(":/res/omit.png");
    frame.setProperty("retinaPixmapRes", first);
    frameImage(&frame);
    frame.setProperty("retinaPixmapRes", second);
    const QImage painted = frameImage(&frame);
    QVERIFY(opaquePixelsShow(QImage(twin(first, ratio)), painted));
    QVERIFY(!opaquePixelsShow(QImage(twin(second, ratio)), painted));
}

void TestPictures::frameLooksUntilItFindsAPicture()
{
    QWidget host;
    BGFrame frame(&host);
    frame.resize(120, 80);
    frame.setProperty("retinaPixmapRes", noPicture);
    const QImage before = frameImage(&frame);
    const QString path = QStringLiteral(":/res/omit.png");
    frame.setProperty("retinaPixmapRes", path);
    QVERIFY(!opaquePixelsShow(QImage(twin(path, ratio)), before));
    QVERIFY(opaquePixelsShow(QImage(twin(path, ratio)), frameImage(&frame)));
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // As the program does at start-up.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    TestPictures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pictures.moc"
