// Changes of the database that the Teacher Unit has not got yet: noted as
// they are stored, sent again by themselves, and told to the teacher; and
// what keeps anything but this teacher's own work from going out with them
// (a database made anew, demo mode, a unit that serves another computer).
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "database/demodatabasekeeper.h"
#include "database/tavikdatabase.h"
#include "database/tavikdatabaseinterface.h"
#include "link/filefingerprint.h"
#include "link/fileidentity.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdlib>

namespace {

constexpr char NOT_ON_UNIT_TITLE[] = "Not Yet on the Teacher Unit";
constexpr char UNUSABLE_TITLE[] = "Teacher Unit's Copy Not Used";
constexpr char KEPT_TITLE[] = "Changes Kept in a File";
constexpr char NOT_NOTED_TITLE[] = "Change Not Noted as Unsent";
constexpr char DATABASE_FILE[] = "ondrel.db";

QString databasePath()
{
    return TavikDatabase::getDBPath(QLatin1String(DATABASE_FILE));
}

// What the notice says of a unit copy that this program cannot use.
QString unusableText(BackupCheck::Refusal refusal)
{
    switch (refusal) {
    case BackupCheck::Refusal::OtherVersion:
        return QStringLiteral("from another version, perhaps newer");
    case BackupCheck::Refusal::NoTeacher:
        return QStringLiteral("without a teacher");
    case BackupCheck::Refusal::Damaged:
        return QStringLiteral("damaged");
    case BackupCheck::Refusal::NotADatabase:
    case BackupCheck::Refusal::Unreadable:
    case BackupCheck::Refusal::None:
        break;
    }
    return QStringLiteral("not a database of this program");
}

// A path as a message shows it: the home folder as "~", and free to break
// after its slashes in a label that wraps words.
QString shownPath(const QString& path)
{
    QString text = path;
    const QString home = QDir::homePath() + QLatin1Char('/');
    if (text.startsWith(home)) {
        text.replace(0, home.size() - 1, QStringLiteral("~"));
    }
    return QDir::toNativeSeparators(text).replace(QDir::separator(),
                                                  QString(QDir::separator()) + QChar(0x200b));
}

QString troubleTitle(MainWindow::ExportTrouble trouble)
{
    switch (trouble) {
    case MainWindow::UnitCopyUnusable:
        return QString::fromLatin1(UNUSABLE_TITLE);
    case MainWindow::RecordNotNoted:
        return QString::fromLatin1(NOT_NOTED_TITLE);
    default:
        return QString::fromLatin1(NOT_ON_UNIT_TITLE);
    }
}

// `takeFailedCause`: why the unit's copy could not be put in place;
// `unitReason`: the reason the unit gave for refusing the copy. Each text
// fits the message's four lines at the window's smallest.
QString troubleText(MainWindow::ExportTrouble trouble, const QString& takeFailedCause,
                    const QString& unitReason, BackupCheck::Refusal unitCopyRefusal)
{
    switch (trouble) {
    case MainWindow::DiskFull:
        return QStringLiteral("Your change is saved on this computer, but not yet on the Teacher "
                              "Unit: the disk is full. It is sent by itself once there is room.");
    case MainWindow::CopyRefused:
        return QStringLiteral("Your change is saved on this computer, but not yet on the Teacher "
                              "Unit: its copy could not be made. It is sent by itself.");
    case MainWindow::UnitSilent:
        return QStringLiteral("Your change is saved on this computer, but not yet on the Teacher "
                              "Unit: the unit does not answer. It is sent by itself when it "
                              "answers.");
    case MainWindow::UnitRefused:
        return QStringLiteral("Your change is saved on this computer, but the unit refused the "
                              "copy: %1. It is sent again later.")
            .arg(unitReason);
    case MainWindow::KeepFailed:
        return QStringLiteral("The Teacher Unit's copy is not taken yet: your unsent changes "
                              "could not be kept in a file first (is the disk full?). It is "
                              "tried again.");
    case MainWindow::TakeFailed:
        return QStringLiteral("The Teacher Unit's copy could not be taken here: %1. Yours "
                              "stays in use and is not sent; it is tried again.")
            .arg(takeFailedCause);
    case MainWindow::UnitCopyUnusable:
        return QStringLiteral("This version cannot use the unit's database: it is %1. Yours "
                              "stays in use with your changes; nothing goes over it.")
            .arg(unusableText(unitCopyRefusal));
    case MainWindow::RecordNotNoted:
        return QStringLiteral("Your change is in this computer's database but could not be "
                              "noted as unsent: make room on the disk or check the data "
                              "folder's permissions.");
    }
    return QString();
}

} // namespace

