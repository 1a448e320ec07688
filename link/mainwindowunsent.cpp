// Changes of the database that the Teacher Unit has not got yet: noted as
// they are stored, sent again by themselves, and told to the teacher.
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "database/tavikdatabaseinterface.h"

#include <QDebug>
#include <QTimer>

namespace {

constexpr char NOT_ON_UNIT_TITLE[] = "Not Yet on the Teacher Unit";

QString troubleText(MainWindow::ExportTrouble trouble, const QString& unitReason)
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
    }
    return QString();
}

} // namespace

void MainWindow::watchDatabaseChanges()
{
    db->setChangeObserver([this] { noteDatabaseChanged(); });
}

void MainWindow::noteDatabaseChanged()
{
    // What a teacher tries out in demo mode is never sent to the unit.
    if (demoMode) {
        return;
    }
    unsentChanges.noteChange();
}

void MainWindow::retryUnsentExport()
{
    if (!unsentChanges.isUnsent() || demoMode || !unitCopySettled ||
        tavikState.unitAddressValue() == 0 || importTimer != nullptr || firmwareTimer != nullptr ||
        tftpTransfer.exportPending) {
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

void MainWindow::showExportNotices()
{
    if (pendingExportNotices == 0) {
        return;
    }
    if (!unsentChanges.isUnsent()) {
        // Sent meanwhile: nothing to tell.
        pendingExportNotices = 0;
        return;
    }
    if (helpDialogForm->isVisible()) {
        // Another message is up (a factory reset's "Success!"): this one
        // follows once it has been read.
        QTimer::singleShot(PAIRING_TICK_MS, this, [this] { showExportNotices(); });
        return;
    }
    for (const ExportTrouble trouble :
         {DiskFull, CopyRefused, UnitSilent, UnitRefused, KeepFailed}) {
        if ((pendingExportNotices & trouble) != 0) {
            pendingExportNotices &= ~trouble;
            toldExportTroubles |= trouble;
            const QString text = troubleText(trouble, unitRefusalReason);
            showSimpleDialog(QString::fromLatin1(NOT_ON_UNIT_TITLE), text, [this] {
                // Any other cause waiting comes next.
                QMetaObject::invokeMethod(
                    this, [this] { showExportNotices(); }, Qt::QueuedConnection);
            });
            return;
        }
    }
}

void MainWindow::databaseExportCompleted()
{
    unsentChanges.noteSent(tftpTransfer.image, tftpTransfer.changeCountAtCopy);
    exportRetryMs = EXPORT_RETRY_MS;
    toldExportTroubles = 0;
    pendingExportNotices = 0;
    if (unsentChanges.isUnsent()) {
        // Changes stored while the copy was on its way go with the next one.
        qDebug() << "exportDatabaseToTU: the unit has the copy; later changes follow";
    } else {
        qDebug() << "exportDatabaseToTU: the unit has every change";
    }
}
