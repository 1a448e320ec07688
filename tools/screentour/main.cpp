/*
 * Drives the console's main window through a fixed tour of pages, dialogs and messages, saving a
 * grab of the whole primary screen at each stop. seedRoom first fills the database with teachers,
 * classes, presets and names that test long, mixed-direction and special-character text. main then
 * clicks buttons and sets or calls window members directly, in an order where each step relies on
 * the page the previous step left open. Modal dialogs are captured by a timer set before they open
 * (saveModal), and file requests are answered through FileDialogs::setHandler. Pictures are
 * numbered from a running counter, so adding a stop renumbers every later one.
 */
#include "console/filedialogs.h"
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "console/startup.h"
#include "console/startupmessage.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "database/tavikdatabase.h"
#include "link/tftppacket.h"
#include "room.h"
#include "screens/confirmdatabaserestoreform.h"
#include "screens/confirmfactoryresetform.h"
#include "screens/editteachernameform.h"
#include "screens/loginaddclassform.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "screens/settingsexpanded.h"
#include "ui_confirmdatabaserestoreform.h"
#include "ui_confirmfactoryresetform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_roomlayoutwizardform.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"
#include "ui_studentbox.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

// Usage: zelvor-screentour OUTDIR [WIDTHxHEIGHT]
// The window takes the given size (default: the whole screen); a picture of
// the screen is saved at each stop as OUTDIR/NN-name.png.

