#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "console/studentbox.h"
#include "database/tavikdatabase.h"
#include "keyboard.h"
#include "room.h"
#include "screens/loginsplashform.h"
#include "ui_helpdialogform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_settingsmenu.h"
#include "ui_studentbox.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

// What a teacher moved in room layout or typed in station assignment when
// the Teacher Unit falls silent long enough for the pairing to time out, or
// when another console takes the unit: it is kept, reaches the unit once it
// serves this computer again, and the teacher is told at the next login; a
// log-out of the teacher's own drops it, as before. Keys the teacher goes on
// typing after either press nothing on the login screen. Runs in the
// namespaces of zo-netns-run --unit (the window binds UDP 8080 and
// broadcasts).
class TestLinkDrop : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editsKeptThroughTheTimeout_data();
    void editsKeptThroughTheTimeout();
    void chosenLogoutDropsTheEdits_data();
    void chosenLogoutDropsTheEdits();
    void keysAfterTheTimeoutPressNothing();
    void takeOverEndsTheWork_data();
    void takeOverEndsTheWork();
    void takeOverWithAnotherConsolesCopy();

private:
    // The window made active, so that keys reach its focus.
    bool activate();
    // Keys as a teacher types them (keyboard::type).
    void type(const QString& keys) { keyboard::type(window.get(), keys); }
    // Paired, the unit's copy of this database taken, and Ms Alba teaching
    // Band; false (with a message) when any of it did not happen.
    bool reachTheClass();
    // Settings > Room Layout or Station Assignment; then the second tile
    // moved, or two names typed.
    void editInMode(bool names);
    // The edits as the database holds them (names of ports 4 and 5 or the
    // place of port 5) and as the unit's copy holds them.
    QStringList localEdits(bool names) const;
    QStringList unitEdits(bool names);

    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UnitSimulator> unit;
    int band = 0;
};

namespace {

// Bounds for waits on the unit; they only keep a broken run from hanging.
constexpr int UNIT_WAIT_MS = 15000;
// The unit falls silent this long: longer than the pairing timeout.
constexpr int SILENCE_MS = 25000;
const QPoint MOVED_TO(420, 300);
const QStringList TYPED{QStringLiteral("Dagmar Novotná"), QStringLiteral("Émile Zola")};

QStringList namesAndPlace(QSqlDatabase database, int classId, bool names)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral(
        "SELECT port, x, y, (SELECT name FROM student WHERE id = student_0) FROM station "
        "WHERE class = :class AND port IN (4, 5) ORDER BY port;"));
    query.bindValue(QStringLiteral(":class"), classId);
    QStringList values;
    if (!query.exec()) {
        return {QStringLiteral("query failed")};
    }
    while (query.next()) {
        if (names) {
            values << query.value(3).toString();
        } else if (query.value(0).toInt() == 5) {
            values
                << QStringLiteral("%1,%2").arg(query.value(1).toInt()).arg(query.value(2).toInt());
        }
    }
    return values;
}

} // namespace

void TestLinkDrop::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestLinkDrop::init()
{
    // Without blanks: the simulator's commands take a path as one word.
    temp =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-linkdrop-XXXXXX"));
    QVERIFY(temp->isValid());
    QVERIFY(makeWindow());
    window->resize(window->minimumSize());
    room::addStations(*window->db, 1, {4, 5, 6});
    const int alba = room::addTeacher(*window->db, QStringLiteral("Ms Alba"));
    band = room::addClassWithStations(*window->db, alba, QStringLiteral("Band"), 0, {4, 5, 6});
    // The unit holds this very database.
    const QString image = temp->filePath(QStringLiteral("school.db"));
    QVERIFY(window->db->backupDatabaseToFile(image));
    forgetUnsentChanges();
    // Shown before the unit speaks, as the program is.
    QVERIFY(showWindow());
    unit = std::make_unique<UnitSimulator>();
    QVERIFY2(unit->start({QStringLiteral("--image"), image}), qPrintable(unit->lastError()));
}

void TestLinkDrop::cleanup()
{
    unit.reset();
    stopWindow();
    QSqlDatabase::removeDatabase(QStringLiteral("unit"));
    temp.reset();
}

