#include "console/mainwindow.h"
#include "database/tavikdatabase.h"
#include "databasefiles.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "tempdatalocation.h"
#include "testfiles.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "unitsimulator.h"

#include <QDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The login screen's roads through the Teacher Unit, against the simulated
// unit: the main window in this process (the app namespace), the unit in the
// unit namespace of zo-netns-run --unit.
class TestLoginUnit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void takeOver();
    void demoModeWhileTheImageIsRefused();

private:
    bool startUnit(const QStringList& options);
    bool unitDoes(const QString& line);
    int unitCount(const QString& key) { return unit->status(key).toInt(); }
    QStringList teacherNames() const;
    QString file(const QString& name) const { return files->filePath(name); }
    LoginSplashForm* login() const { return window->loginSplashForm; }
    QWidget* page() const { return login()->ui->stackedWidget->currentWidget(); }

    std::unique_ptr<TempDataLocation> location;
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<UnitSimulator> unit;
    QString schoolPath;
};

namespace {

// Bounds for waits on the unit; they only keep a broken run from hanging.
constexpr int PAIRING_WAIT_MS = 15000;
constexpr int IMPORT_WAIT_MS = 20000;
constexpr char SCHOOL_TEACHER[] = "Ms Ana Kovač";

} // namespace

void TestLoginUnit::initTestCase()
{
    QCoreApplication::setApplicationName(QLatin1String(TempDataLocation::APPLICATION_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestLoginUnit::init()
{
    location = std::make_unique<TempDataLocation>();
    QVERIFY(location->isValid());
    // No blanks in these paths: the simulator's commands take them as one word.
    files = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-login-XXXXXX"));
    QVERIFY(files->isValid());
    // The unit's database: a school with stations, so no first-run set-up.
    schoolPath = file(QStringLiteral("school.db"));
    QVERIFY(writeDatabaseFile(schoolPath, version12Schema() + schoolRows(), 12));
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    unit = std::make_unique<UnitSimulator>();
}

void TestLoginUnit::cleanup()
{
    unit.reset();
    window.reset();
    files.reset();
    location.reset();
}

bool TestLoginUnit::startUnit(const QStringList& options)
{
    if (!unit->start(options)) {
        qWarning().noquote() << "simulator:" << unit->lastError();
        return false;
    }
    return true;
}

bool TestLoginUnit::unitDoes(const QString& line)
{
    const QString reply = unit->command(line);
    if (!reply.startsWith(QLatin1String("ok"))) {
        qWarning().noquote() << line << "->" << reply;
        return false;
    }
    return true;
}

QStringList TestLoginUnit::teacherNames() const
{
    QStringList names;
    window->db->forEachTeacher([&names](const Teacher& t) { names.append(t.name); });
    return names;
}

void TestLoginUnit::takeOver()
{
    // A new install (no station yet) in a lab where another teacher's
    // computer holds the unit.
    QCOMPARE(window->db->getStationCount(), 0);
    QVERIFY(
        startUnit({QStringLiteral("--serve"), QStringLiteral("addr2"), QStringLiteral("--adopt"),
                   QStringLiteral("takeover"), QStringLiteral("--image"), schoolPath}));
    QTRY_COMPARE_WITH_TIMEOUT(page(), login()->ui->logoutOtherTeacherPage, PAIRING_WAIT_MS);
    // The take-over stays on offer: no room set-up opens over it.
    QVERIFY(login()->isVisible());
    QVERIFY(window->currentDialog == nullptr);
    QVERIFY(window->roomLayoutWizardForm->isHidden());
    QTRY_VERIFY(unitCount(QStringLiteral("received")) >= 2);
    QCOMPARE(unit->status(QStringLiteral("last-takeover")), QStringLiteral("0"));

    const quint32 sequence = window->tavikState.sequence.get();
    login()->ui->logoutOtherTeacherButton->click();
    QCOMPARE(window->tavikState.sequence.get(), sequence);
    QCOMPARE(window->tavikState.takeOver.get(), 1u);
    QCOMPARE(page(), login()->ui->connectPage);

    // The unit takes only a record asking for it: the next one did.
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("serving")),
                              qEnvironmentVariable("ZO_APP_ADDR"), PAIRING_WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(page(), login()->ui->teacherPage, IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QString::fromUtf8(SCHOOL_TEACHER)));
    QCOMPARE(window->tavikState.takeOver.get(), 0u);
    QVERIFY(window->roomLayoutWizardForm->isHidden());
    const int received = unitCount(QStringLiteral("received"));
    QTRY_VERIFY(unitCount(QStringLiteral("received")) >= received + 2);
    QCOMPARE(unit->status(QStringLiteral("last-takeover")), QStringLiteral("0"));
}

void TestLoginUnit::demoModeWhileTheImageIsRefused()
{
    // A station here, so that demo mode goes straight to the teachers.
    window->db->addStudentBox(1, 32, 16, 1);
    const QString bad = file(QStringLiteral("bad.bin"));
    QVERIFY(writeFile(bad, QByteArray(700, 'x')));
    QVERIFY(startUnit({QStringLiteral("--raw-image"), bad}));
    QTRY_VERIFY_WITH_TIMEOUT(unitCount(QStringLiteral("reads")) >= 1, PAIRING_WAIT_MS);
    QVERIFY(window->importTimer != nullptr);
    QCOMPARE(page(), login()->ui->connectPage);

    login()->ui->demoModeButton->click();
    QVERIFY(window->demoMode);
    QCOMPARE(page(), login()->ui->teacherPage);
    QVERIFY(window->importTimer == nullptr);
    QVERIFY(!login()->ui->exitDemoModeButton->isHidden());

    // A good image later is not fetched while demo mode lasts.
    QVERIFY(unitDoes(QStringLiteral("load ") + schoolPath));
    const int reads = unitCount(QStringLiteral("reads"));
    QTest::qWait(7000);
    QCOMPARE(unitCount(QStringLiteral("reads")), reads);
    QVERIFY(!teacherNames().contains(QString::fromUtf8(SCHOOL_TEACHER)));
    QCOMPARE(page(), login()->ui->teacherPage);
    QVERIFY(login()->isVisible());

    // After Exit Demo Mode the next confirmation imports it.
    login()->ui->exitDemoModeButton->click();
    QVERIFY(!window->demoMode);
    QTRY_COMPARE_WITH_TIMEOUT(page(), login()->ui->teacherPage, IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QString::fromUtf8(SCHOOL_TEACHER)));
    QVERIFY(window->importTimer == nullptr);
    QVERIFY(login()->ui->exitDemoModeButton->isHidden());
}

QTEST_MAIN(TestLoginUnit)
#include "tst_loginunit.moc"