namespace {

QString outDir;
// Incremented before each save, so the first picture is 01 and the NN prefix gives the order in
// which the pictures were taken.
int shot = 0;

void settle()
{
    // Processes events for 400 ms, so layouts, repaints and queued slots finish before the grab.
    QTest::qWait(400);
}

void save(const QString& name)
{
    settle();
    // Grabs the whole primary screen, not just the window, which is why main moves the window to
    // 0, 0.
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
    // A field of width 2 padded with '0': the seventh stop named "teachers" becomes
    // OUTDIR/07-teachers.png; past 99 the number simply grows to three digits.
    const QString path =
        QStringLiteral("%1/%2-%3.png").arg(outDir).arg(++shot, 2, 10, QLatin1Char('0')).arg(name);
    qInfo().noquote() << (picture.save(path) ? "saved" : "could not save") << path << picture.size()
                      << "ratio" << picture.devicePixelRatio();
}

// A picture of the modal dialog that `open` shows, which is then cancelled.
void saveModal(const QString& name, const std::function<void()>& open)
{
    // Set before open() is called, because a dialog run modally keeps open() from returning until
    // it closes. The timer fires inside the dialog's event loop, saves the picture, then closes
    // the dialog so open() can return.
    QTimer::singleShot(1200, [name] {
        save(name);
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    open();
}

// A teacher's name that begins in Hebrew and goes on in English, longer than
// any place has room for.
const QString MIXED_TEACHER = QStringLiteral(
    "מורה ראשית Dr. Bartholomew Featherstonehaugh-Wittgenstein of the Lower School Music and "
    "Language Department, Room 4");
// That teacher and a class of theirs.
int mixedTeacher = 0;
// Kept so main can later log in as this teacher and class with loginAsTeacher.
int mixedClass = 0;

void seedRoom(MainWindow& window)
{
    TavikDatabaseInterface& db = *window.db;
    // Teacher 1 is renamed rather than added; main later uses both this name and the id 1 to log
    // in.
    db.updateTeacherName(1, QStringLiteral("Katherine Johnson-Whitfield"));
    room::addTeacher(db, QStringLiteral("Ada Lovelace"));
    room::addTeacher(db, QStringLiteral("Bartholomew Featherstonehaugh"));
    room::addTeacher(db, QStringLiteral("Tom & Jerry"));
    room::addTeacher(db, QStringLiteral("אברהם בן מאיר אבן עזרא הספרדי"));
    // Stored with a line break, before names were kept on one line.
    room::addTeacher(db, QStringLiteral("Ann Smith\n"));
    mixedTeacher = room::addTeacher(db, MIXED_TEACHER);
    mixedClass = room::addClassWithStations(
        db, mixedTeacher, QStringLiteral("כיתה ג Grade 3 English"), 0, room::firstPorts(2));
    room::addClassWithStations(db, 1, QStringLiteral("R&B Ensemble"), 0, room::firstPorts(4));
    room::addClassWithStations(db, 1, QStringLiteral("أبو عبد الله محمد بن موسى الخوارزمي"), 0,
                               room::firstPorts(2));
    room::addClassWithStations(db, 1,
                               QStringLiteral("כיתה ג Grade 3 English Conversation and Listening"),
                               0, room::firstPorts(2));
    // The class the tour logs into for the room, preset and station pages; only its presets and
    // first station are renamed below.
    const int classId = room::addClassWithStations(
        db, 1, QStringLiteral("Advanced Conversational Spanish"), 1, room::firstPorts(20));
    // The room's presets: long, mixed-direction, with '&' and a line break.
    const QStringList presetNames{
        QStringLiteral("Tuesday Afternoon Listening Circle with the Lower School Choir"),
        QStringLiteral("כיתה ג Grade 3 English pairs for the spring concert"),
        QStringLiteral("Ann Smith\n"),
        QStringLiteral("R&B && Jazz"),
        QStringLiteral("أبو عبد الله محمد بن موسى الخوارزمي"),
    };
    int preset = 0;
    // The first five visited presets get the names in list order; further presets keep theirs, and
    // if there are fewer, the remaining names go unused.
    db.forEachGroupPreset(classId, [&db, &preset, &presetNames](const GroupPreset& p) {
        if (preset < presetNames.size()) {
            db.updateGroupPresetName(p.id, presetNames.at(preset));
        }
        ++preset;
    });
    int n = 0;
    // Only the first visited station's student0 is renamed; n merely tells the first visit from
    // the others.
    db.forEachStudentStation(classId, [&db, &n](const StudentStation& s) {
        if (n == 0) {
            db.updateStudentName(s.student0, QStringLiteral("Maximilian Oberhausen-Wittgenstein"));
        }
        ++n;
    });
}

} // namespace

int main(int argc, char* argv[])
{
    followDesktopScale(argc, argv);
    QApplication app(argc, argv);
    prepareApplication();
    // Exit codes: 2 for a missing output directory, 1 if the window cannot start or be shown, 0
    // after the whole tour.
    if (argc < 2) {
        qWarning("usage: zelvor-screentour OUTDIR [WIDTHxHEIGHT]");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    // availableSize leaves out screen areas reserved by the desktop, such as panels.
    QSize size = QGuiApplication::primaryScreen()->availableSize();
    if (argc > 2) {
        const QStringList wh = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
        // "1280x800" gives 1280 by 800; a missing or non-numeric part becomes 0, which expandedTo
        // below raises to the minimum size.
        size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
    }

    MainWindow window;
    if (!window.startupFailure.isEmpty()) {
        qWarning().noquote() << window.startupFailure;
        return 1;
    }
    seedRoom(window);
    window.resize(window.minimumSize());
    window.show();
    // expandedTo keeps each dimension at least the window's minimum, whatever size was asked for.
    window.resize(size.expandedTo(window.minimumSize()));
    window.move(0, 0);
    if (!QTest::qWaitForWindowExposed(&window)) {
        qWarning("the window was not shown");
        return 1;
    }
    Ui_LoginSplashForm* login = window.loginSplashForm->ui;
    // The first stop, taken before any click: the login page as it starts.
    save(QStringLiteral("searching"));

    login->demoModeButton->click();
    // Called after demo mode is switched on, so the seeded teachers appear in the list.
    window.loginSplashForm->refreshTeachers();
    save(QStringLiteral("teachers"));

    saveModal(QStringLiteral("backup-dialog"), [&] {
        login->aboutButton->click();
        login->systemBackupButton->click();
    });
    login->factoryResetButton->click();
    // Only fills the confirmation field; the confirm button is never clicked, and the form is
    // hidden once the picture is taken.
    window.loginSplashForm->confirmFactoryResetForm->ui->factoryResetLineEdit->setText(
        QStringLiteral("YES"));
    save(QStringLiteral("factory-reset"));
    window.loginSplashForm->confirmFactoryResetForm->hide();
    login->systemRestoreButton->click();
    save(QStringLiteral("restore-confirmation"));
    saveModal(QStringLiteral("restore-dialog"), [&] {
        window.loginSplashForm->confirmDatabaseRestoreForm->ui->restoreButton->click();
    });
    window.loginSplashForm->confirmDatabaseRestoreForm->hide();
    login->aboutDoneButton->click();

    room::shownLoginButton(window.loginSplashForm, QStringLiteral("teacherLoginButton"),
                           QStringLiteral("Katherine Johnson-Whitfield"))
        ->click();
    save(QStringLiteral("classes"));
    // The class page of a teacher whose name is longer than its header.
    login->backButton->click();
    room::shownLoginButton(window.loginSplashForm, QStringLiteral("teacherLoginButton"),
                           MIXED_TEACHER)
        ->click();
    save(QStringLiteral("classes-long-teacher"));
    login->backButton->click();
    room::shownLoginButton(window.loginSplashForm, QStringLiteral("teacherLoginButton"),
                           QStringLiteral("Katherine Johnson-Whitfield"))
        ->click();
    room::shownLoginButton(window.loginSplashForm, QStringLiteral("classLoginButton"),
                           QStringLiteral("Advanced Conversational Spanish"))
        ->click();
    save(QStringLiteral("room"));

    window.ui->groupModeButton->click();
    const QVector<StudentFrame*> seats = window.visibleStudentFrames();
    // The first six seats get groups 0, 1, 2, 0, 1, 2; the size check covers rooms with fewer
    // seats.
    for (int i = 0; i < 6 && i < seats.size(); ++i) {
        seats.at(i)->setGroup(i % 3);
    }
    for (int i = 0; i < 6 && i < seats.size(); ++i) {
        seats.at(i)->setSelected(true);
    }
    save(QStringLiteral("group-footer"));
    // Cleared so later pages do not show seats as selected.
    for (StudentFrame* seat : seats) {
        seat->setSelected(false);
    }
    // The group presets with long and mixed-direction names.
    window.ui->groupPresetSaveButton->click();
    save(QStringLiteral("preset-save"));
    // Each of these buttons is clicked a second time before the next stop.
    window.ui->groupPresetSaveButton->click();
    window.ui->groupPresetRecallButton->click();
    save(QStringLiteral("preset-recall"));
    window.ui->groupPresetRecallButton->click();
    window.ui->lectureModeButton->click();

    window.ui->volumeButton->click();
    save(QStringLiteral("volume-menu"));
    window.ui->volumeButton->click();

    window.ui->settingsButton->click();
    window.settingsMenu->ui->teacherClassStudentButton->click();
    save(QStringLiteral("settings-panel"));
    // The same panel for a teacher whose name is longer than its row.
    window.hideCurrentDialog();
    // Remembered so teacher 1 can return to the same class after visiting the long-named teacher's
    // class.
    const int roomClass = window.currentClassId();
    window.loginAsTeacher(mixedTeacher, mixedClass, false);
    window.hideCurrentDialog();
    window.ui->settingsButton->click();
    window.settingsMenu->ui->teacherClassStudentButton->click();
    save(QStringLiteral("settings-panel-long-teacher"));
    window.hideCurrentDialog();
    window.loginAsTeacher(1, roomClass, false);
    window.hideCurrentDialog();
    window.ui->settingsButton->click();
    window.settingsMenu->ui->teacherClassStudentButton->click();
    window.settingsExpanded->ui->teacherNameEditButton->click();
    window.settingsExpanded->editTeacherNameForm->findChild<QLineEdit*>()->setText(
        QStringLiteral("Katherine Johnson-Whitfield"));
    save(QStringLiteral("edit-teacher-name"));
    // Shows the expanded settings again before its CSV import button is used.
    window.showDialog(window.settingsExpanded);
    saveModal(QStringLiteral("csv-dialog"),
              [&] { window.settingsExpanded->ui->csvClassImportButton->click(); });
    window.settingsExpanded->ui->settingsExpandedDoneButton->click();

    window.showDialog(window.roomLayoutWizardForm);
    window.roomLayoutWizardForm->ui->stackedWidget->setCurrentWidget(
        window.roomLayoutWizardForm->ui->stationSetupPage);
    save(QStringLiteral("wizard-radio"));
    window.hideCurrentDialog();

    // Station assignment, with names that cannot be stored (the database
    // answers read-only), then stored.
    window.enterStationAssignmentMode();
    save(QStringLiteral("station-assignment"));
    QSqlQuery readOnly;
    // SQLite's query_only makes the connection refuse writes; this runs on the default connection,
    // so the Done click's save fails and its message appears. Writes are then allowed again, the
    // message is dismissed, and Done is clicked once more to store the names.
    readOnly.exec(QStringLiteral("PRAGMA query_only = ON"));
    window.ui->stationAssignmentDoneButton->click();
    save(QStringLiteral("names-not-saved"));
    readOnly.exec(QStringLiteral("PRAGMA query_only = OFF"));
    window.helpDialogForm->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    window.ui->stationAssignmentDoneButton->click();

    // A name with an ampersand in the title bar.
    window.ui->teacherChangeButton->click();
    save(QStringLiteral("class-switcher"));
    window.ui->teacherChangeButton->click();

    // The messages of changes that have not reached the unit, one per cause,
    // each after the one before is read.
    QPushButton* ok = window.helpDialogForm->findChild<QPushButton*>(QStringLiteral("okButton"));
    // Gives the window a change to count as unsent before the troubles are reported.
    window.unsentChanges.noteChange();
    // The unit's own reason, longer than the dialog has room for, an emoji
    // at its end.
    window.unitRefusalReason =
        TftpPacket::parse(TftpPacket::makeError(3, "the storage card of the unit reports that it "
                                                   "has no room left for the copy of the "
                                                   "database \xf0\x9f\x92\xbe"))
            .errorReason();
    // All five are reported before any is read; the names below must stay in this same order, as
    // each click on OK brings up the next message.
    for (const MainWindow::ExportTrouble trouble :
         {MainWindow::DiskFull, MainWindow::CopyRefused, MainWindow::UnitSilent,
          MainWindow::UnitRefused, MainWindow::KeepFailed}) {
        window.reportExportTrouble(trouble);
    }
    for (const char* name : {"not-sent-disk-full", "not-sent-copy-refused", "not-sent-unit-silent",
                             "not-sent-unit-refused", "not-sent-keep-failed"}) {
        save(QLatin1String(name));
        ok->click();
    }
    // A change the record of unsent changes could not note.
    window.reportExportTrouble(MainWindow::RecordNotNoted);
    save(QStringLiteral("change-not-noted"));
    ok->click();
    // Called directly with a name holding '&' and angle brackets.
    window.settingsExpanded->namesNotImported(QStringLiteral("R&B Ensemble <Tuesday>"));
    save(QStringLiteral("csv-names-not-imported"));
    ok->click();

    // Another console's copy taken at pairing, this computer's kept in a
    // file (the tour's own database stands for the unit's).
    const QString unitFile = QDir(outDir).filePath(QStringLiteral("unit-copy.db"));
    // The tour's own database is written out and fed back as the unit's copy.
    window.db->backupDatabaseToFile(unitFile);
    QFile copy(unitFile);
    if (copy.open(QIODevice::ReadOnly)) {
        // Parented to the window, so it is deleted with it; if the copy cannot be opened, this
        // stop is skipped and later numbers shift down by one.
        window.importTimer = new QTimer(&window);
        window.settleUnitDatabase({0x5eed, 1}, copy.readAll());
        save(QStringLiteral("changes-kept"));
        ok->click();
    }

    // The unit's copy that could not be put in place; a database set aside
    // at start-up with changes in it; demo mode ended by a factory reset.
    window.unsentChanges.noteChange();
    // The cause is stored on the window before the trouble is reported; the same goes for
    // unitCopyRefusal below.
    window.takeFailedCause = QStringLiteral("the disk is full");
    window.reportExportTrouble(MainWindow::TakeFailed);
    save(QStringLiteral("not-taken-disk-full"));
    ok->click();
    window.unitCopyRefusal = BackupCheck::Refusal::OtherVersion;
    window.reportExportTrouble(MainWindow::UnitCopyUnusable);
    save(QStringLiteral("unit-copy-not-used"));
    ok->click();
    window.tellKeptChanges(
        QStringLiteral("The Teacher Unit's copy is now in use. To be safe, "
                       "your unsent changes are kept in"),
        TavikDatabase::datedFilePath(TavikDatabase::getDBPath(QStringLiteral("ondrel-unsent-"))));
    save(QStringLiteral("changes-kept-to-be-safe"));
    ok->click();
    window.tellKeptChanges(QStringLiteral("This computer's database could not be opened. "
                                          "Your unsent changes are kept in"),
                           TavikDatabase::datedFilePath(
                               TavikDatabase::getDBPath(QStringLiteral("ondrel-discarded-"))));
    save(QStringLiteral("changes-kept-set-aside"));
    ok->click();
    window.tellKeptChanges(
        QStringLiteral("The factory reset ended Demo Mode. Your unsent changes are kept in"),
        TavikDatabase::datedFilePath(TavikDatabase::getDBPath(QStringLiteral("ondrel-unsent-"))));
    save(QStringLiteral("changes-kept-demo-reset"));
    ok->click();

    // Room layout and station assignment left by a pairing timeout (out of
    // demo mode, with a unit that never answers), and the message at the
    // next login: the edits kept, then, with the database answering
    // read-only, lost.
    const auto timeOutAndLogInAgain = [&] {
        window.demoMode = false;
        window.tavikState.setUnitAddressValue(0x7f000002);
        window.lastPairingMs = 0;
        QTest::qWait(2 * PAIRING_TICK_MS);
        window.demoMode = true;
        login->stackedWidget->setCurrentWidget(login->teacherPage);
        room::logInByName(window, QStringLiteral("Katherine Johnson-Whitfield"),
                          QStringLiteral("Advanced Conversational Spanish"));
    };
    // Edits the tile at `port` only if one exists; a missing tile silently skips the edit.
    const auto moveOrName = [&window](int port, const std::function<void(StudentBox*)>& edit) {
        if (StudentBox* tile = room::tileAtPort(window, port)) {
            edit(tile);
        }
    };
    window.loginSplashForm->refreshTeachers();
    login->stackedWidget->setCurrentWidget(login->teacherPage);
    room::logInByName(window, QStringLiteral("Katherine Johnson-Whitfield"),
                      QStringLiteral("Advanced Conversational Spanish"));
    // The first pass allows writes, so the edits are kept; the second sets the connection
    // read-only, so the same edits are lost.
    for (const bool stored : {true, false}) {
        // A query of its own: the database has been opened anew since.
        QSqlQuery().exec(stored ? QStringLiteral("PRAGMA query_only = OFF")
                                : QStringLiteral("PRAGMA query_only = ON"));
        window.enterStationAssignmentMode();
        moveOrName(1, [](StudentBox* tile) {
            tile->ui->studentNameEditSplit_0->setText(QStringLiteral("Dagmar Novotná"));
        });
        timeOutAndLogInAgain();
        save(stored ? QStringLiteral("names-kept") : QStringLiteral("names-not-kept"));
        ok->click();
        window.enterRoomLayoutMode();
        // Moves the tile to a fixed spot while in room layout mode, so the layout has an edit to
        // keep or lose.
        moveOrName(2, [](StudentBox* tile) { tile->move(420, 300); });
        timeOutAndLogInAgain();
        save(stored ? QStringLiteral("room-kept") : QStringLiteral("room-not-kept"));
        ok->click();
    }
    // Writes are allowed again for the rest of the tour.
    QSqlQuery().exec(QStringLiteral("PRAGMA query_only = OFF"));

    // Another teacher's console takes the unit while names are typed: the
    // take-over page over the class, and the names kept at the next login.
    window.demoMode = false;
    window.enterStationAssignmentMode();
    moveOrName(1, [](StudentBox* tile) {
        tile->ui->studentNameEditSplit_0->setText(QStringLiteral("Émile Zola"));
    });
    window.logoutByLink(MainWindow::LinkLoss::TakenOver);
    save(QStringLiteral("take-over"));
    window.demoMode = true;
    login->stackedWidget->setCurrentWidget(login->teacherPage);
    room::logInByName(window, QStringLiteral("Katherine Johnson-Whitfield"),
                      QStringLiteral("Advanced Conversational Spanish"));
    save(QStringLiteral("names-kept-take-over"));
    ok->click();

    // The About page's backup, saved.
    window.logoutTeacher();
    login->aboutButton->click();
    const QString backup = QDir(outDir).filePath(QStringLiteral("Backup Tuesday 3 March.db"));
    // From here the handler answers every file request with the backup path.
    FileDialogs::setHandler([backup](const FileDialogs::Request&) { return backup; });
    login->systemBackupButton->click();
    save(QStringLiteral("backup-saved"));
    ok->click();
    // The same backup restored; then a file that is none.
    const QString notABackup = QDir(outDir).filePath(QStringLiteral("Lesson notes.txt"));
    QFile notes(notABackup);
    if (notes.open(QIODevice::WriteOnly)) {
        notes.write("Bring the headsets back to the cupboard.\n");
        notes.close();
    }
    // A copy made by hand with part of it in its log beside it, and a
    // folder chosen for a file.
    const QString byHand = QDir(outDir).filePath(QStringLiteral("Copy of ondrel.db"));
    // QFile::copy does not overwrite an existing file, so an earlier run's copy is removed first.
    QFile::remove(byHand);
    QFile::copy(backup, byHand);
    // A file with SQLite's -wal suffix beside the copy, holding 4096 filler bytes.
    QFile log(byHand + QStringLiteral("-wal"));
    if (log.open(QIODevice::WriteOnly)) {
        log.write(QByteArray(4096, '\x01'));
        log.close();
    }
    const QString folder = QDir(outDir).filePath(QStringLiteral("Backups of the spring term"));
    QDir().mkpath(folder);
    // Four restores in turn: the real backup first, then a text file, the copy with a log beside
    // it, and a folder.
    for (const auto& [name, chosen] :
         {std::pair<QString, QString>{QStringLiteral("restore-done"), backup},
          std::pair<QString, QString>{QStringLiteral("restore-refused"), notABackup},
          std::pair<QString, QString>{QStringLiteral("restore-refused-log-beside"), byHand},
          std::pair<QString, QString>{QStringLiteral("restore-refused-folder"), folder}}) {
        // The structured binding is copied into its own capture, as a lambda cannot capture a
        // structured binding directly in C++17.
        FileDialogs::setHandler([chosen = chosen](const FileDialogs::Request&) { return chosen; });
        login->systemRestoreButton->click();
        window.loginSplashForm->confirmDatabaseRestoreForm->ui->restoreButton->click();
        save(name);
        ok->click();
    }
    login->aboutDoneButton->click();

    // A teacher with eight classes: a ninth from "+ Add Class" and from a
    // class list; then class lists that are refused.
    TavikDatabaseInterface& db = *window.db;
    const int ada = room::teacherId(db, QStringLiteral("Ada Lovelace"));
    // Fills the teacher up to MAX_CLASSES_PER_TEACHER classes, so "Year 9 Choir", added next
    // through the form, goes one past the limit.
    for (int i = 1; i <= TavikDatabase::MAX_CLASSES_PER_TEACHER; ++i) {
        room::addClassWithStations(db, ada, QStringLiteral("Year %1 Choir").arg(i), 0,
                                   room::firstPorts(2));
    }
    window.loginSplashForm->refreshTeachers();
    room::logInByName(window, QStringLiteral("Ada Lovelace"), QStringLiteral("Year 1 Choir"));
    window.ui->settingsButton->click();
    window.settingsMenu->ui->teacherClassStudentButton->click();
    window.settingsExpanded->ui->classAddButton->click();
    window.loginAddClassForm->findChild<QLineEdit*>()->setText(QStringLiteral("Year 9 Choir"));
    window.loginAddClassForm->findChild<QPushButton*>(QStringLiteral("classAddButton"))->click();
    save(QStringLiteral("add-class-ninth"));
    ok->click();
    const QString list = QDir(outDir).filePath(QStringLiteral("class list.csv"));
    const QString missing = QDir(outDir).filePath(QStringLiteral("Französisch 8c (Kopie).csv"));
    for (const auto& [name, bytes] : QVector<std::pair<QString, QByteArray>>{
             {QStringLiteral("csv-ninth-class"),
              QByteArray("\n\n\n\n;Name;Year 9 Choir\n;Type;Music\n;Split;no\n")},
             {QStringLiteral("csv-not-a-class-list"), QByteArray("Name;Port\nAna;1\n")},
             {QStringLiteral("csv-cannot-open"), QByteArray()},
             {QStringLiteral("csv-folder"), QByteArray()}}) {
        // An empty entry writes no file; it chooses the folder or a path that is never created
        // instead of the list file, which keeps its earlier contents unused.
        const bool openable = !bytes.isEmpty();
        QFile file(list);
        if (openable && file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
            file.close();
        }
        const QString chosen =
            openable ? list : (name == QLatin1String("csv-folder") ? folder : missing);
        FileDialogs::setHandler([chosen](const FileDialogs::Request&) { return chosen; });
        window.settingsExpanded->ui->csvClassImportButton->click();
        save(name);
        ok->click();
    }
    // Cleared once the last import has been answered.
    FileDialogs::setHandler(FileDialogs::Handler());

    // What a second copy of the program, and one that cannot open its
    // database, tell before they end.
    saveModal(QStringLiteral("already-running"), [] {
        tellStartupProblem(QLatin1String(ALREADY_RUNNING_TITLE),
                           QLatin1String(ALREADY_RUNNING_TEXT));
    });
    saveModal(QStringLiteral("cannot-open-database"), [] {
        // Only cannotReadNow is set; startupFailureText turns it into the message text.
        TavikDatabaseInterface::Opening full;
        full.cannotReadNow = QStringLiteral("database or disk is full");
        tellStartupProblem(QLatin1String(CANNOT_OPEN_TITLE), startupFailureText(full));
    });
    return 0;
}