void MainWindow::watchDatabaseChanges()
{
    db->setChangeObserver([this] { noteDatabaseChanged(); });
    db->setOpeningObserver([this] { databaseReopened(); });
}

void MainWindow::noteDatabaseChanged()
{
    // What a teacher tries out in demo mode is never sent to the unit.
    if (demoMode) {
        return;
    }
    unsentChanges.noteChange();
    if (unsentChanges.isUnsentNoted()) {
        return;
    }
    // Should the program end without its quit now, the next start would not
    // know of the change: the teacher is told so, and not that it is saved
    // and goes by itself. The record is written again at each change and at
    // the quit.
    if ((troubleOnScreen & EXPORT_TROUBLES) != 0) {
        // Taken down unanswered first, it waits until the record is stored.
        helpDialogForm->hide();
    }
    reportExportTrouble(RecordNotNoted);
}

void MainWindow::unsentChangesNoted()
{
    noticesOutdatedBy(NoticeEvent::RecordNoted);
    if (pendingExportNotices != 0) {
        QMetaObject::invokeMethod(
            this, [this] { showExportNotices(); }, Qt::QueuedConnection);
    }
}

DemoDatabaseKeeper::Outcome MainWindow::putBackDatabaseKeptForDemo()
{
    DemoDatabaseKeeper keeper(databasePath(), unsentChanges);
    return keeper.recoverBeforeOpening();
}

void MainWindow::loadUnsentChanges(const DemoDatabaseKeeper::Outcome& recovery, FileIdentity found,
                                   FileFingerprint foundBytes)
{
    const QString path = databasePath();
    const FileIdentity file = FileIdentity::of(path);
    const TavikDatabaseInterface::Opening opening = db->lastOpening();
    DemoDatabaseKeeper keeper(path, unsentChanges);
    if (opening.madeAnew) {
        // A new database owes the unit nothing and has had nothing from it:
        // the next pairing takes the unit's copy.
        unsentChanges.load();
        // The file that holds the teacher's work is named, whichever step a
        // stop cut: what demo mode kept, or what an import kept, comes before
        // the database that had to make way, which then held no more than
        // they do.
        const bool toldDemo = tellDemoRecovery(recovery);
        const bool toldImport = tellInterruptedImport(keeper);
        if (unsentChanges.isUnsent() && !toldDemo && !toldImport) {
            if (!opening.setAside.isEmpty()) {
                qWarning().noquote()
                    << "start-up: the database with changes not yet on the Teacher Unit was set "
                       "aside as"
                    << opening.setAside << "; a new one is in use";
                tellKeptChanges(QStringLiteral("This computer's database could not be opened. "
                                               "Your unsent changes are kept in"),
                                opening.setAside);
            } else {
                qWarning() << "start-up: the database with changes not yet on the Teacher Unit "
                              "is gone; a new one is in use";
            }
        }
        unsentChanges.noteMadeAnew(file);
        return;
    }
    // The file as it was before the opening (which writes it) tells whether
    // it is still the one the record was written for.
    keeper.loadRecord(recovery, found == file ? found : file,
                      found == file ? foundBytes : FileFingerprint());
    tellDemoRecovery(recovery);
    tellInterruptedImport(keeper);
}

bool MainWindow::tellDemoRecovery(const DemoDatabaseKeeper::Outcome& recovery)
{
    using Kind = DemoDatabaseKeeper::Outcome::Kind;
    if (recovery.kind != Kind::KeptAside && recovery.kind != Kind::LostTrack) {
        return false;
    }
    qWarning().noquote() << "start-up: demo mode did not end as it should; the database of "
                            "before it is kept in"
                         << (recovery.path.isEmpty() ? QStringLiteral("no file found")
                                                     : recovery.path);
    if (recovery.path.isEmpty()) {
        return false;
    }
    tellKeptChanges(QStringLiteral("Demo Mode did not end as it should. To be safe, your "
                                   "unsent changes are kept in"),
                    recovery.path);
    return true;
}

