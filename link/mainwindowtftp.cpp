// File transfers with the Teacher Unit over its file service (UDP port 69):
// the database export and import and the firmware image. One buffer serves
// every transfer; `tftpTransfer` says which one holds it.
#include "console/mainwindow.h"
#include "database/databasereplacement.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "database/tavikdatabaseinterface.h"
#include "link/tftppacket.h"
#include "screens/loginsplashform.h"
#include "ui_loginsplashform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QStorageInfo>
#include <QUdpSocket>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Longer datagrams are cut; a full DATA packet is 516 bytes.
constexpr qint64 MAX_TFTP_DATAGRAM = 1600;
constexpr char DATABASE_FILE[] = "ondrel.db";
constexpr char EXPORT_FILE[] = "ondrel-export.db";
constexpr char DATABASE_TRANSFER_NAME[] = "backup.db";
constexpr char FIRMWARE_COMPLETE_TEXT[] =
    "The firmware update is complete. Reboot the Teacher Unit by toggling the power switch.";

// The low byte of the first character: all that travels of a transfer's name.
char requestNameByte(const QString& name)
{
    return name.isEmpty() ? '\0' : char(name.at(0).unicode() & 0xff);
}

QString endpointText(const QHostAddress& address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

// A database export begun while the unit's copy had been settled with, and
// the pairing has been lost and made anew since: the unit may hold another
// console's copy now, which has to be looked at before anything of this
// computer's goes over it.
bool exportOutlivedItsPairing(const MainWindow& window)
{
    const TftpTransfer& transfer = window.tftpTransfer;
    return transfer.kind == TftpTransfer::Kind::DatabaseExport && transfer.beganSettled &&
           !window.unitCopySettled;
}

// Runs the transfer timer until the packet waiting now is due to go again.
void armTransferTimer(MainWindow& window)
{
    TftpTransfer& transfer = window.tftpTransfer;
    const qint64 due = transfer.resendDueMs();
    transfer.timerDueMs = due;
    window.transferTimer.start(int(qMax<qint64>(0, due - window.pairingClock.now())));
}

// Sends a packet that waits for an answer; the transfer timer sends it again
// should the answer not come.
void sendAwaiting(MainWindow& window, const QByteArray& packet, const QHostAddress& to,
                  quint16 port)
{
    TftpTransfer& transfer = window.tftpTransfer;
    transfer.awaiting = packet;
    transfer.awaitingAddress = to;
    transfer.awaitingPort = port;
    transfer.resends = 0;
    transfer.awaitingRepeated = false;
    window.tftpSocket->writeDatagram(packet, to, port);
    transfer.awaitingSinceMs = window.pairingClock.now();
    transfer.awaitingFirstSentMs = transfer.awaitingSinceMs;
    // Not started anew for every block, which would cost each round trip a
    // timer of the event loop: the timer notes only when the packet went,
    // and one that fires early waits out the rest. It is started anew only
    // when it would fire late, as when the wait has shortened with the
    // answers measured or was longer for the tries of the packet before.
    if (!window.transferTimer.isActive() || transfer.timerDueMs > transfer.resendDueMs()) {
        armTransferTimer(window);
    }
}

// The answer to the packet that waited has come. Its time measures the link
// unless the packet went more than once: which copy was answered is not
// known then, and the wait stays as long as it has grown until a packet that
// went once is answered.
void answered(MainWindow& window)
{
    TftpTransfer& transfer = window.tftpTransfer;
    if (transfer.awaiting.isEmpty()) {
        return;
    }
    if (transfer.resends == 0 && !transfer.awaitingRepeated) {
        transfer.resendTimer.measured(window.pairingClock.since(transfer.awaitingSinceMs));
    }
    transfer.awaiting.clear();
}

// The transfer in the buffer is over, whichever way: nothing waits any more.
void endTransfer(MainWindow& window)
{
    TftpTransfer& transfer = window.tftpTransfer;
    if (transfer.kind == TftpTransfer::Kind::Firmware) {
        window.firmwareTransferEnded();
    }
    window.transferTimer.stop();
    transfer.kind = TftpTransfer::Kind::None;
    transfer.sendOffset = 0;
    transfer.awaiting.clear();
    transfer.resends = 0;
    transfer.awaitingRepeated = false;
}

// A new transfer takes the buffer: whatever ran in it is given up.
void beginTransfer(MainWindow& window, TftpTransfer::Kind kind)
{
    endTransfer(window);
    TftpTransfer& transfer = window.tftpTransfer;
    transfer.kind = kind;
    transfer.dallying = false;
    transfer.lastBlockTaken = 0;
    transfer.transferResends = 0;
    // The first packet waits as long as the answers of the last transfer
    // say, without the doubling of that transfer's last resends.
    transfer.resendTimer.clearBackOff();
}

// The unit acknowledged `block` of a write transfer: the next block goes out,
// or, when everything has gone, the transfer ends.
void acknowledged(MainWindow& window, quint16 block, const QHostAddress& unit, quint16 port)
{
    TftpTransfer& transfer = window.tftpTransfer;
    if (!transfer.isWriting() || block != transfer.lastBlockSent()) {
        // A repeated or stale acknowledgement: the block after it has gone
        // out already, or it belongs to no transfer now. Not answered with a
        // resend either: the transfer's own timer sends again what is lost.
        qDebug() << "TFTP: ignored ACK" << block;
        return;
    }
    answered(window);
    if (exportOutlivedItsPairing(window)) {
        qWarning() << "TFTP: the pairing was made anew during the export; it is given up, the "
                      "changes stay owed";
        window.tftpBuffer.clear();
        endTransfer(window);
        return;
    }
    auto* login = window.loginSplashForm->ui;
    const bool firmware = transfer.kind == TftpTransfer::Kind::Firmware;
    if (firmware && window.firmwareTimer != nullptr) {
        login->firmwareUpdateProgressBar->setValue(block);
    }
    if (transfer.sendOffset >= window.tftpBuffer.size()) {
        qDebug() << "TFTP: write transfer complete," << window.tftpBuffer.size() << "bytes,"
                 << transfer.transferResends << "packets sent again";
        const bool database = transfer.kind == TftpTransfer::Kind::DatabaseExport;
        window.tftpBuffer.clear();
        endTransfer(window);
        if (firmware && window.firmwareTimer != nullptr) {
            login->firmwareUpdateLabel->setText(QLatin1String(FIRMWARE_COMPLETE_TEXT));
            delete window.firmwareTimer;
            window.firmwareTimer = nullptr;
        }
        if (database) {
            window.databaseExportCompleted();
        }
        return;
    }
    // The block goes into the packet straight from the buffer: this runs for
    // every block of a transfer.
    const int offset = transfer.sendOffset;
    const int size = qMin(TftpPacket::BLOCK_SIZE, window.tftpBuffer.size() - offset);
    transfer.sendOffset += size;
    sendAwaiting(
        window,
        TftpPacket::makeData(quint16(block + 1), window.tftpBuffer.constData() + offset, size),
        unit, port);
    // The firmware watchdog starts again for every block the unit acknowledged.
    if (firmware && window.firmwareTimer != nullptr) {
        window.firmwareTimer->start(FIRMWARE_WATCHDOG_MS);
    }
}

// The unit answered with an ERROR packet: it will not go on with the
// transfer, so nothing more is sent. A database export has not reached it
// (its changes stay owed, and the teacher is told the unit's reason), an
// import is tried again by its retry timer, and a firmware update has failed.
void refused(MainWindow& window, const TftpPacket& packet)
{
    TftpTransfer& transfer = window.tftpTransfer;
    const QString reason = packet.errorReason();
    if (transfer.kind == TftpTransfer::Kind::None) {
        qDebug().noquote() << "TFTP: the unit reports error" << packet.block << reason
                           << "(no transfer runs)";
        return;
    }
    const TftpTransfer::Kind kind = transfer.kind;
    qWarning().noquote() << QStringLiteral("TFTP: the Teacher Unit refused the transfer (error "
                                           "%1: %2); it ends here")
                                .arg(packet.block)
                                .arg(reason);
    window.tftpBuffer.clear();
    endTransfer(window);
    switch (kind) {
    case TftpTransfer::Kind::DatabaseExport:
        window.unitRefusalReason = reason;
        window.reportExportTrouble(MainWindow::UnitRefused);
        break;
    case TftpTransfer::Kind::Firmware:
        // The login screen's watchdog tells the teacher, at once.
        if (window.firmwareTimer != nullptr) {
            window.firmwareTimer->start(0);
        }
        break;
    case TftpTransfer::Kind::Import:
    case TftpTransfer::Kind::None:
        break;
    }
}

// DATA of the unit's database image. `size` is the datagram's length.
void received(MainWindow& window, const TftpPacket& packet, int size, const QHostAddress& unit,
              quint16 port)
{
    TftpTransfer& transfer = window.tftpTransfer;
    if (transfer.kind != TftpTransfer::Kind::Import) {
        if (transfer.dallying && transfer.kind == TftpTransfer::Kind::None &&
            packet.block == transfer.dallyBlock) {
            // The unit did not get our last ACK of the import that ended.
            window.tftpSocket->writeDatagram(TftpPacket::makeAck(packet.block), unit, port);
            return;
        }
        // Only an import collects into the buffer; anything else would mix
        // the unit's bytes into what goes out.
        qDebug() << "TFTP: ignored DATA" << packet.block << "(no import running)";
        return;
    }
    if (transfer.lastBlockTaken != 0 && packet.block == transfer.lastBlockTaken) {
        // Our ACK was lost and the unit sent the block again: it is
        // acknowledged again, and not taken twice.
        qDebug() << "TFTP: DATA" << packet.block << "again; acknowledged again";
        window.tftpSocket->writeDatagram(TftpPacket::makeAck(packet.block), unit, port);
        transfer.awaitingRepeated = true;
        return;
    }
    if (packet.block != quint16(transfer.lastBlockTaken + 1)) {
        qDebug() << "TFTP: ignored DATA" << packet.block << "(waiting for block"
                 << quint16(transfer.lastBlockTaken + 1) << ")";
        return;
    }
    answered(window);
    if (size <= TftpPacket::FULL_DATA_SIZE) {
        window.tftpBuffer.append(packet.payload);
        transfer.lastBlockTaken = packet.block;
        if (size == TftpPacket::FULL_DATA_SIZE) {
            sendAwaiting(window, TftpPacket::makeAck(packet.block), unit, port);
            return;
        }
        window.tftpSocket->writeDatagram(TftpPacket::makeAck(packet.block), unit, port);
    } else {
        qWarning() << "importDatabaseFromTU: DATA" << packet.block << "of" << size
                   << "bytes is longer than a block; the image ends here";
    }

    // The last block: the image is complete, good or bad.
    endTransfer(window);
    transfer.dallying = true;
    transfer.dallyBlock = packet.block;
    QByteArray file;
    const DatabaseImageCheck check = checkDatabaseImage(window.tftpBuffer, &file);
    const ImageStamp stamp = ImageStamp::of(window.tftpBuffer);
    const int imageSize = window.tftpBuffer.size();
    window.tftpBuffer.clear();
    if (check != DatabaseImageCheck::Ok) {
        qWarning().noquote().nospace()
            << "importDatabaseFromTU: the unit's database image was refused ("
            << databaseImageCheckText(check) << ", " << imageSize
            << " bytes received); the import is repeated";
        return;
    }
    qDebug() << "importDatabaseFromTU: good image of" << file.size() << "database bytes,"
             << transfer.transferResends << "packets sent again";
    window.settleUnitDatabase(stamp, file);
}

// The login screen offers the teachers of the database in use.
void showTeachers(MainWindow& window)
{
    window.loginSplashForm->refreshTeachers();
    // The program moves the page: keys typed for the page before press
    // nothing on it.
    window.loginSplashForm->showPageByProgram(window.loginSplashForm->ui->teacherPage);
    window.loginSplashForm->showEvent(nullptr);
}

// The login screen goes on after an import, whichever database it left.
void finishImport(MainWindow& window)
{
    delete window.importTimer;
    window.importTimer = nullptr;
    window.noticesOutdatedBy(MainWindow::NoticeEvent::ImportFinished);
    // Not while the unit names another controller: that one may change
    // the unit's copy before this computer sends anything.
    window.unitCopySettled = !window.unitNamesOtherController;
    showTeachers(window);
}

// This computer's database as a file of the data directory that the About
// page's restore accepts, named by the date and time; empty when it could not
// be written whole.
QString keepUnsentDatabase(MainWindow& window)
{
    const QString path =
        TavikDatabase::datedFilePath(TavikDatabase::getDBPath(QStringLiteral("ondrel-unsent-")));
    QString reason = QStringLiteral("the copy failed");
    if (window.db->backupDatabaseToFile(path) && probeBackupFile(path, &reason)) {
        return path;
    }
    qWarning().noquote() << "importDatabaseFromTU: this computer's database could not be kept as"
                         << path << "(" << reason << ")";
    TavikDatabase::removeDatabaseFile(path);
    return QString();
}

// Room left on the disk of the data directory is less than the database
// needs again: the likeliest reason why a copy of it could not be written.
bool diskLooksFull()
{
    const QString path = TavikDatabase::getDBPath(QLatin1String(DATABASE_FILE));
    const qint64 needed = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size() +
                          TftpPacket::BLOCK_SIZE * 128;
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() && storage.bytesAvailable() < needed;
}

} // namespace