bool TestLinkDrop::reachTheClass()
{
    LoginSplashForm* login = window->loginSplashForm;
    // Paired, the unit's database read, the login screen on the teacher list.
    if (!QTest::qWaitFor(
            [&] {
                return window->importTimer == nullptr &&
                       login->ui->stackedWidget->currentWidget() == login->ui->teacherPage;
            },
            UNIT_WAIT_MS)) {
        qWarning() << "the unit's database was not taken";
        return false;
    }
    login->refreshTeachers();
    if (!room::logInByName(*window, QStringLiteral("Ms Alba"), QStringLiteral("Band"))) {
        qWarning() << "Ms Alba could not log into Band";
        return false;
    }
    return window->currentClassId() == band;
}

void TestLinkDrop::editInMode(bool names)
{
    window->ui->settingsButton->click();
    QVERIFY(window->settingsMenu->isVisible());
    if (names) {
        window->settingsMenu->ui->stationAssignmentButton->click();
        QCOMPARE(window->ui->footerStackedWidget->currentWidget(),
                 window->ui->stationAssignmentPage);
        room::tileAtPort(*window, 4)->ui->studentNameEdit->setText(TYPED.at(0));
        room::tileAtPort(*window, 5)->ui->studentNameEdit->setText(TYPED.at(1));
    } else {
        window->settingsMenu->ui->roomLayoutButton->click();
        QCOMPARE(window->ui->footerStackedWidget->currentWidget(),
                 window->ui->footerRoomLayoutPage);
        // Where a drag leaves it.
        room::tileAtPort(*window, 5)->move(MOVED_TO);
    }
}

QStringList TestLinkDrop::localEdits(bool names) const
{
    return namesAndPlace(QSqlDatabase::database(), band, names);
}

QStringList TestLinkDrop::unitEdits(bool names)
{
    const QString path = temp->filePath(QStringLiteral("unit.db"));
    if (!unit->dumpDatabase(temp->filePath(QStringLiteral("unit-image.bin")), path)) {
        return {QStringLiteral("no image")};
    }
    QStringList values;
    {
        QSqlDatabase copy =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit"));
        copy.setDatabaseName(path);
        copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        values = copy.open() ? namesAndPlace(copy, band, names) : QStringList{"not opened"};
        copy.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unit"));
    return values;
}

void TestLinkDrop::editsKeptThroughTheTimeout_data()
{
    QTest::addColumn<bool>("names");
    QTest::newRow("names typed in station assignment") << true;
    QTest::newRow("a tile moved in room layout") << false;
}

void TestLinkDrop::editsKeptThroughTheTimeout()
{
    QFETCH(bool, names);
    QVERIFY(reachTheClass());
    const QStringList before = localEdits(names);
    editInMode(names);
    const QStringList edited =
        names ? TYPED : QStringList{QStringLiteral("%1,%2").arg(MOVED_TO.x()).arg(MOVED_TO.y())};
    QVERIFY(before != edited);
    const QString writes = unit->status(QStringLiteral("writes"));

    // The cable is out: the pairing times out and logs the teacher out.
    QElapsedTimer silence;
    silence.start();
    QVERIFY(unit->commandOk(QStringLiteral("silent on")));
    QTRY_VERIFY_WITH_TIMEOUT(window->tavikState.unitAddressValue() == 0, SILENCE_MS);
    LoginSplashForm* login = window->loginSplashForm;
    QVERIFY(login->isVisible());
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->connectPage);
    // What the mode's Done would have stored is stored; the tiles are no
    // longer in the mode.
    QCOMPARE(localEdits(names), edited);
    QCOMPARE(window->ui->footerStackedWidget->currentWidget(), window->ui->footerPlayPage);
    QVERIFY(window->unsentChanges.isUnsent());
    // Its export waits for a unit, as any unsent change does: asked for,
    // and not begun.
    QCOMPARE(window->changeCountAtLastExport, window->unsentChanges.changeCount());
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QTest::qWait(int(qMax<qint64>(0, SILENCE_MS - silence.elapsed())));
    // Nothing is told while nobody is logged in.
    QVERIFY(window->helpDialogForm->isHidden());

    // The cable is back: the unit pairs again and gets the edits.
    QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    QVERIFY(reachTheClass());
    QTRY_VERIFY_WITH_TIMEOUT(unit->status(QStringLiteral("writes")) != writes, UNIT_WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!window->unsentChanges.isUnsent(), UNIT_WAIT_MS);
    QCOMPARE(unitEdits(names), edited);

    // The room shows them, and the teacher is told once that they were kept.
    if (names) {
        QCOMPARE(room::tileAtPort(*window, 4)->ui->studentNameLabel->text(), TYPED.at(0));
        QCOMPARE(room::tileAtPort(*window, 5)->ui->studentNameLabel->text(), TYPED.at(1));
    } else {
        QCOMPARE(room::tileAtPort(*window, 5)->pos(), MOVED_TO);
    }
    HelpDialogForm* message = window->helpDialogForm;
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->ui->label_2->text(),
             names ? QStringLiteral("Station Assignment") : QStringLiteral("Room Layout"));
    QCOMPARE(message->ui->helpLabel->text(),
             names ? QStringLiteral("The link to the Teacher Unit was lost. The names typed for "
                                    "\u201cBand\u201d were kept.")
                   : QStringLiteral("The link to the Teacher Unit was lost. The stations of "
                                    "\u201cBand\u201d were kept where you moved them."));
    message->ui->okButton->click();
    window->logoutTeacher();
    login->ui->stackedWidget->setCurrentWidget(login->ui->teacherPage);
    QVERIFY(reachTheClass());
    QTest::qWait(100);
    QVERIFY(message->isHidden());
}

