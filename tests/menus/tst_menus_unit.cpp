#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "console/volumemenu.h"
#include "database/tavikdatabaseinterface.h"
#include "menusfixture.h"
#include "room.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "ui_helpdialogform.h"
#include "ui_loginaddteacherform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_settingsmenu.h"
#include "ui_volumemenu.h"
#include "unitsimulator.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// End to end with the simulated Teacher Unit: what the volume menu sends
// arrives at the unit, and the log-out and an added teacher each give the
// unit one copy of the database holding the new rows (none in demo mode).
class TestMenusUnit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void volumeAndSoundReachTheUnit();
    void storedImage_data();
    void storedImage();

private:
    MainWindow* window() const { return fixture.window.get(); }
    bool startAndPair();
    QString unitStatus(const QString& key) { return unit->status(key); }
    QByteArray unitImage();
    int alba = 0;
    int choir = 0;

    MenusFixture fixture;
    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UnitSimulator> unit;
};

namespace {

constexpr int PAIRING_WAIT_MS = 10000;
constexpr int TRANSFER_WAIT_MS = 15000;

} // namespace

void TestMenusUnit::initTestCase()
{
    MenusFixture::nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestMenusUnit::init()
{
    QVERIFY(fixture.startWindow());
    // Without blanks: the simulator's commands take the path as one word.
    temp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-menus-XXXXXX"));
    QVERIFY(temp->isValid());
    unit = std::make_unique<UnitSimulator>();

    alba = room::addTeacher(*window()->db, QStringLiteral("Ms Alba"));
    choir =
        window()->db->addClassForTeacher(QStringLiteral("Choir"), alba, QStringLiteral("music"), 0);
    window()->db->addStudentBox(1, 32, 16, choir);
    // Past the searching page, as after the first import: no import starts.
    LoginSplashForm* login = window()->loginSplashForm;
    login->ui->stackedWidget->setCurrentWidget(login->ui->teacherPage);
}

void TestMenusUnit::cleanup()
{
    unit.reset();
    fixture.stopWindow();
    temp.reset();
}

bool TestMenusUnit::startAndPair()
{
    if (!unit->start()) {
        return false;
    }
    const quint32 address = QHostAddress(unit->address()).toIPv4Address();
    QElapsedTimer timer;
    timer.start();
    while (window()->tavikState.unitAddressValue() != address) {
        if (timer.elapsed() > PAIRING_WAIT_MS) {
            qWarning() << "no pairing";
            return false;
        }
        QTest::qWait(50);
    }
    // As the import at the pairing leaves it (this fixture starts past it):
    // the unit's copy looked at, and this computer's database the one to
    // send.
    window()->unitCopySettled = true;
    return true;
}

QByteArray TestMenusUnit::unitImage()
{
    return unit->dump(QStringLiteral("dump-image"),
                      temp->filePath(QStringLiteral("unit-image.bin")));
}

void TestMenusUnit::volumeAndSoundReachTheUnit()
{
    window()->loginAsTeacher(alba, choir, false);
    window()->loginSplashForm->hide();
    QVERIFY(startAndPair());

    window()->ui->volumeButton->click();
    Ui_VolumeMenu* form = window()->volumeMenu->ui;
    form->headsetSlider->setValue(64);
    form->roomSlider->setValue(11);
    QTRY_COMPARE_WITH_TIMEOUT(unitStatus(QStringLiteral("last-room")), QStringLiteral("11"), 5000);
    QCOMPARE(unitStatus(QStringLiteral("last-headset")), QStringLiteral("64"));

    // The Sounds page, then the lock; Church Organ is tone 4.
    form->soundsButton->click();
    window()->helpDialogForm->ui->okButton->click();
    form->listWidget->setCurrentRow(5);
    form->soundsButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(unitStatus(QStringLiteral("last-tone")), QString::number(0x80 | 4),
                              5000);
    QCOMPARE(unitStatus(QStringLiteral("last-room")), QStringLiteral("11"));
    // The unit's answers brought the same volumes back to the sliders.
    QCOMPARE(form->headsetSlider->value(), 64);
    QCOMPARE(window()->tavikState.headsetVolume.get(), 64u);
}

void TestMenusUnit::storedImage_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("demo");
    QTest::newRow("Log Out") << "logout" << false;
    QTest::newRow("added teacher") << "teacher" << false;
    QTest::newRow("Log Out in demo mode") << "logout" << true;
    QTest::newRow("added teacher in demo mode") << "teacher" << true;
}

void TestMenusUnit::storedImage()
{
    QFETCH(QString, road);
    QFETCH(bool, demo);
    const QString name = QStringLiteral("Mr Newrow");
    QVERIFY(startAndPair());
    window()->demoMode = demo;

    if (road == QLatin1String("logout")) {
        window()->loginAsTeacher(alba, choir, false);
        window()->loginSplashForm->hide();
        // A row the unit has not seen yet.
        window()->db->addTeacher(name);
        window()->ui->settingsButton->click();
        window()->settingsMenu->ui->logoutButton->click();
        QVERIFY(window()->loginSplashForm->isVisible());
    } else {
        window()->loginAddTeacherForm->setProperty("fromlogin", true);
        window()->showDialog(window()->loginAddTeacherForm);
        QTest::keyClicks(window()->loginAddTeacherForm->ui->teacherNameLineEdit, name);
        window()->loginAddTeacherForm->ui->teacherAddButton->click();
    }

    if (demo) {
        QTest::qWait(2000);
        QCOMPARE(unitStatus(QStringLiteral("writes")), QStringLiteral("0"));
        QCOMPARE(unitStatus(QStringLiteral("tftp-received")), QStringLiteral("0"));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(unitStatus(QStringLiteral("writes")), QStringLiteral("1"),
                              TRANSFER_WAIT_MS);
    QCOMPARE(unitStatus(QStringLiteral("image-check")), QStringLiteral("ok"));
    QVERIFY(unitImage().contains(name.toUtf8()));
    // One copy, not one per step.
    QTest::qWait(1500);
    QCOMPARE(unitStatus(QStringLiteral("writes")), QStringLiteral("1"));
}

QTEST_MAIN(TestMenusUnit)
#include "tst_menus_unit.moc"