DatabaseSendRule MainWindow::databaseSendRule() const
{
    DatabaseSendRule rule;
    rule.demoMode = demoMode;
    rule.unitPaired = tavikState.unitAddressValue() != 0;
    rule.unitServesThisComputer = !unitNamesOtherController;
    rule.unitCopySettled = unitCopySettled;
    rule.importRunning = importTimer != nullptr || tftpTransfer.kind == TftpTransfer::Kind::Import;
    // A firmware transfer that never reached a unit (none was paired) holds
    // nothing up once its watchdog has reported it.
    rule.firmwareRunning =
        firmwareTimer != nullptr ||
        (tftpTransfer.kind == TftpTransfer::Kind::Firmware && !tftpTransfer.awaiting.isEmpty());
    rule.firmwareSettling = DatabaseSendRule::settling(pairingClock.now(), firmwareEndedMs);
    return rule;
}

void MainWindow::firmwareTransferEnded()
{
    // Complete or not, the unit may still be taking in the end of the image.
    firmwareEndedMs = pairingClock.now();
}

bool MainWindow::exportDatabaseToTU()
{
    if (demoMode) {
        return true;
    }
    lastExportAttemptMs = pairingClock.now();
    changeCountAtLastExport = unsentChanges.changeCount();
    const QString path = TavikDatabase::getDBPath(QLatin1String(EXPORT_FILE));
    // The unit stores what it is sent in place of the lab's database, and the
    // next console to pair takes it from there: only a copy that was written
    // whole and that a restore would accept may go. Anything less stays here,
    // and the unit keeps the copy it has until an export succeeds. The copy is
    // made anew each time beside the last one and takes its place once whole,
    // so that whatever befell the last one (a disk that filled up, damage)
    // cannot stand in the way of this one.
    if (!db->backupDatabaseToFile(path)) {
        qWarning().noquote() << QStringLiteral("exportDatabaseToTU: the copy %1 could not be "
                                               "written whole; nothing is sent, the unit keeps "
                                               "its copy")
                                    .arg(path);
        reportExportTrouble(diskLooksFull() ? DiskFull : CopyRefused);
        return false;
    }
    QString reason;
    if (!probeBackupFile(path, &reason)) {
        qWarning().noquote() << QStringLiteral("exportDatabaseToTU: the copy %1 is refused (%2); "
                                               "nothing is sent, the unit keeps its copy")
                                    .arg(path, reason);
        reportExportTrouble(diskLooksFull() ? DiskFull : CopyRefused);
        return false;
    }
    if (!exportFileToTU(QLatin1String(DATABASE_TRANSFER_NAME), path, true)) {
        reportExportTrouble(CopyRefused);
        return false;
    }
    return true;
}