void TestLinkDrop::chosenLogoutDropsTheEdits_data()
{
    editsKeptThroughTheTimeout_data();
}

void TestLinkDrop::chosenLogoutDropsTheEdits()
{
    QFETCH(bool, names);
    QVERIFY(reachTheClass());
    const QStringList before = localEdits(names);
    editInMode(names);
    // A log-out of the teacher's own (the settings menu, Exit Demo Mode, a
    // teacher deleted) in the middle of the mode.
    window->logoutTeacher();
    QVERIFY(window->loginSplashForm->isVisible());
    QCOMPARE(localEdits(names), before);
    window->loginSplashForm->ui->stackedWidget->setCurrentWidget(
        window->loginSplashForm->ui->teacherPage);
    QVERIFY(reachTheClass());
    QTest::qWait(100);
    QVERIFY(window->helpDialogForm->isHidden());
}

bool TestLinkDrop::activate()
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
}

void TestLinkDrop::keysAfterTheTimeoutPressNothing()
{
    QVERIFY(activate());
    QVERIFY(reachTheClass());
    window->ui->settingsButton->click();
    window->settingsMenu->ui->stationAssignmentButton->click();
    QCOMPARE(QApplication::focusWidget(),
             static_cast<QWidget*>(room::tileAtPort(*window, 4)->ui->studentNameEdit));
    type(QStringLiteral("Anna\rBen"));
    QCOMPARE(room::tileAtPort(*window, 4)->ui->studentNameEdit->text(), QStringLiteral("Anna"));

    // The cable is out while the teacher goes on typing names.
    QVERIFY(unit->commandOk(QStringLiteral("silent on")));
    QTRY_VERIFY_WITH_TIMEOUT(window->tavikState.unitAddressValue() == 0, SILENCE_MS);
    LoginSplashForm* login = window->loginSplashForm;
    QVERIFY(login->isVisible());
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->connectPage);
    QVERIFY2(keyboard::noButtonFocused(), qPrintable(keyboard::focusName()));
    type(QStringLiteral(" Carter\r Dora Eck \r\r  x"));
    QVERIFY(!window->demoMode);
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->connectPage);
    QVERIFY(keyboard::noButtonFocused());
    // Tab leads on to the page's buttons, as it does on any page.
    type(QStringLiteral("\t"));
    QVERIFY(!keyboard::noButtonFocused());
    QVERIFY(login->ui->connectPage->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(!window->demoMode);
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->connectPage);
    QVERIFY(login->isVisible());

    // The names typed before the log-out are kept as always; nothing typed
    // after it went anywhere.
    QCOMPARE(localEdits(true), (QStringList{QStringLiteral("Anna"), QStringLiteral("Ben")}));
    // The room is hidden now; its tiles keep what they showed.
    const auto tiles = window->studentBoxes;
    const auto fifth = std::find_if(tiles.begin(), tiles.end(),
                                    [](const StudentBox* box) { return box->port == 5; });
    QVERIFY(fifth != tiles.end());
    QCOMPARE((*fifth)->ui->studentNameEdit->text(), QStringLiteral("Ben"));
    QVERIFY(window->unsentChanges.isUnsent());
}

void TestLinkDrop::takeOverEndsTheWork_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("notice");
    QTest::newRow("a lecture, a message on the screen") << "lecture" << true;
    QTest::newRow("names typed in station assignment") << "names" << false;
    QTest::newRow("a tile moved in room layout") << "room" << false;
}

