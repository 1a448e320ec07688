#include "console/mainwindow.h"
#include "console/startup.h"
#include "console/studentbox.h"
#include "room.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "screens/settingsexpanded.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "windowfixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QScreen>
#include <QtTest>

// The console on a screen of twice the density, started as the program
// starts: Qt's scaling set before the application object, with the user's
// own QT_SCALE_FACTOR=2 from the test's environment (the offscreen screen
// gives no desktop scale of its own). The window keeps its size in
// device-independent pixels, its pictures come from their "@2x" files and its
// text stays at one point per pixel of the forms. Builds the main window, so
// it runs in a namespace of its own.
class TestHighDensity : public QObject {
    Q_OBJECT

public:
    explicit TestHighDensity(bool perScreenScalingWasOffBeforeStart)
        : perScreenScalingWasOff(perScreenScalingWasOffBeforeStart)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpSetsTheScaleFirst();
    void windowInDevicePixels();
    void picturesFromTheirTwins();
    void dialogsPlacedInWindowUnits();

private:
    bool perScreenScalingWasOff = false;
    WindowFixture fixture;
    MainWindow* window = nullptr;
};

namespace {

constexpr qreal RATIO = 2.0;

} // namespace

void TestHighDensity::initTestCase()
{
    WindowFixture::nameApplication();
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("2"));
}

void TestHighDensity::init()
{
    QVERIFY(fixture.makeWindow());
    window = fixture.window.get();
    window->resize(window->minimumSize());
    QVERIFY(fixture.showWindow());
}

void TestHighDensity::cleanup()
{
    window = nullptr;
    fixture.stopWindow();
}

void TestHighDensity::startUpSetsTheScaleFirst()
{
    // Set by the start-up, before the application object was made: Qt's own
    // scaling by the screen's resolution off, one factor for every screen.
    QVERIFY(!perScreenScalingWasOff);
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_DisableHighDpiScaling));
    // The user's factor times the screen's own (1 here).
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("2"));
    QCOMPARE(qApp->devicePixelRatio(), RATIO);
    QCOMPARE(window->devicePixelRatioF(), RATIO);
    // The text: one point per device-independent pixel, as the forms want.
    QCOMPARE(qgetenv("QT_FONT_DPI"), QByteArray("72"));
    QCOMPARE(window->logicalDpiY(), 72);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(16);
    QCOMPARE(QFontInfo(arial).pixelSize(), 16);
    QCOMPARE(QFontInfo(window->ui->teacherNameLabel->font()).pixelSize(),
             window->ui->teacherNameLabel->font().pointSize());
}

void TestHighDensity::windowInDevicePixels()
{
    QCOMPARE(window->minimumSize(), QSize(1024, 685));
    QCOMPARE(window->size(), QSize(1024, 685));
    const QImage shown = window->grab().toImage();
    QCOMPARE(shown.size(), QSize(2048, 1370));
    QCOMPARE(shown.devicePixelRatio(), RATIO);
    QCOMPARE(window->windowHandle()->size() * window->windowHandle()->devicePixelRatio(),
             QSize(2048, 1370));
}

void TestHighDensity::picturesFromTheirTwins()
{
    // The splash, as the login screen paints it above its pages: the twin's
    // own pixels, one for one.
    Ui_LoginSplashForm* login = window->loginSplashForm->ui;
    QCOMPARE(login->outerFrame->size(), QSize(1024, 768));
    const QRect above(0, 0, 1024, login->stackedWidget->y());
    QVERIFY(above.height() >= 200);
    const QImage splash =
        login->outerFrame->grab(above).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(splash.size(), above.size() * 2);
    const QImage twin = QImage(QStringLiteral(":/res/splash@2x.jpg"))
                            .convertToFormat(QImage::Format_RGB32)
                            .copy(QRect(QPoint(0, 0), splash.size()));
    QVERIFY(splash == twin);
    // ... not the plain picture blown up.
    const QImage plain = QImage(QStringLiteral(":/res/splash.jpg"))
                             .scaled(QImage(QStringLiteral(":/res/splash.jpg")).size() * 2)
                             .convertToFormat(QImage::Format_RGB32)
                             .copy(QRect(QPoint(0, 0), splash.size()));
    QVERIFY(splash != plain);

    // A tile's person picture.
    room::show(*window, 2);
    const StudentBox* tile = room::tileAtPort(*window, 1);
    QVERIFY(tile != nullptr);
    const QPixmap person = tile->ui->studentIcon->pixmap(Qt::ReturnByValue);
    const QImage personTwin(QStringLiteral(":/res/person-icon@2x.png"));
    QCOMPARE(person.devicePixelRatio(), RATIO);
    QCOMPARE(person.size(), personTwin.size());
    QCOMPARE(person.toImage().convertToFormat(QImage::Format_ARGB32),
             personTwin.convertToFormat(QImage::Format_ARGB32));
}

void TestHighDensity::dialogsPlacedInWindowUnits()
{
    // The add-teacher dialog: centred, and raised above the centre.
    Ui_LoginSplashForm* login = window->loginSplashForm->ui;
    login->stackedWidget->setCurrentWidget(login->teacherPage);
    login->addTeacherButton->click();
    QWidget* dialog = window->loginAddTeacherForm;
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->x(), window->width() / 2 - dialog->width() / 2);
    QVERIFY(dialog->geometry().center().y() < window->height() / 2);
    // The settings panel: centred, 10 pixels up.
    window->hideCurrentDialog();
    room::show(*window, 2);
    window->showDialog(window->settingsExpanded);
    QWidget* panel = window->settingsExpanded;
    QCOMPARE(panel->pos(), QPoint(window->width() / 2 - panel->width() / 2,
                                  window->height() / 2 - panel->height() / 2 - 10));
    QVERIFY(window->rect().contains(panel->geometry()));
}

int main(int argc, char* argv[])
{
    const bool perScreenScalingWasOff =
        QCoreApplication::testAttribute(Qt::AA_DisableHighDpiScaling);
    // As the program starts.
    followDesktopScale(argc, argv);
    QApplication app(argc, argv);
    useDesktopStyleMetrics();
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    TestHighDensity test(perScreenScalingWasOff);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdensity.moc"
