#pragma once

#include "database/class.h"
#include "database/demodatabasekeeper.h"
#include "database/probebackupfile.h"
#include "link/databasesendrule.h"
#include "link/filefingerprint.h"
#include "link/fileidentity.h"
#include "link/pairingclock.h"
#include "link/tavikstate.h"
#include "link/tftptransfer.h"
#include "link/unsentchanges.h"

#include <QByteArray>
#include <QColor>
#include <QHostAddress>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>
#include <list>
#include <memory>
#include <utility>

struct STUDENT_STATE;
class MIX_MASTER_INTF;
class TavikDatabaseInterface;
class QPushButton;
class QUdpSocket;

class StudentBox;
class StudentFrame;
class VolumeMenu;
class SettingsMenu;
class SettingsExpanded;
class LoginSplashForm;
class LoginAddTeacherForm;
class LoginAddClassForm;
class RoomLayoutWizardForm;
class StationAssignmentWizard;
class TeacherChangeForm;
class GroupPresetSaveForm;
class GroupPresetRecallForm;
class HelpDialogForm;
class WizardCompleteForm;

QT_BEGIN_NAMESPACE
class Ui_MainWindow;
QT_END_NAMESPACE

// UDP port of the control datagram, both ways.
constexpr quint16 CONTROL_PORT = 8080;
// Period of the pairing tick.
constexpr int PAIRING_TICK_MS = 500;
// A pairing that the unit has not confirmed for longer than this is dropped.
constexpr qint64 PAIRING_TIMEOUT_MS = 20000;
// Without a datagram from a unit for this long the presence and call marks go.
constexpr int TU_WATCHDOG_MS = 5000;
// Period of the database read request while an import is pending.
constexpr int IMPORT_RETRY_MS = 5000;
// A firmware update whose unit acknowledges no block for this long has failed.
constexpr int FIRMWARE_WATCHDOG_MS = 3000;
// Changes the unit has not got are sent again no more often than this, and,
// while the attempts keep failing, at growing intervals up to the second.
constexpr int EXPORT_RETRY_MS = 5000;
constexpr int EXPORT_RETRY_MAX_MS = 30000;
// The sender kind of a control application's record; any other value comes from a
// Teacher Unit.
constexpr std::uint32_t SENDER_KIND_CONTROL_APPLICATION = 1;
// Stations in the record's presence and call masks: bit n - 1 is port n.
constexpr int STATION_MASK_BITS = 32;

