#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "database/tavikdatabase.h"
#include "firstrun.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "screens/stationassignmentwizard.h"
#include "screens/wizardcompleteform.h"
#include "testfiles.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_roomlayoutwizardform.h"
#include "ui_stationassignmentwizard.h"
#include "ui_studentbox.h"
#include "ui_wizardcompleteform.h"
#include "unitsimulator.h"

#include <QDir>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The first run end to end: a new program pairs with a Teacher Unit whose
// database has no room yet, takes the wizard's road through room layout and
// station assignment, and the unit ends up with the room and the names. Runs
// in the namespaces of zo-netns-run --unit (the window binds UDP 8080 and
// broadcasts).
class TestFirstRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunReachesTheUnit();
    void namesReachTheUnit();
    void demoModeSendsNothing();

private:
    // A unit holding a database without stations, reporting ports 2 and 7.
    bool startUnit();
    // Waits for the import of the unit's database and the wizard it leads to.
    void reachTheWizard();
    // Runs the wizard to its end: the two present stations, split, other
    // headsets; then Start Room Layout and Done.
    void layOutTheRoom();
    bool unitDoes(const QString& line);
    // The database the unit holds, without its header, opened read-only on a
    // connection of its own; empty when there is none.
    QSqlDatabase unitDatabase();
    QString tempPath(const QString& name) const { return temp->filePath(name); }
    // The unit's stations of a class, by port, with their students' names.
    QMap<int, QStringList> unitStations(int classId);
    // Clicks the shown button of the login screen whose text is `text`.
    bool clickLoginButton(const QString& text);

    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<UnitSimulator> unit;
    int unitCopies = 0;
};

namespace {

// Bounds for waits on the unit; they only keep a broken run from hanging.
constexpr int UNIT_WAIT_MS = 15000;
// How long a second, unwanted write would take to show.
constexpr int SETTLE_MS = 2000;
constexpr int GAIN_OFFSET = 841;
constexpr int SPLIT_OFFSET = 32;

} // namespace

void TestFirstRun::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestFirstRun::init()
{
    data = std::make_unique<QTemporaryDir>();
    // Without blanks: the simulator's commands take a path as one word.
    temp =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-firstrun-XXXXXX"));
    QVERIFY(data->isValid() && temp->isValid());
    qputenv("XDG_DATA_HOME", data->path().toUtf8());
    window = std::make_unique<MainWindow>();
    window->resize(window->minimumSize());
    // Shown before the unit speaks, as the program is: a window not yet shown
    // has no visible login screen, and the link would treat it as logged in.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    unit = std::make_unique<UnitSimulator>();
}

void TestFirstRun::cleanup()
{
    for (int i = 1; i <= unitCopies; ++i) {
        QSqlDatabase::removeDatabase(QStringLiteral("unit-copy-%1").arg(i));
    }
    unitCopies = 0;
    unit.reset();
    window.reset();
    temp.reset();
    data.reset();
}

bool TestFirstRun::startUnit()
{
    // The new program's own database, as a unit would hold it before any room
    // was laid out.
    const QString image = tempPath(QStringLiteral("new.db"));
    window->db->backupDatabaseToFile(image);
    if (!unit->start({QStringLiteral("--image"), image, QStringLiteral("--presence"),
                      QStringLiteral("0x42")})) {
        qWarning().noquote() << unit->lastError();
        return false;
    }
    return true;
}

bool TestFirstRun::unitDoes(const QString& line)
{
    const QString reply = unit->command(line);
    if (!reply.startsWith(QLatin1String("ok"))) {
        qWarning().noquote() << line << "->" << reply;
        return false;
    }
    return true;
}

QSqlDatabase TestFirstRun::unitDatabase()
{
    ++unitCopies;
    const QString imagePath = tempPath(QStringLiteral("unit-image-%1.bin").arg(unitCopies));
    const QString filePath = tempPath(QStringLiteral("unit-copy-%1.db").arg(unitCopies));
    if (!unitDoes(QStringLiteral("dump-image ") + imagePath)) {
        return QSqlDatabase();
    }
    const QByteArray image = readFile(imagePath);
    if (image.size() <= 8 || !writeFile(filePath, image.mid(8))) {
        return QSqlDatabase();
    }
    QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                  QStringLiteral("unit-copy-%1").arg(unitCopies));
    copy.setDatabaseName(filePath);
    copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!copy.open()) {
        return QSqlDatabase();
    }
    return copy;
}

void TestFirstRun::reachTheWizard()
{
    LoginSplashForm* login = window->loginSplashForm;
    // Paired, the unit's database read, the login screen on the teacher list.
    QTRY_VERIFY_WITH_TIMEOUT(window->importTimer == nullptr &&
                                 login->ui->stackedWidget->currentWidget() ==
                                     login->ui->teacherPage,
                             UNIT_WAIT_MS);
    QCOMPARE(unit->status(QStringLiteral("reads")), QStringLiteral("1"));
    QCOMPARE(window->db->getStationCount(), 0);
    // The unit's database has no room: the login screen opens the wizard.
    QVERIFY(window->roomLayoutWizardForm->isVisible());
    QVERIFY(!login->isVisible());
    QCOMPARE(window->ui->titleStackedWidget->currentWidget(), window->ui->titleRoomSetupPage);
    QTRY_COMPARE_WITH_TIMEOUT(window->healthyStudents(), QVector<int>({1, 6}), UNIT_WAIT_MS);
}