void TestLinkDrop::takeOverEndsTheWork()
{
    QFETCH(QString, mode);
    QFETCH(bool, notice);
    const bool editing = mode != QLatin1String("lecture");
    const bool names = mode == QLatin1String("names");
    QVERIFY(activate());
    QVERIFY(reachTheClass());
    const QStringList before = localEdits(names);
    QStringList edited = before;
    if (editing) {
        editInMode(names);
        edited = names ? TYPED
                       : QStringList{QStringLiteral("%1,%2").arg(MOVED_TO.x()).arg(MOVED_TO.y())};
    }
    HelpDialogForm* message = window->helpDialogForm;
    int read = 0;
    if (notice) {
        window->showSimpleDialog(QStringLiteral("Notice"), QStringLiteral("Read this first."),
                                 [&read] { ++read; });
    }
    const QString writes = unit->status(QStringLiteral("writes"));

    // Another teacher's console takes the unit in the middle of the class.
    QVERIFY(unit->commandOk(QStringLiteral("adopt takeover")));
    QVERIFY(unit->commandOk(QStringLiteral("serve addr2")));
    LoginSplashForm* login = window->loginSplashForm;
    QTRY_COMPARE_WITH_TIMEOUT(login->ui->stackedWidget->currentWidget(),
                              login->ui->logoutOtherTeacherPage, UNIT_WAIT_MS);
    QVERIFY(login->isVisible());
    const QString other = unit->status(QStringLiteral("serving"));
    QVERIFY(other != qEnvironmentVariable("ZO_APP_ADDR"));

    // The work ended as a lost link ends it: stored, the mode over, the
    // title bar and footer the login's.
    QCOMPARE(window->ui->titleStackedWidget->currentWidget(), window->ui->titlePlayPage);
    QCOMPARE(window->ui->footerStackedWidget->currentWidget(), window->ui->footerPlayPage);
    QCOMPARE(localEdits(names), edited);
    // Kept for the unit, and not sent to it while another console has it.
    QCOMPARE(window->unsentChanges.isUnsent(), editing);
    QCOMPARE(unit->status(QStringLiteral("writes")), writes);

    // A message that was up stays above the page, and takes no key.
    if (notice) {
        QVERIFY(message->isVisible());
        QWidget* top =
            window->childAt(window->mapFromGlobal(message->mapToGlobal(message->rect().center())));
        QVERIFY(top != nullptr);
        QVERIFY2(top == message || message->isAncestorOf(top), qPrintable(top->objectName()));
    }

    // The teacher, still typing, presses nothing on the page.
    QVERIFY2(keyboard::noButtonFocused(), qPrintable(keyboard::focusName()));
    type(QStringLiteral("Zoe \r \r"));
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->logoutOtherTeacherPage);
    QCOMPARE(window->tavikState.takeOver.get(), 0u);
    QCOMPARE(read, 0);
    QCOMPARE(message->isVisible(), notice);
    QTest::qWait(1000);
    QCOMPARE(unit->status(QStringLiteral("serving")), other);

    if (notice) {
        // Read and closed with OK: the focus goes back to no button, not on
        // to "Logout Other Teacher".
        QTest::mouseClick(message->ui->okButton, Qt::LeftButton);
        QCOMPARE(read, 1);
        QVERIFY(message->isHidden());
        QVERIFY2(keyboard::noButtonFocused(), qPrintable(keyboard::focusName()));
        type(QStringLiteral(" \r"));
        QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->logoutOtherTeacherPage);
        QCOMPARE(window->tavikState.takeOver.get(), 0u);
    }

    // The teacher takes the unit back with a click; the unit's copy, which
    // this computer made, lands and the kept work goes to the unit.
    QTest::mouseClick(login->ui->logoutOtherTeacherButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("serving")),
                              qEnvironmentVariable("ZO_APP_ADDR"), UNIT_WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(window->importTimer == nullptr &&
                                 login->ui->stackedWidget->currentWidget() ==
                                     login->ui->teacherPage,
                             UNIT_WAIT_MS);
    // The teacher page came by itself too.
    QVERIFY2(keyboard::noButtonFocused(), qPrintable(keyboard::focusName()));
    type(QStringLiteral(" \r"));
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->teacherPage);
    QTRY_VERIFY_WITH_TIMEOUT(!window->unsentChanges.isUnsent(), UNIT_WAIT_MS);
    QCOMPARE(unitEdits(names), edited);

    // A new login: the title bar of a class, the settings in reach, and the
    // teacher told what was kept.
    QVERIFY(reachTheClass());
    QCOMPARE(window->ui->titleStackedWidget->currentWidget(), window->ui->titlePlayPage);
    QCOMPARE(window->ui->footerStackedWidget->currentWidget(), window->ui->footerPlayPage);
    QCOMPARE(window->ui->teacherNameLabel->text(), QStringLiteral("Ms Alba"));
    QCOMPARE(window->ui->classNameLabel->text(), QStringLiteral("Band"));
    if (names) {
        QCOMPARE(room::tileAtPort(*window, 4)->ui->studentNameLabel->text(), TYPED.at(0));
        QCOMPARE(room::tileAtPort(*window, 5)->ui->studentNameLabel->text(), TYPED.at(1));
    } else if (editing) {
        QCOMPARE(room::tileAtPort(*window, 5)->pos(), MOVED_TO);
    }
    if (editing) {
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->ui->label_2->text(),
                 names ? QStringLiteral("Station Assignment") : QStringLiteral("Room Layout"));
        QCOMPARE(message->ui->helpLabel->text(),
                 names ? QStringLiteral("Another teacher took over the Teacher Unit. The names "
                                        "typed for \u201cBand\u201d were kept.")
                       : QStringLiteral("Another teacher took over the Teacher Unit. The stations "
                                        "of \u201cBand\u201d were kept where you moved them."));
        message->ui->okButton->click();
    } else {
        QTest::qWait(100);
        QVERIFY(message->isHidden());
    }
    window->ui->settingsButton->click();
    QVERIFY(window->settingsMenu->isVisible());
    window->settingsMenu->ui->stationAssignmentButton->click();
    QCOMPARE(window->ui->footerStackedWidget->currentWidget(), window->ui->stationAssignmentPage);
}