// The one top-level window: title bar, room view and footer, the screens, the
// station tiles, the control record and the sockets of the Teacher Unit link.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // `boundControlSocket`: the control socket, already bound by the start-up
    // before anything of the data directory was touched (which owns it until
    // the window takes it); null: the window binds it, and ends the process
    // when another copy holds the port.
    explicit MainWindow(QWidget* parent = nullptr, QUdpSocket* boundControlSocket = nullptr);
    ~MainWindow() override;

    // Teacher Unit link.
    // The control socket bound to its port, with `parent`; null (logged) when
    // the port is taken, as by another copy of the program.
    static QUdpSocket* claimControlPort(QObject* parent);
    void initSockets(QUdpSocket* boundControlSocket = nullptr);
    void tavikStateChanged();
    QHostAddress pairedWithQHostAddress() const;

    // Transfers of files to and from the Teacher Unit.
    // Sends the unit a copy of the database, and only one that was written
    // whole and would pass a restore's check; false (logged, nothing sent,
    // the unit keeps its copy) otherwise. Nothing to send (demo mode) or an
    // export that waits for a firmware update counts as true.
    bool exportDatabaseToTU();
    // False when the file could not be read (logged); nothing is sent then.
    bool exportFileToTU(QString name, QString path, bool withHeader);
    void importDatabaseFromTU();

    // Changes that the unit has not got yet (unsentChanges).
    // Why an export did not reach the unit; each is told to the teacher once
    // until an export completes.
    enum ExportTrouble {
        DiskFull = 1,    // the copy for the unit could not be written: no room
        CopyRefused = 2, // the copy could not be written whole or is damaged
        UnitSilent = 4,  // no unit paired, or its file service stopped answering
        KeepFailed = 8,  // the unit has another console's changes, and this
                         // computer's could not be kept in a file first
        // The unit answered the copy with an error (unitRefusalReason).
        UnitRefused = 16,
        TakeFailed = 32, // the unit's copy could not be put in place
                         // (takeFailedCause)
        // The unit holds a database that this program cannot use
        // (unitCopyRefusal): nothing is taken, nothing sent over it.
        UnitCopyUnusable = 64,
        // A change is stored, but the record of unsent changes could not be
        // made to say so (no room, or it cannot be written): a crash would
        // lose track of it. Ends once the record is stored.
        RecordNotNoted = 128,
    };
    // The troubles of an export, which a completed export ends, and those of
    // an import, which a finished import ends.
    static constexpr int EXPORT_TROUBLES = DiskFull | CopyRefused | UnitSilent | UnitRefused;
    static constexpr int IMPORT_TROUBLES = KeepFailed | TakeFailed | UnitCopyUnusable;
    // Every row change of the database, now and after each reopening, is
    // noted as unsent; the constructor calls it, and so does whoever gives
    // the window another database object.
    void watchDatabaseChanges();
    // A change was stored that the unit must get (nothing in demo mode,
    // whose changes never go to the unit); when the record cannot note it,
    // the teacher is told so.
    void noteDatabaseChanged();
    // The record of unsent changes says what it must again (stored at last,
    // or nothing is unsent any more): its notice is withdrawn, and the
    // notices it held back follow.
    void unsentChangesNoted();
    // On the pairing tick: sends unsent changes again while a unit is paired
    // whose copy has been settled with, and nothing else is being sent.
    void retryUnsentExport();
    // Whether a database image may go to the unit now, from what the window
    // knows: every database export asks it.
    DatabaseSendRule databaseSendRule() const;
    // A firmware transfer ended, complete or not: nothing goes to the
    // unit's file service for a while.
    void firmwareTransferEnded();
    // An export did not reach the unit, an import could not take the unit's
    // copy, or the record could not note a change: logged by the caller, the
    // retries of a transfer slow down, and the teacher is told once per
    // cause (as soon as no other message is up).
    void reportExportTrouble(ExportTrouble trouble);
    // How the link ended the teacher's work.
    enum class LinkLoss {
        PairingTimeout, // the unit fell silent
        TakenOver,      // the unit serves another console now
    };
    // The link ended the teacher's work: what room layout or station
    // assignment holds is kept, the mode ends, and the login screen comes up
    // (on the take-over page after a take-over or when it showed it, else
    // on the searching page) with no button holding the keyboard focus.
    void logoutByLink(LinkLoss why);
    // The troubles `troubles` are over: a notice of them that waits is not
    // shown, and one on the screen is taken down.
    void withdrawNotices(int troubles);
    // What can make a notice untrue once it is waiting or on the screen.
    enum class NoticeEvent {
        ChangesSent,      // the unit acknowledged a copy of this database
        RecordNoted,      // the record notes the unsent changes after all
        ImportFinished,   // the unit's copy was looked at, and the import ended
        DatabaseReplaced, // another database took the place of the one in use
        UnitTakenOver,    // another console took the unit from this one
    };
    // The one place that withdraws every notice, waiting or shown, that
    // `event` made untrue; every such event calls it.
    void noticesOutdatedBy(NoticeEvent event);
    // The caller has told the teacher of the export that just failed with a
    // message of its own (station assignment's): no second one.
    void exportTroubleToldByCaller();
    // The unit acknowledged the whole database image of an export.
    void databaseExportCompleted();
    // After every opening of the database but the first: this program put
    // the file in place itself, and the record speaks for it.
    void databaseReopened();
    // The database was closed for good (the program ends): the record notes
    // how the file was left, and is written whatever its last write did.
    void databaseLeft();
    // Demo Mode is chosen: with changes the unit lacks, the database is kept
    // as it is beside it, so that nothing tried out in demo mode can go to
    // the unit with them.
    void keepDatabaseForDemo();
    // Demo mode is left with Exit Demo Mode: the database kept when it began
    // is put back.
    void putBackDatabaseAfterDemo();
    // Tells the teacher where changes the unit lacks are kept (`lead`, then
    // the file's path): queued, shown when no other message is up, and again
    // should another message replace it before its OK.
    void tellKeptChanges(const QString& lead, const QString& path);
    // The database export that holds the transfer is given up; its changes
    // stay unsent.
    void abandonDatabaseExport();
    // A good image of the unit's database has arrived at pairing: the unit's
    // copy is taken, unless this computer has changes the unit lacks (then
    // this database is kept and sent when the unit's copy is one this
    // computer made, and is kept as a file before the unit's is taken when
    // another console changed it).
    void settleUnitDatabase(ImageStamp unitImage, const QByteArray& file);

    // Routing.
    void mixerStateChanged();
    std::list<STUDENT_STATE> currentStudentState();

    // Dialogs shown over the room.
    void showDialog(QWidget* w);
    void hideDialog(QWidget* w);
    void hideCurrentDialog();
    void showDialogStacked(QWidget* w);
    void showSimpleDialog(QString title, QString text, std::function<void()>&& onOk);
    void moveToCenter(QWidget* w);

    // Teacher, class and the room's stations.
    void loginAsTeacher(int teacherId, int classId, bool noWizard);
    void logoutTeacher();
    // The built-in class's stations copied into the class as one batch;
    // false, with nothing of it stored, when any of it failed.
    bool copyRoomLayoutFromDefaultClass(int classId);
    void refreshStations();
    void numberOfHealthyStudentsHasChanged();
    int currentClassId() const { return classId; }
    int currentTeacherId() const { return teacherId; }
    std::pair<Teacher, bool> currentTeacher() const;
    QVector<StudentBox*> visibleStudentBoxes_() const;
    QVector<StudentFrame*> visibleStudentFrames() const;
    QVector<int> healthyStudents() const;

    // Teachers and classes as the screens change them; the callers export.
    void addTeacher(QString name);
    void deleteTeacher(int teacherId);
    // The new class's id, or 0 when the teacher has all the classes allowed.
    int addClass(QString name, int teacherId, QString type, int split);
    void updateClass(int teacherId, int classId, QString name);
    void deleteClass(int classId);
    // Rebuilds the database with its defaults and gives the unit the new copy;
    // false (and the application asked to quit) when the rebuild failed.
    bool factoryReset();

    // Calls and groups.
    void clearAllYellowStatus();
    void hideOrShowClearCallsButton();
    void clearAllSelections();
    // A group left with one visible member is dissolved.
    void ungroupSoloGroups();
    // Deselects every seat and returns the footer to the play page; no
    // widget of the form triggers it.
    void on_groupSelectCancelButton_clicked();

    // The practice and student-instruments icons and texts by the class type.
    void setPracticeIconBasedOnType();

    // Room layout.
    void enterRoomLayoutMode();
    // The tiles' positions stored as one batch; false, with nothing stored,
    // when any of it failed.
    bool saveStations();
    // Station assignment: the tiles show name edits.
    void enterStationAssignmentMode();
    // Back to the normal console: play title and footer, tiles on their play
    // pages and no longer movable.
    void on_doneButton_clicked();

    void setButtonColor(QPushButton* button, QColor color);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void teacherRefresh();
    void refreshClasses(int teacherid);
    // A copy of the database was accepted and handed to the transfer (which
    // waits for a unit when none is paired); it holds every change made so
    // far. A refused copy, or none made (demo mode), emits nothing.
    void databaseExported();