bool MainWindow::exportFileToTU(QString name, QString path, bool withHeader)
{
    if (withHeader) {
        // The one place a database image goes to the unit: the rule decides.
        const DatabaseSendRule::Hold hold = databaseSendRule().hold();
        if (hold != DatabaseSendRule::Hold::None) {
            // Nothing is lost by waiting: the changes stay in the record,
            // and the retry sends them once the rule allows. The transfer
            // that holds the buffer now (an import, the firmware) goes on.
            qDebug() << "exportFileToTU: the database waits:" << DatabaseSendRule::holdText(hold);
            emit databaseExported();
            return true;
        }
    } else if (firmwareTimer != nullptr) {
        qDebug() << "exportFileToTU: a firmware update is already running";
        return true;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote().nospace()
            << "Attempting to export file to TU failed: file not found: " << path;
        return false;
    }
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qWarning().noquote() << "Attempting to export file to TU failed: cannot read" << path << ":"
                             << file.errorString();
        return false;
    }

    if (withHeader) {
        content = makeDatabaseImage(content);
        qDebug() << "prepend len" << databaseImageLength(content);
        qDebug() << "crc" << databaseImageStoredCrc(content);
    }

    // The firmware takes the buffer from an unfinished database export; its
    // changes stay unsent and go again once the update has ended and the
    // unit has had its time to store it.
    if (!withHeader && tftpTransfer.kind == TftpTransfer::Kind::DatabaseExport) {
        qDebug() << "exportFileToTU: the firmware update takes the place of the database export";
    }

    beginTransfer(*this,
                  withHeader ? TftpTransfer::Kind::DatabaseExport : TftpTransfer::Kind::Firmware);
    tftpBuffer = content;
    if (withHeader) {
        tftpTransfer.image = ImageStamp::of(tftpBuffer);
        tftpTransfer.changeCountAtCopy = unsentChanges.changeCount();
        tftpTransfer.beganSettled = unitCopySettled;
        unsentChanges.noteSending(tftpTransfer.image);
        // The copy holds every change so far and the transfer has it.
        emit databaseExported();
    }
    if (tavikState.unitAddressValue() != 0) {
        sendAwaiting(*this, TftpPacket::makeWriteRequest(requestNameByte(name)),
                     pairedWithQHostAddress(), TftpPacket::PORT);
    }

    if (!withHeader) {
        loginSplashForm->ui->firmwareUpdateProgressBar->setMaximum(
            quint16(tftpBuffer.size() / TftpPacket::BLOCK_SIZE));
    }
    return true;
}