bool MainWindow::tellInterruptedImport(const DemoDatabaseKeeper& keeper)
{
    using Outcome = UnsentChanges::InterruptedImport::Outcome;
    const UnsentChanges::InterruptedImport import = unsentChanges.takeInterruptedImport();
    if (import.outcome == Outcome::None) {
        return false;
    }
    const QString kept = keeper.findKeptAside(import.kept);
    if (import.outcome == Outcome::NotTaken) {
        // The database in use is the one the import would have kept: its
        // changes are still unsent, and the next pairing keeps them anew.
        if (!kept.isEmpty()) {
            qInfo().noquote() << "start-up: an import that did not take place had kept" << kept
                              << "; the database in use holds the same, and it goes";
            TavikDatabase::removeDatabaseFile(kept);
        }
        return false;
    }
    if (kept.isEmpty()) {
        qWarning() << "start-up: the file in which an import cut short kept this computer's "
                      "unsent changes is gone";
        return false;
    }
    qWarning().noquote() << "start-up: an import was cut short; this computer's unsent changes "
                            "are kept in"
                         << kept;
    tellKeptChanges(import.outcome == Outcome::Taken
                        ? importKeptLead(import.another)
                        : QStringLiteral("An import did not end as it should. To be safe, your "
                                         "unsent changes are kept in"),
                    kept);
    return true;
}

QString MainWindow::importKeptLead(bool another)
{
    return another ? QStringLiteral("Another computer's copy is now in use. Your unsent "
                                    "changes are kept in")
                   : QStringLiteral("The Teacher Unit's copy is now in use. To be safe, your "
                                    "unsent changes are kept in");
}

void MainWindow::databaseReopened()
{
    // Every later opening follows a file that this program put in place (an
    // import, a restore, a factory reset, the database of before demo mode)
    // or the same file again.
    unsentChanges.noteReplaced(FileIdentity::of(databasePath()));
}

void MainWindow::databaseLeft()
{
    // Left as it is now: a file copied over it before the next start is
    // told apart from it, though it keeps the file's identity. With the
    // engine's log still beside it (the close could not copy it into the
    // file) how it was left is not noted. Written either way: the last
    // chance to store a record whose last write failed.
    const QString path = databasePath();
    unsentChanges.noteLeft(QFileInfo::exists(path + QStringLiteral("-wal"))
                               ? FileFingerprint()
                               : FileFingerprint::of(path));
}

void MainWindow::keepDatabaseForDemo()
{
    DemoDatabaseKeeper keeper(databasePath(), unsentChanges);
    QString reason;
    switch (keeper.keep([this](const QString& path) { return db->backupDatabaseToFile(path); },
                        &reason)) {
    case DemoDatabaseKeeper::Keep::Kept:
        qInfo().noquote() << "demo mode: the database with changes not yet on the Teacher Unit "
                             "is kept until demo mode ends:"
                          << keeper.keptPath();
        break;
    case DemoDatabaseKeeper::Keep::NotKept:
        // Demo mode goes on over the database itself; the unit never gets it
        // unseen: at the next pairing it is kept in a file, and the unit's
        // copy taken.
        qWarning().noquote() << "demo mode: the database could not be kept before demo mode (" +
                                    reason + "); it is not sent to the Teacher Unit as it is";
        break;
    case DemoDatabaseKeeper::Keep::Nothing:
    case DemoDatabaseKeeper::Keep::Stopped:
        break;
    }
}

void MainWindow::putBackDatabaseAfterDemo()
{
    DemoDatabaseKeeper keeper(databasePath(), unsentChanges);
    if (!unsentChanges.keptForDemo().isKnown()) {
        return;
    }
    db->closeDatabase();
    const DemoDatabaseKeeper::Outcome outcome = keeper.putBack();
    if (outcome.kind == DemoDatabaseKeeper::Outcome::Kind::PutBack) {
        qInfo() << "demo mode: ended; the database of before demo mode is back";
    }
    if (!db->initializeDatabase()) {
        qWarning() << "demo mode: the database cannot be opened; quitting";
        QCoreApplication::exit(EXIT_FAILURE);
        return;
    }
    if (outcome.kind == DemoDatabaseKeeper::Outcome::Kind::KeptAside) {
        qWarning().noquote() << "demo mode: the database of before demo mode could not be put "
                                "back ("
                             << outcome.reason << "); it is kept in" << outcome.path;
        tellKeptChanges(QStringLiteral("Demo Mode has ended. The database of before it could not "
                                       "be put back; it is kept in"),
                        outcome.path);
    }
    emit teacherRefresh();
}

bool MainWindow::factoryResetInDemo()
{
    DemoDatabaseKeeper keeper(databasePath(), unsentChanges);
    keeper.proceed = fileStepProceed;
    QString keptAside;
    if (!keeper.resetInDemo([this] { return db->factoryResetDatabase(); }, &keptAside)) {
        return false;
    }
    if (!keptAside.isEmpty()) {
        qWarning().noquote() << "factory reset: demo mode ended; the changes of before it that "
                                "the Teacher Unit has not got are kept in"
                             << keptAside;
        tellKeptChanges(QStringLiteral("The factory reset ended Demo Mode. Your unsent changes "
                                       "are kept in"),
                        keptAside);
    }
    return true;
}