public slots:
    void handleUDPControl();
    void handleTFTP();
    void layoutRoomAutomatically(int numStations);
    void on_lectureModeButton_clicked();
    void on_roomLayoutDoneButton_clicked();
    void on_stationAssignmentDoneButton_clicked();
    void on_practiceModeButton_clicked();
    void on_groupModeButton_clicked();
    void on_allCallButton_clicked();
    void on_studentInstrumentsButton_clicked();
    void on_groupActionGroupButton_clicked();
    void on_groupActionUGButton_clicked();
    void on_groupActionCancelButton_clicked();
    void on_clearCallsButton_clicked();

private slots:
    void on_volumeButton_clicked(bool toggle);
    void on_settingsButton_clicked(bool checked);
    void on_teacherChangeButton_clicked(bool checked);
    void on_groupPresetSaveButton_clicked();
    void on_groupPresetRecallButton_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void pairingTimerTick();
    void tuWatchdogTimeout();
    // One datagram that passed the sender filter; the sender's IPv4 address
    // in host order.
    void handleControlDatagram(const TavikReceiveBuffer& buffer, quint32 senderValue);
    void confirmPairing(const tavik_state& unit);
    // The file transfer's own timer: the packet that waits for an answer is
    // sent again, and after its last try the transfer is given up.
    void transferTimerExpired();
    // Shows the waiting notices of exports that did not reach the unit and of
    // changes kept in files, one at a time, when no other message is up.
    void showExportNotices();
    // The message dialog was hidden: a notice on it that was not answered
    // with OK waits to be shown again.
    void messageDialogHidden();
    // Start-up, before the opening: a database kept when demo mode began and
    // not put back (the program ended in demo mode, or was stopped half-way)
    // is dealt with as the record of unsent changes says.
    DemoDatabaseKeeper::Outcome putBackDatabaseKeptForDemo();
    // Start-up: reads the record of unsent changes for the database just
    // opened, after what putBackDatabaseKeptForDemo() did; `found` and
    // `foundBytes`: the database file as it was before the opening.
    void loadUnsentChanges(const DemoDatabaseKeeper::Outcome& recovery, FileIdentity found,
                           FileFingerprint foundBytes);
    // The start-up tells where demo mode's or an import's kept file holds the
    // teacher's unsent changes; false when it told nothing.
    bool tellDemoRecovery(const DemoDatabaseKeeper::Outcome& recovery);
    bool tellInterruptedImport(const DemoDatabaseKeeper& keeper);
    // What the notice of an import that kept this computer's database says
    // before the file's name; `another`: the unit's copy is known to be
    // another computer's.
    static QString importKeptLead(bool another);
    // A factory reset in demo mode: the database kept when demo mode began
    // goes to a file of its own first, then the database is made anew, and
    // the teacher is told where the kept one is. False when the database
    // could not be made.
    bool factoryResetInDemo();
    // The paired unit's datagram names its controller: this computer or
    // not; `another`: some other controller (not none).
    void unitNamesController(bool thisComputer, bool another);
    // The unit's copy could not be put in place (`reason`, for the log):
    // the import is tried again, and the teacher told.
    void takeFailed(const QString& reason);
    // The unit's copy is not a database this program can use: nothing is
    // taken, nothing sent over it, and the import waits for the next
    // pairing.
    void refuseUnitCopy(const BackupCheck& check);
    // The link ended room layout or station assignment (`why`): what was
    // moved or typed is stored as the mode's Done stores it, before the
    // log-out leaves the mode, and the teacher is told after the next login.
    void keepSetupEditsOnLinkLoss(LinkLoss why);
    // At the end of a login: the message of edits kept through a pairing
    // timeout, once.
    void tellKeptSetupEdits();
    // The names of the tiles' name edits, stored as station assignment's
    // Done stores them; false (logged) at the first station not stored.
    bool storeStationNames();
    void joinSelectedFramesToGroup(QPushButton* button);
    void performanceSingleClick();
    void doubleClickPerformanceButton();
    void placeDialogs();