void MainWindow::importDatabaseFromTU()
{
    qDebug() << "importDatabaseFromTU";
    const DatabaseSendRule rule = databaseSendRule();
    if (rule.firmwareRunning || rule.firmwareSettling) {
        // The unit's file service belongs to the firmware, or the unit may
        // still be storing it; the retry timer asks again.
        qDebug() << "importDatabaseFromTU: a firmware update is running or has just ended; the "
                    "import waits";
        return;
    }
    if (tftpTransfer.kind == TftpTransfer::Kind::Import &&
        tftpTransfer.lastBlockTaken != tftpTransfer.blockAtLastRetry) {
        // Blocks have come since the last try: the import is moving, more
        // slowly than the retry timer on a link that loses packets. Only one
        // that has stalled starts again.
        tftpTransfer.blockAtLastRetry = tftpTransfer.lastBlockTaken;
        qDebug() << "importDatabaseFromTU: the import is still running, at block"
                 << tftpTransfer.lastBlockTaken;
        return;
    }
    beginTransfer(*this, TftpTransfer::Kind::Import);
    tftpBuffer.clear();
    tftpTransfer.blockAtLastRetry = 0;
    if (tavikState.unitAddressValue() != 0) {
        sendAwaiting(*this, TftpPacket::makeReadRequest(), pairedWithQHostAddress(),
                     TftpPacket::PORT);
    }
}

