// Changes of the database that the Teacher Unit has not got yet: noted as
// they are stored, sent again by themselves, and told to the teacher; and
// what keeps anything but this teacher's own work from going out with them
// (a database made anew, demo mode, a unit that serves another computer).
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "database/tavikdatabaseinterface.h"
#include "link/fileidentity.h"
#include "link/replacedatabasefile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdlib>

namespace {

constexpr char NOT_ON_UNIT_TITLE[] = "Not Yet on the Teacher Unit";
constexpr char KEPT_TITLE[] = "Changes Kept in a File";
constexpr char DATABASE_FILE[] = "ondrel.db";
// The database as it was when demo mode began with changes the unit lacks;
// while it exists, demo mode has not been left.
constexpr char DEMO_KEPT_FILE[] = "ondrel-before-demo.db";
// Where that copy is written before it takes its name, so that a copy cut
// short is never taken for it.
constexpr char PARTIAL_SUFFIX[] = ".part";

QString databasePath()
{
    return TavikDatabase::getDBPath(QLatin1String(DATABASE_FILE));
}

QString demoKeptPath()
{
    return TavikDatabase::getDBPath(QLatin1String(DEMO_KEPT_FILE));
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

// `takeFailedCause`: why the unit's copy could not be put in place;
// `unitReason`: the reason the unit gave for refusing the copy.
QString troubleText(MainWindow::ExportTrouble trouble, const QString& takeFailedCause,
                    const QString& unitReason)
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
        return QStringLiteral("Another computer changed the Teacher Unit's copy. Yours could "
                              "not be kept in a file first (is the disk full?), so it is not "
                              "taken yet.");
    case MainWindow::TakeFailed:
        return QStringLiteral("Another computer changed the Teacher Unit's copy, but it could "
                              "not be taken here: %1. Yours stays in use, is not sent, and it "
                              "is tried again.")
            .arg(takeFailedCause);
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
}

MainWindow::DemoLeftover MainWindow::putBackDatabaseKeptForDemo()
{
    const QString kept = demoKeptPath();
    if (!QFileInfo::exists(kept)) {
        return DemoLeftover::None;
    }
    qWarning().noquote() << "start-up: the program ended in demo mode; the database kept when "
                            "demo mode began goes back in place:"
                         << kept;
    QString error;
    if (!moveDatabaseFileOver(kept, databasePath(), &error)) {
        // The database holds what demo mode changed: it must never go to the
        // unit as this computer's work.
        qWarning().noquote() << "start-up: the database kept before demo mode could not be put "
                                "back:"
                             << error;
        return DemoLeftover::Stuck;
    }
    return DemoLeftover::PutBack;
}

void MainWindow::loadUnsentChanges(DemoLeftover leftover)
{
    const QString path = databasePath();
    const FileIdentity file = FileIdentity::of(path);
    const TavikDatabaseInterface::Opening opening = db->lastOpening();
    if (opening.madeAnew) {
        // A new database owes the unit nothing and has had nothing from it:
        // the next pairing takes the unit's copy.
        unsentChanges.load();
        if (unsentChanges.isUnsent()) {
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
    if (leftover == DemoLeftover::PutBack) {
        // This program put the file there itself: the record speaks for it.
        unsentChanges.load();
        unsentChanges.noteReplaced(file);
    } else {
        unsentChanges.load(file);
    }
    if (leftover == DemoLeftover::Stuck) {
        unsentChanges.noteNothingKnown();
    }
}

void MainWindow::databaseReopened()
{
    // Every later opening follows a file that this program put in place (an
    // import, a restore, a factory reset, the database of before demo mode)
    // or the same file again.
    unsentChanges.noteReplaced(FileIdentity::of(databasePath()));
}

void MainWindow::keepDatabaseForDemo()
{
    if (!unsentChanges.isUnsent() || QFileInfo::exists(demoKeptPath())) {
        // Nothing that the unit lacks: what demo mode changes here is
        // replaced by the unit's copy at the next pairing.
        return;
    }
    const QString kept = demoKeptPath();
    const QString partial = kept + QLatin1String(PARTIAL_SUFFIX);
    TavikDatabase::removeDatabaseFile(partial);
    QString reason = QStringLiteral("the copy failed");
    if (db->backupDatabaseToFile(partial) && probeBackupFile(partial, &reason) &&
        moveDatabaseFileOver(partial, kept, &reason)) {
        // The copy is whole in its file; what its engine left beside it is
        // not part of it.
        TavikDatabase::removeDatabaseFile(partial);
        qInfo().noquote() << "demo mode: the database with changes not yet on the Teacher Unit "
                             "is kept until demo mode ends:"
                          << kept;
        return;
    }
    TavikDatabase::removeDatabaseFile(partial);
    // Demo mode goes on over the database itself; the unit never gets it
    // unseen: at the next pairing it is kept in a file, and the unit's copy
    // taken.
    qWarning().noquote() << "demo mode: the database could not be kept before demo mode (" +
                                reason + "); it is not sent to the Teacher Unit as it is";
    unsentChanges.noteNothingKnown();
}

void MainWindow::putBackDatabaseAfterDemo()
{
    const QString kept = demoKeptPath();
    if (!QFileInfo::exists(kept)) {
        return;
    }
    db->closeDatabase();
    QString error;
    if (moveDatabaseFileOver(kept, databasePath(), &error)) {
        qInfo() << "demo mode: ended; the database of before demo mode is back";
    } else {
        qWarning().noquote() << "demo mode: the database of before demo mode could not be put "
                                "back ("
                             << error << "); it stays in" << kept;
        unsentChanges.noteNothingKnown();
    }
    if (!db->initializeDatabase()) {
        qWarning() << "demo mode: the database cannot be opened; quitting";
        QCoreApplication::exit(EXIT_FAILURE);
        return;
    }
    emit teacherRefresh();
}

void MainWindow::keepDemoDatabaseAfterReset()
{
    // The reset's database is demo mode's: it holds nothing for the unit.
    // The reset's opening has named the new file in the record already.
    unsentChanges.noteMadeAnew(unsentChanges.file());
    const QString kept = demoKeptPath();
    if (!QFileInfo::exists(kept)) {
        return;
    }
    const QString path =
        TavikDatabase::datedFilePath(TavikDatabase::getDBPath(QStringLiteral("ondrel-unsent-")));
    QString error;
    QString where = path;
    if (!moveDatabaseFileOver(kept, path, &error)) {
        // It goes back in place at the next start; until then the reset's
        // database is never sent unseen.
        qWarning().noquote() << "factory reset: the database of before demo mode could not be "
                                "renamed:"
                             << error;
        where = kept;
        unsentChanges.noteNothingKnown();
    }
    qWarning().noquote() << "factory reset: demo mode ended; the changes of before it that the "
                            "Teacher Unit has not got are kept in"
                         << where;
    tellKeptChanges(QStringLiteral("The factory reset ended Demo Mode. Your unsent changes are "
                                   "kept in"),
                    where);
}

void MainWindow::unitNamesController(bool thisComputer, bool another)
{
    if (thisComputer) {
        unitNamesOtherController = false;
        return;
    }
    unitNamesOtherController = true;
    if (!another) {
        return;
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
    if (!unsentChanges.isUnsent() || demoMode || !unitCopySettled ||
        tavikState.unitAddressValue() == 0 || unitNamesOtherController || importTimer != nullptr ||
        firmwareTimer != nullptr || tftpTransfer.exportPending) {
        return;
    }
    // Only what an export already tried to send goes again: a change stored
    // since waits for the export of whoever made it (the settings panel sends
    // its changes when it is left, not while the teacher is still at them).
    if (unsentChanges.changeCount() != changeCountAtLastExport) {
        return;
    }
    // One transfer at a time; an export that never began (no unit was
    // paired when it was made) is replaced by a fresh one.
    const bool unbegunExport =
        tftpTransfer.kind == TftpTransfer::Kind::DatabaseExport && tftpTransfer.awaiting.isEmpty();
    if (tftpTransfer.kind != TftpTransfer::Kind::None && !unbegunExport) {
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
    exportRetryMs = qMin(exportRetryMs * 2, EXPORT_RETRY_MAX_MS);
    if (!unsentChanges.isUnsent() || (toldExportTroubles & trouble) != 0 ||
        (pendingExportNotices & trouble) != 0) {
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
    toldExportTroubles |= pendingExportNotices;
    pendingExportNotices = 0;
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
        // Sent meanwhile: nothing to tell of the export. A file kept is
        // still told.
        pendingExportNotices = 0;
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
    for (const ExportTrouble trouble :
         {DiskFull, CopyRefused, UnitSilent, UnitRefused, KeepFailed, TakeFailed}) {
        if ((pendingExportNotices & trouble) != 0) {
            pendingExportNotices &= ~trouble;
            toldExportTroubles |= trouble;
            troubleOnScreen = trouble;
            showSimpleDialog(QString::fromLatin1(NOT_ON_UNIT_TITLE),
                             troubleText(trouble, takeFailedCause, unitRefusalReason),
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

void MainWindow::databaseExportCompleted()
{
    unsentChanges.noteSent(tftpTransfer.image, tftpTransfer.changeCountAtCopy);
    exportRetryMs = EXPORT_RETRY_MS;
    toldExportTroubles = 0;
    pendingExportNotices = 0;
    if (unsentChanges.isUnsent()) {
        // Changes stored while the copy was on its way go with their own
        // caller's export.
        qDebug() << "exportDatabaseToTU: the unit has the copy; later changes follow";
    } else {
        qDebug() << "exportDatabaseToTU: the unit has every change";
    }
}