public:
    std::list<StudentBox*> studentBoxes;
    VolumeMenu* volumeMenu = nullptr;
    SettingsMenu* settingsMenu = nullptr;
    SettingsExpanded* settingsExpanded = nullptr;
    LoginSplashForm* loginSplashForm = nullptr;
    LoginAddTeacherForm* loginAddTeacherForm = nullptr;
    LoginAddClassForm* loginAddClassForm = nullptr;
    RoomLayoutWizardForm* roomLayoutWizardForm = nullptr;
    StationAssignmentWizard* stationAssignmentWizard = nullptr;
    TeacherChangeForm* teacherChangeForm = nullptr;
    GroupPresetSaveForm* groupPresetSaveForm = nullptr;
    GroupPresetRecallForm* groupPresetRecallForm = nullptr;
    HelpDialogForm* helpDialogForm = nullptr;
    WizardCompleteForm* wizardCompleteForm = nullptr;
    QWidget* currentDialog = nullptr;
    QUdpSocket* controlSocket = nullptr;
    QUdpSocket* tftpSocket = nullptr;
    QTimer* pairingTimer = nullptr;
    bool demoMode = false;
    QTimer* tuWatchdogTimer = nullptr;
    QTimer* importTimer = nullptr;
    QTimer* firmwareTimer = nullptr;
    tavik_state tavikState{};
    QByteArray tftpBuffer;
    TftpTransfer tftpTransfer;
    // Single shot: the answer a transfer waits for is overdue.
    QTimer transferTimer;
    UnsentChanges unsentChanges;
    // False from start-up and from each new pairing until the unit's copy of
    // the database has been taken or found older than this computer's: until
    // then unsent changes are not sent again by themselves, since the unit
    // may hold another console's changes.
    bool unitCopySettled = false;
    // When the last export was tried, on pairingClock, and how long the
    // retry of unsent changes waits after it.
    qint64 lastExportAttemptMs = 0;
    int exportRetryMs = EXPORT_RETRY_MS;
    // ExportTrouble bits told since the last completed export, and those
    // waiting to be told.
    int toldExportTroubles = 0;
    int pendingExportNotices = 0;
    // The reason the unit gave when it last refused a copy, as a message
    // shows it (TftpPacket::errorReason).
    QString unitRefusalReason;
    // Messages of changes kept in files, waiting to be shown.
    QStringList pendingKeptNotices;
    // The notice on the message dialog now: a trouble bit, or the text of a
    // kept-file message; none while the dialog shows something else.
    int troubleOnScreen = 0;
    QString keptNoticeOnScreen;
    // UnsentChanges::changeCount() when an export was last tried: a change
    // stored after it waits for its own caller's export, and only changes
    // that an export tried to send (or a start-up found unsent) are sent
    // again by themselves.
    quint64 changeCountAtLastExport = 0;
    // The paired unit's last datagram named another controller than this
    // computer, or none: nothing is exported to it then.
    bool unitNamesOtherController = false;
    // The paired unit's last datagram named another console as controller.
    bool unitServesAnother = false;
    // Why the unit's copy could not be put in place, as the notice says it.
    QString takeFailedCause;
    // Why the unit's copy was last refused as not usable here; until the
    // next pairing no import starts (the same copy would be refused again).
    BackupCheck::Refusal unitCopyRefusal = BackupCheck::Refusal::None;
    bool importWaitsForPairing = false;
    // When a firmware transfer last ended, on pairingClock; 0: none yet.
    qint64 firmwareEndedMs = 0;
    // For the tests: runs before each file step of an import that keeps this
    // computer's database and of a factory reset in demo mode, with the
    // step's name; false stops it there, as a kill would.
    std::function<bool(const char* step)> fileStepProceed;
    // The message for the next login about room-layout or station-assignment
    // edits that a pairing timeout ended (empty: none).
    QString keptSetupTitle;
    QString keptSetupText;
    // When the unit last named this computer as its controller, on
    // pairingClock (monotonic); 0 until it first does, never reset.
    qint64 lastPairingMs = 0;
    PairingClock pairingClock;
    quint32 lastTuSequence = 0;
    quint32 lastHealthyMask = 0;
    QString availableFirmwareVersion;
    int performanceState = 0;
    QTimer performanceClickTimer;
    // Why the database could not be opened at start-up, for the start-up to
    // tell before the program ends (the window is not shown, nothing is
    // paired or sent); empty when it opened.
    QString startupFailure;
    std::unique_ptr<Ui_MainWindow> ui;
    std::unique_ptr<TavikDatabaseInterface> db;
    std::unique_ptr<MIX_MASTER_INTF> mixMaster;
    int teacherId = 1;
    int classId = 1;
};

// The one main window; set first thing by its constructor, before anything
// that reads it is made.
extern MainWindow* mw;

// True when the address (four bytes, network order) is one of this computer's
// own addresses; 0.0.0.0 never is.
bool isOneOfMyIPAddresses(const unsigned char* address);

// True when the program was started with "--setmac" as its first argument
// (the factory service mode).
bool setmac_enabled();