void MainWindow::settleUnitDatabase(ImageStamp unitImage, const QByteArray& file)
{
    const bool unsent = unsentChanges.isUnsent();
    if (unsent && unsentChanges.isOwnImage(unitImage)) {
        // Nobody else has changed the unit's copy since this computer last
        // gave or took it, or began to send it: this database is the newer
        // one.
        qInfo() << "importDatabaseFromTU: the unit's copy is one this computer made, and this "
                   "computer has changes the unit lacks; this database is kept and sent to the "
                   "unit";
        finishImport(*this);
        exportDatabaseToTU();
        return;
    }

    // Only a database that a restore would take replaces this one; it is
    // checked before anything else is done with it.
    const QString databasePath = TavikDatabase::getDBPath(QLatin1String(DATABASE_FILE));
    DatabaseReplacement replacement(databasePath);
    if (!replacement.stage(file)) {
        if (replacement.state() == DatabaseReplacement::State::Refused &&
            replacement.check().refusal != BackupCheck::Refusal::Unreadable) {
            refuseUnitCopy(replacement.check());
        } else {
            takeFailed(replacement.reason());
        }
        return;
    }

    // Another console exported meanwhile, or the record lost track of what
    // the unit holds. The lab's copy is the unit's, but what this computer
    // saved must not be lost: it is kept as a file first.
    const bool knownToBeAnother = unsentChanges.knowsImages();
    const auto proceed = [this](const char* step) {
        return !fileStepProceed || fileStepProceed(step);
    };
    QString kept;
    if (unsent) {
        if (!proceed("keep")) {
            return;
        }
        kept = keepUnsentDatabase(*this);
        if (kept.isEmpty()) {
            // Nothing is taken: the import is tried again by its timer, and
            // this database stays until it can be kept.
            qWarning() << "importDatabaseFromTU: the unit's copy is not taken while this "
                          "computer's unsent changes cannot be kept";
            replacement.discard();
            reportExportTrouble(KeepFailed);
            return;
        }
        qWarning().noquote() << "importDatabaseFromTU:"
                             << (knownToBeAnother ? "the unit's copy has changes of another "
                                                    "computer;"
                                                  : "what the unit's copy holds is not known "
                                                    "here;")
                             << "this computer's unsent changes are kept in" << kept;
        // Noted before the move: a stop between the move and the record's
        // last word leaves a record that names the kept file, never one that
        // takes the unit's copy for this computer's changes.
        if (!proceed("note")) {
            return;
        }
        unsentChanges.noteImporting(FileIdentity::of(kept),
                                    FileIdentity::of(replacement.candidatePath()), unitImage,
                                    knownToBeAnother);
        if (!unsentChanges.isStored()) {
            qWarning() << "importDatabaseFromTU: the unit's copy is not taken while the record "
                          "cannot say where this computer's unsent changes are kept";
            unsentChanges.noteImportGivenUp();
            replacement.discard();
            TavikDatabase::removeDatabaseFile(kept);
            reportExportTrouble(KeepFailed);
            return;
        }
    }

    if (!proceed("move")) {
        return;
    }
    db->closeDatabase();
    const bool replaced = replacement.commit();
    if (!proceed("open")) {
        return;
    }
    if (!db->initializeDatabase()) {
        qWarning() << "importDatabaseFromTU: the database cannot be opened; quitting";
        delete importTimer;
        importTimer = nullptr;
        QCoreApplication::exit(EXIT_FAILURE);
        return;
    }
    if (!replaced) {
        // This database is still the one in use, whole; the unit's copy has
        // not been taken, so nothing goes over it. A kept file is not
        // needed, and one for each try would fill the disk.
        if (!kept.isEmpty()) {
            unsentChanges.noteImportGivenUp();
            TavikDatabase::removeDatabaseFile(kept);
        }
        takeFailed(replacement.reason());
        return;
    }
    if (db->lastOpening().madeAnew) {
        // The unit's copy could not be opened here after all: a new database
        // is in use, which the opening has named in the record already.
        qWarning() << "importDatabaseFromTU: the unit's database cannot be opened here; a new one "
                      "is in use";
        unsentChanges.noteMadeAnew(unsentChanges.file());
    } else {
        if (!proceed("record")) {
            return;
        }
        unsentChanges.noteTaken(unitImage);
    }
    noticesOutdatedBy(NoticeEvent::DatabaseReplaced);
    finishImport(*this);
    if (!kept.isEmpty()) {
        tellKeptChanges(importKeptLead(knownToBeAnother), kept);
    }
}