void TestLinkDrop::takeOverWithAnotherConsolesCopy()
{
    QVERIFY(activate());
    QVERIFY(reachTheClass());
    // The other console's copy: this school, and a teacher of its own.
    const QString other = temp->filePath(QStringLiteral("other.db"));
    QVERIFY(window->db->backupDatabaseToFile(other));
    {
        QSqlDatabase copy =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit"));
        copy.setDatabaseName(other);
        QVERIFY(copy.open());
        QSqlQuery query(copy);
        QVERIFY(query.exec(QStringLiteral("INSERT INTO teacher (name) VALUES ('Ms Other');")));
        copy.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unit"));
    editInMode(true);

    // Another console gives the unit its copy and takes it; this teacher
    // takes it back.
    QVERIFY(unit->commandOk(QStringLiteral("load ") + other));
    QVERIFY(unit->commandOk(QStringLiteral("adopt takeover")));
    QVERIFY(unit->commandOk(QStringLiteral("serve addr2")));
    LoginSplashForm* login = window->loginSplashForm;
    QTRY_COMPARE_WITH_TIMEOUT(login->ui->stackedWidget->currentWidget(),
                              login->ui->logoutOtherTeacherPage, UNIT_WAIT_MS);
    QCOMPARE(localEdits(true), TYPED);
    QTest::mouseClick(login->ui->logoutOtherTeacherButton, Qt::LeftButton);

    // The other console's copy is in use; the names typed are in the file
    // that kept this computer's database, and only that is told.
    HelpDialogForm* message = window->helpDialogForm;
    QTRY_VERIFY_WITH_TIMEOUT(message->isVisible() && message->ui->label_2->text() ==
                                                         QStringLiteral("Changes Kept in a File"),
                             UNIT_WAIT_MS);
    QVERIFY(localEdits(true) != TYPED);
    const QStringList kept =
        QDir(QFileInfo(TavikDatabase::getDBPath(QStringLiteral("ondrel.db"))).path())
            .entryList({QStringLiteral("ondrel-unsent-*.db")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    message->ui->okButton->click();

    // The next login does not say that the names were kept in the class:
    // they are not there.
    QVERIFY(reachTheClass());
    QTest::qWait(1000);
    QVERIFY2(message->isHidden(), qPrintable(message->ui->helpLabel->text()));
}

QTEST_MAIN(TestLinkDrop)
#include "tst_linkdrop.moc"