void MainWindow::unitNamesController(bool thisComputer, bool another)
{
    const bool taken = another && !unitServesAnother;
    unitServesAnother = another;
    if (thisComputer) {
        unitNamesOtherController = false;
        return;
    }
    unitNamesOtherController = true;
    if (!another) {
        return;
    }
    if (taken) {
        noticesOutdatedBy(NoticeEvent::UnitTakenOver);
    }
    // Another console may give the unit its own copy from now on: the next
    // pairing looks at the unit's copy again before anything goes over it.
    if (unitCopySettled) {
        qInfo() << "the Teacher Unit serves another controller; its copy of the database is "
                   "looked at again before this computer sends one";
    }
    unitCopySettled = false;
    if (tftpTransfer.kind == TftpTransfer::Kind::DatabaseExport) {
        qWarning() << "exportDatabaseToTU: the Teacher Unit serves another controller; the "
                      "export is given up and the changes stay unsent";
        abandonDatabaseExport();
    }
}

void MainWindow::retryUnsentExport()
{
    if (!unsentChanges.isUnsent() || !databaseSendRule().allows()) {
        return;
    }
    // Only what an export already tried to send goes again: a change stored
    // since waits for the export of whoever made it (the settings panel sends
    // its changes when it is left, not while the teacher is still at them).
    if (unsentChanges.changeCount() != changeCountAtLastExport) {
        return;
    }
    // One transfer at a time.
    if (tftpTransfer.kind != TftpTransfer::Kind::None) {
        return;
    }
    if (pairingClock.since(lastExportAttemptMs) < exportRetryMs) {
        return;
    }
    qDebug() << "exportDatabaseToTU: this computer has changes the unit lacks; sending them again";
    exportDatabaseToTU();
}

void MainWindow::reportExportTrouble(ExportTrouble trouble)
{
    // The next try waits longer while the cause lasts (a full disk would
    // otherwise be copied onto every few seconds), and never long enough to
    // keep the unit behind for more than a minute once the cause is gone.
    // The record's trouble has no try of its own to slow down.
    if ((trouble & (EXPORT_TROUBLES | IMPORT_TROUBLES)) != 0) {
        exportRetryMs = qMin(exportRetryMs * 2, EXPORT_RETRY_MAX_MS);
    }
    // An export's trouble matters while changes wait; an import's, whatever
    // this computer holds.
    const bool told = (toldExportTroubles & trouble) != 0 || (pendingExportNotices & trouble) != 0;
    if (told || ((trouble & EXPORT_TROUBLES) != 0 && !unsentChanges.isUnsent())) {
        return;
    }
    pendingExportNotices |= trouble;
    // Once the caller is done: the dialog that asked for the export (adding
    // a teacher, the settings panel) closes first, and the message is not
    // stacked over a dialog that is on its way out.
    QMetaObject::invokeMethod(
        this, [this] { showExportNotices(); }, Qt::QueuedConnection);
}

void MainWindow::exportTroubleToldByCaller()
{
    // The caller's message speaks of the export, not of the record.
    toldExportTroubles |= pendingExportNotices & ~RecordNotNoted;
    pendingExportNotices &= RecordNotNoted;
}

void MainWindow::tellKeptChanges(const QString& lead, const QString& path)
{
    pendingKeptNotices.append(lead + QLatin1Char(' ') + shownPath(path));
    QMetaObject::invokeMethod(
        this, [this] { showExportNotices(); }, Qt::QueuedConnection);
}