void MainWindow::takeFailed(const QString& reason)
{
    takeFailedCause =
        reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))) || diskLooksFull()
            ? QStringLiteral("the disk is full")
            : QStringLiteral("its file could not be written");
    qWarning().noquote() << "importDatabaseFromTU: the unit's copy could not be put in place ("
                         << reason << "); the import is tried again";
    reportExportTrouble(TakeFailed);
}

void MainWindow::refuseUnitCopy(const BackupCheck& check)
{
    qWarning().noquote() << "importDatabaseFromTU: the unit's copy cannot be used here ("
                         << check.reason
                         << "); this computer's database stays in use, nothing is sent over the "
                            "unit's copy, and it is looked at again at the next pairing";
    // Not every 5 s: the same copy would be refused again. The next pairing
    // looks again, and until then nothing goes over the unit's copy.
    delete importTimer;
    importTimer = nullptr;
    importWaitsForPairing = true;
    // Looked at and found unusable: nothing goes over it.
    unitCopySettled = false;
    // Told once: until an import is finished, the same trouble is not
    // told again.
    unitCopyRefusal = check.refusal;
    reportExportTrouble(UnitCopyUnusable);
    if (!unitNamesOtherController) {
        // The unit serves this computer: the lesson goes on with this
        // computer's database, whose changes stay here (the record keeps
        // them; nothing goes over the unit's copy while it is not settled).
        showTeachers(*this);
    }
}