void TestFirstRun::layOutTheRoom()
{
    RoomLayoutWizardForm* wizard = window->roomLayoutWizardForm;
    QVERIFY(firstrun::run(wizard, {"welcomePageNextButton"}));
    QCOMPARE(wizard->ui->numStudentInterfacesLabel->text(),
             QStringLiteral("2 Students Interface(s) are found in the system. Is this correct?"));
    QVERIFY(firstrun::run(wizard, {"studentInterfacesYesButton", "splitStudentRadioButton",
                                   "stationSetupsplitNextButton", "otherHeadsettRadioButton",
                                   "microphoneSelectionNextButton"}));
    QCOMPARE(wizard->ui->stackedWidget->currentWidget(), wizard->ui->roomLayoutPage);

    // The present stations, as split tiles, at the first two cells.
    const QVector<StudentBox*> boxes = window->visibleStudentBoxes_();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0)->port, 2);
    QCOMPARE(boxes.at(0)->pos(), QPoint(32, 16));
    QCOMPARE(boxes.at(1)->port, 7);
    QCOMPARE(boxes.at(1)->pos(), QPoint(224, 16));
    for (const StudentBox* box : boxes) {
        QVERIFY(box->split);
    }
    // Stored at once, but sent only once the layout is done.
    QCOMPARE(window->db->getStationCount(), 2);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));

    QVERIFY(firstrun::run(wizard, {"roomLayoutModeButton"}));
    QVERIFY(!wizard->isVisible());
    QCOMPARE(window->ui->footerStackedWidget->currentWidget(), window->ui->footerRoomLayoutPage);
    window->ui->roomLayoutDoneButton->click();
    QVERIFY(window->wizardCompleteForm->isVisible());
}

void TestFirstRun::firstRunReachesTheUnit()
{
    QVERIFY(startUnit());
    reachTheWizard();
    layOutTheRoom();

    // Exactly one write, holding the room as laid out.
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              UNIT_WAIT_MS);
    QTest::qWait(SETTLE_MS);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("1"));
    QCOMPARE(unit->status(QStringLiteral("image-check")), QStringLiteral("ok"));
    {
        QSqlDatabase copy = unitDatabase();
        QVERIFY(copy.isOpen());
        QSqlQuery query(copy);
        QVERIFY(query.exec(QStringLiteral("SELECT port, x, y, class FROM station;")));
        QMap<int, QPoint> places;
        while (query.next()) {
            QCOMPARE(query.value(3).toInt(), 1);
            places.insert(query.value(0).toInt(),
                          QPoint(query.value(1).toInt(), query.value(2).toInt()));
        }
        QCOMPARE(places, (QMap<int, QPoint>{{2, {32, 16}}, {7, {224, 16}}}));
        QVERIFY(query.exec(QStringLiteral("SELECT split FROM class WHERE id = 1;")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
        QVERIFY(query.exec(QStringLiteral("SELECT microphone_gain FROM globalsettings;")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), int(MIC_GAIN_OTHER_HEADSETS));
    }

    // The records carry the split and the headsets' gain.
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("split")), QStringLiteral("1"),
                              UNIT_WAIT_MS);
    const QString recordPath = tempPath(QStringLiteral("record.bin"));
    QVERIFY(unitDoes(QStringLiteral("dump-record ") + recordPath));
    const QByteArray record = readFile(recordPath);
    QCOMPARE(record.size(), 862);
    QCOMPARE(record.mid(SPLIT_OFFSET, 4), QByteArray::fromHex("00000001"));
    QCOMPARE(int(quint8(record.at(GAIN_OFFSET))), int(MIC_GAIN_OTHER_HEADSETS));

    window->wizardCompleteForm->ui->cancelButton->click();
    QVERIFY(!window->wizardCompleteForm->isVisible());
    QCOMPARE(window->ui->titleStackedWidget->currentWidget(), window->ui->titlePlayPage);
}

QMap<int, QStringList> TestFirstRun::unitStations(int classId)
{
    QMap<int, QStringList> stations;
    QSqlDatabase copy = unitDatabase();
    if (!copy.isOpen()) {
        return stations;
    }
    QSqlQuery query(copy);
    query.prepare(QStringLiteral("SELECT port, name_0, name_1 FROM station_student WHERE class = "
                                 ":class;"));
    query.bindValue(QStringLiteral(":class"), classId);
    if (query.exec()) {
        while (query.next()) {
            stations.insert(query.value(0).toInt(),
                            {query.value(1).toString(), query.value(2).toString()});
        }
    }
    return stations;
}