void MainWindow::showExportNotices()
{
    if (!unsentChanges.isUnsent()) {
        // Sent meanwhile: nothing to tell of the export. A file kept, and
        // the unit's copy not taken, are still told.
        pendingExportNotices &= ~EXPORT_TROUBLES;
    }
    if (pendingExportNotices == 0 && pendingKeptNotices.isEmpty()) {
        return;
    }
    if (helpDialogForm->isVisible()) {
        // Another message is up (a factory reset's "Success!"): this one
        // follows once it has been read.
        QTimer::singleShot(PAIRING_TICK_MS, this, [this] { showExportNotices(); });
        return;
    }
    const auto next = [this] {
        // Any other notice waiting comes next.
        QMetaObject::invokeMethod(
            this, [this] { showExportNotices(); }, Qt::QueuedConnection);
    };
    if (!pendingKeptNotices.isEmpty()) {
        // The only place that tells where the file is: first.
        keptNoticeOnScreen = pendingKeptNotices.takeFirst();
        showSimpleDialog(QString::fromLatin1(KEPT_TITLE), keptNoticeOnScreen, [this, next] {
            keptNoticeOnScreen.clear();
            next();
        });
        return;
    }
    for (const ExportTrouble trouble : {RecordNotNoted, DiskFull, CopyRefused, UnitSilent,
                                        UnitRefused, KeepFailed, TakeFailed, UnitCopyUnusable}) {
        // "Saved on this computer, sent by itself" is not true of a change
        // the record could not note: it waits until the record is stored.
        if ((trouble & EXPORT_TROUBLES) != 0 && !unsentChanges.isUnsentNoted()) {
            continue;
        }
        if ((pendingExportNotices & trouble) != 0) {
            pendingExportNotices &= ~trouble;
            toldExportTroubles |= trouble;
            troubleOnScreen = trouble;
            showSimpleDialog(
                troubleTitle(trouble),
                troubleText(trouble, takeFailedCause, unitRefusalReason, unitCopyRefusal),
                [this, next] {
                    troubleOnScreen = 0;
                    next();
                });
            return;
        }
    }
}

void MainWindow::messageDialogHidden()
{
    if (troubleOnScreen == 0 && keptNoticeOnScreen.isEmpty()) {
        return;
    }
    // OK runs its action right after the hide; a notice whose action has not
    // run by the next turn was taken off the dialog unread (another message
    // replaced it, or the settings panel closed it) and waits its turn again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!keptNoticeOnScreen.isEmpty()) {
                pendingKeptNotices.prepend(keptNoticeOnScreen);
                keptNoticeOnScreen.clear();
            }
            if (troubleOnScreen != 0) {
                pendingExportNotices |= troubleOnScreen;
                troubleOnScreen = 0;
            }
            showExportNotices();
        },
        Qt::QueuedConnection);
}

void MainWindow::noticesOutdatedBy(NoticeEvent event)
{
    int troubles = 0;
    switch (event) {
    case NoticeEvent::ChangesSent:
        troubles = EXPORT_TROUBLES;
        break;
    case NoticeEvent::RecordNoted:
        troubles = RecordNotNoted;
        break;
    case NoticeEvent::ImportFinished:
        // What was told of the unit's copy not taken is over.
        troubles = IMPORT_TROUBLES;
        break;
    case NoticeEvent::DatabaseReplaced:
        // The changes those notices spoke of are no longer in the database
        // in use (a file kept them, or the teacher replaced them), nor are
        // the names or stations that a lost link kept for the next login.
        troubles = EXPORT_TROUBLES | RecordNotNoted | KeepFailed | TakeFailed;
        if (!keptSetupText.isEmpty()) {
            qInfo() << "notices: the message of the kept room-setup edits is not shown: the "
                       "database they were stored in is no longer in use";
        }
        keptSetupTitle.clear();
        keptSetupText.clear();
        break;
    case NoticeEvent::UnitTakenOver:
        // Whether a change goes, or is kept in a file, is the next pairing's
        // to decide and to tell; it is not sent by itself meanwhile.
        troubles = EXPORT_TROUBLES;
        break;
    }
    withdrawNotices(troubles);
}

void MainWindow::withdrawNotices(int troubles)
{
    pendingExportNotices &= ~troubles;
    toldExportTroubles &= ~troubles;
    if ((troubleOnScreen & troubles) == 0) {
        return;
    }
    // No longer true: taken down unanswered, and not shown again. Whatever
    // else waits comes next.
    troubleOnScreen = 0;
    helpDialogForm->hide();
    QMetaObject::invokeMethod(
        this, [this] { showExportNotices(); }, Qt::QueuedConnection);
}

void MainWindow::databaseExportCompleted()
{
    unsentChanges.noteSent(tftpTransfer.image, tftpTransfer.changeCountAtCopy);
    exportRetryMs = EXPORT_RETRY_MS;
    // The unit has what the notices of the failed exports spoke of.
    noticesOutdatedBy(NoticeEvent::ChangesSent);
    if (unsentChanges.isUnsent()) {
        // Changes stored while the copy was on its way go with their own
        // caller's export.
        qDebug() << "exportDatabaseToTU: the unit has the copy; later changes follow";
    } else {
        qDebug() << "exportDatabaseToTU: the unit has every change";
    }
}