void MainWindow::handleTFTP()
{
    while (tftpSocket->hasPendingDatagrams()) {
        // Not zero-filled: whatever the read does not fill is cut off below.
        QByteArray datagram(int(MAX_TFTP_DATAGRAM), Qt::Uninitialized);
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size =
            tftpSocket->readDatagram(datagram.data(), MAX_TFTP_DATAGRAM, &sender, &senderPort);
        if (size < 0) {
            qWarning().noquote() << "TFTP datagram could not be read:" << tftpSocket->errorString();
            break;
        }
        datagram.truncate(int(size));

        // Only the paired unit's file service is listened to.
        bool isIPv4 = false;
        const quint32 senderValue = sender.toIPv4Address(&isIPv4);
        if (tavikState.unitAddressValue() == 0 || !isIPv4 ||
            senderValue != tavikState.unitAddressValue() || senderPort != TftpPacket::PORT) {
            qDebug().noquote() << "TFTP: ignored a datagram from"
                               << endpointText(sender, senderPort);
            continue;
        }

        const TftpPacket packet = TftpPacket::parse(datagram);
        if (packet.opcode == TftpPacket::Ack && packet.valid) {
            acknowledged(*this, packet.block, sender, senderPort);
        } else if (packet.opcode == TftpPacket::Data && packet.valid) {
            received(*this, packet, datagram.size(), sender, senderPort);
        } else if (packet.opcode == TftpPacket::Error && packet.valid) {
            refused(*this, packet);
        } else {
            qDebug() << "TFTP: ignored a datagram of" << datagram.size() << "bytes, opcode"
                     << packet.opcode;
        }
    }
}

void MainWindow::transferTimerExpired()
{
    TftpTransfer& transfer = tftpTransfer;
    if (transfer.kind == TftpTransfer::Kind::None || transfer.awaiting.isEmpty()) {
        return;
    }
    const qint64 now = pairingClock.now();
    if (now < transfer.resendDueMs()) {
        // The answer came and another packet went since the timer started.
        armTransferTimer(*this);
        return;
    }
    bool isIPv4 = false;
    const bool stillPaired =
        tavikState.unitAddressValue() != 0 &&
        transfer.awaitingAddress.toIPv4Address(&isIPv4) == tavikState.unitAddressValue() &&
        isIPv4 && !exportOutlivedItsPairing(*this);
    if (stillPaired && !transfer.givenUpBy(now)) {
        ++transfer.resends;
        ++transfer.transferResends;
        transfer.resendTimer.backOff();
        qDebug() << "TFTP: no answer; packet sent again, try" << transfer.resends + 1 << "after"
                 << pairingClock.since(transfer.awaitingSinceMs) << "ms";
        tftpSocket->writeDatagram(transfer.awaiting, transfer.awaitingAddress,
                                  transfer.awaitingPort);
        transfer.awaitingSinceMs = now;
        armTransferTimer(*this);
        // While the packet is being sent again the update is not over; its
        // watchdog reports it once the tries have run out.
        if (transfer.kind == TftpTransfer::Kind::Firmware && firmwareTimer != nullptr) {
            firmwareTimer->start(FIRMWARE_WATCHDOG_MS);
        }
        return;
    }

    const TftpTransfer::Kind kind = transfer.kind;
    if (stillPaired) {
        qWarning() << "TFTP: the Teacher Unit did not answer" << transfer.resends + 1 << "tries in"
                   << pairingClock.since(transfer.awaitingFirstSentMs)
                   << "ms; the transfer is given up";
    } else {
        // Nothing goes to a unit that is no longer paired, nor over a new
        // pairing to one whose copy has not been looked at.
        qWarning() << "TFTP: the Teacher Unit is no longer the one paired when the transfer "
                      "began; the transfer is given up";
    }
    tftpBuffer.clear();
    endTransfer(*this);
    if (kind == TftpTransfer::Kind::DatabaseExport) {
        reportExportTrouble(UnitSilent);
    }
    // A given-up import starts again at the next tick of its retry timer, and
    // the firmware watchdog reports a given-up update.
}

void MainWindow::abandonDatabaseExport()
{
    if (tftpTransfer.kind != TftpTransfer::Kind::DatabaseExport) {
        return;
    }
    tftpBuffer.clear();
    endTransfer(*this);
}