bool TestFirstRun::clickLoginButton(const QString& text)
{
    const QList<QPushButton*> buttons = window->loginSplashForm->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->isVisible() && button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

void TestFirstRun::namesReachTheUnit()
{
    QVERIFY(startUnit());
    reachTheWizard();
    layOutTheRoom();
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              UNIT_WAIT_MS);
    window->wizardCompleteForm->ui->logOutButton->click();
    QVERIFY(window->loginSplashForm->isVisible());

    // A new teacher with a split class, logged in from the login screen.
    window->addTeacher(QStringLiteral("Mr Okafor"));
    int teacher = 0;
    QVERIFY(window->db->forEachTeacher([&teacher](const Teacher& t) {
        if (t.name == QLatin1String("Mr Okafor")) {
            teacher = t.id;
        }
    }));
    const int french =
        window->addClass(QStringLiteral("French 7"), teacher, QStringLiteral("language"), 1);
    QVERIFY(french > 0);
    window->loginSplashForm->ui->stackedWidget->setCurrentWidget(
        window->loginSplashForm->ui->teacherPage);
    QVERIFY(clickLoginButton(QStringLiteral("Mr Okafor")));
    QVERIFY(clickLoginButton(QStringLiteral("French 7")));
    QVERIFY(!window->loginSplashForm->isVisible());
    QVERIFY(window->stationAssignmentWizard->isVisible());

    window->stationAssignmentWizard->ui->stationAssignmentModeButton->click();
    QCOMPARE(window->ui->titleStackedWidget->currentWidget(),
             window->ui->titleStationAssignmentPage);
    const QVector<StudentBox*> boxes = window->visibleStudentBoxes_();
    QCOMPARE(boxes.size(), 2);
    const QMap<int, QStringList> typed = {
        {2, {QStringLiteral("Émile"), QStringLiteral("O'Neil \"Jo\"")}},
        {7, {QStringLiteral("<i>Kai</i>"), QString(QLatin1String(""))}}};
    for (StudentBox* box : boxes) {
        box->ui->studentNameEditSplit_0->setText(typed.value(box->port).at(0));
        box->ui->studentNameEditSplit_1->setText(typed.value(box->port).at(1));
    }

    // A station becomes present while the names are typed: it is not placed
    // yet, and the typed names stay.
    QVERIFY(unitDoes(QStringLiteral("presence 0x4042")));
    QTRY_COMPARE_WITH_TIMEOUT(window->healthyStudents(), QVector<int>({1, 6, 14}), UNIT_WAIT_MS);
    QTest::qWait(SETTLE_MS);
    QCOMPARE(window->visibleStudentBoxes_().size(), 2);
    for (StudentBox* box : boxes) {
        QCOMPARE(box->ui->stackedWidget->currentWidget(), box->ui->setupPageSplit);
        QCOMPARE(box->ui->studentNameEditSplit_0->text(), typed.value(box->port).at(0));
        QCOMPARE(box->ui->studentNameEditSplit_1->text(), typed.value(box->port).at(1));
    }
    int stations = 0;
    QVERIFY(window->db->forEachStation(french, [&stations](const Station&) { ++stations; }));
    QCOMPARE(stations, 2);

    // After Done the names are stored and sent, and the new station is
    // placed and sent too.
    window->ui->stationAssignmentDoneButton->click();
    QMap<int, QStringList> expected = typed;
    expected.insert(15, {QStringLiteral("Student 15"), QStringLiteral("Student 15")});
    QTRY_COMPARE_WITH_TIMEOUT(unitStations(french), expected, UNIT_WAIT_MS);
    QCOMPARE(window->visibleStudentBoxes_().size(), 3);
    QCOMPARE(unit->status(QStringLiteral("image-check")), QStringLiteral("ok"));
}

void TestFirstRun::demoModeSendsNothing()
{
    // Demo mode chosen before the unit is heard: nothing is read from it, and
    // the database without stations leads to the wizard.
    window->loginSplashForm->ui->demoModeButton->click();
    QVERIFY(window->demoMode);
    QVERIFY(window->roomLayoutWizardForm->isVisible());
    QVERIFY(startUnit());
    QTRY_COMPARE_WITH_TIMEOUT(window->healthyStudents(), QVector<int>({1, 6}), UNIT_WAIT_MS);
    layOutTheRoom();
    window->wizardCompleteForm->ui->cancelButton->click();

    // Names typed and stored too.
    window->enterStationAssignmentMode();
    window->visibleStudentBoxes_().first()->ui->studentNameEditSplit_0->setText(
        QStringLiteral("Ada"));
    window->ui->stationAssignmentDoneButton->click();

    QTest::qWait(SETTLE_MS);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
    QCOMPARE(unit->status(QStringLiteral("reads")), QStringLiteral("0"));
    QCOMPARE(window->db->getStationCount(), 2);
}

QTEST_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
