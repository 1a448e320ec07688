// File transfers with the Teacher Unit over its file service (UDP port 69):
// the database export and import and the firmware image. One buffer serves
// every transfer; `tftpTransfer` says which one holds it.
#include "console/mainwindow.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "database/tavikdatabaseinterface.h"
#include "link/replacedatabasefile.h"
#include "link/tftppacket.h"
#include "screens/loginsplashform.h"
#include "ui_loginsplashform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QProgressBar>
#include <QUdpSocket>
#include <cstdlib>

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

// A database export while the firmware image holds the buffer: it follows the
// update once that has ended, whichever way (the completion here or the login
// screen's watchdog deletes the timer). A unit may still be taking in the end
// of the image then (one of whole blocks ends by the unit's own timeout), so
// it is given the watchdog's time first. The copy is made when it goes out.
void deferDatabaseExport(MainWindow& window)
{
    if (window.tftpTransfer.exportPending) {
        return;
    }
    qDebug() << "exportDatabaseToTU: a firmware update is running; the export follows it";
    window.tftpTransfer.exportPending = true;
    MainWindow* w = &window;
    QObject::connect(window.firmwareTimer, &QObject::destroyed, w, [w] {
        QTimer::singleShot(FIRMWARE_WATCHDOG_MS, w, [w] {
            if (w->tftpTransfer.exportPending) {
                w->tftpTransfer.exportPending = false;
                w->exportDatabaseToTU();
            }
        });
    });
}

// The unit acknowledged `block` of a write transfer: the next block goes out,
// or, when everything has gone, the transfer ends.
void acknowledged(MainWindow& window, quint16 block, const QHostAddress& unit, quint16 port)
{
    TftpTransfer& transfer = window.tftpTransfer;
    if (!transfer.isWriting() || block != transfer.lastBlockSent()) {
        // A repeated or stale acknowledgement: the block after it has gone
        // out already, or it belongs to no transfer now.
        qDebug() << "TFTP: ignored ACK" << block;
        return;
    }
    auto* login = window.loginSplashForm->ui;
    const bool firmware = transfer.kind == TftpTransfer::Kind::Firmware;
    if (firmware && window.firmwareTimer != nullptr) {
        login->firmwareUpdateProgressBar->setValue(block);
    }
    if (transfer.sendOffset >= window.tftpBuffer.size()) {
        qDebug() << "TFTP: write transfer complete," << window.tftpBuffer.size() << "bytes";
        window.tftpBuffer.clear();
        transfer.kind = TftpTransfer::Kind::None;
        transfer.sendOffset = 0;
        if (firmware && window.firmwareTimer != nullptr) {
            login->firmwareUpdateLabel->setText(QLatin1String(FIRMWARE_COMPLETE_TEXT));
            delete window.firmwareTimer;
            window.firmwareTimer = nullptr;
        }
        return;
    }
    // The block goes into the packet straight from the buffer: this runs for
    // every block of a transfer.
    const int offset = transfer.sendOffset;
    const int size = qMin(TftpPacket::BLOCK_SIZE, window.tftpBuffer.size() - offset);
    transfer.sendOffset += size;
    window.tftpSocket->writeDatagram(
        TftpPacket::makeData(quint16(block + 1), window.tftpBuffer.constData() + offset, size),
        unit, port);
    // The firmware watchdog starts again for every block the unit acknowledged.
    if (firmware && window.firmwareTimer != nullptr) {
        window.firmwareTimer->start(FIRMWARE_WATCHDOG_MS);
    }
}

// A checked image has arrived: its database file replaces the local one.
void installImportedDatabase(MainWindow& window, const QByteArray& file)
{
    window.db->closeDatabase();
    QString error;
    const QString path = TavikDatabase::getDBPath(QLatin1String(DATABASE_FILE));
    if (!replaceDatabaseFile(path, file, &error)) {
        qWarning().noquote()
            << "importDatabaseFromTU: the database file was not replaced; the old one stays:"
            << error;
    }
    if (!window.db->initializeDatabase()) {
        qWarning() << "importDatabaseFromTU: the database cannot be opened; quitting";
        delete window.importTimer;
        window.importTimer = nullptr;
        QCoreApplication::exit(EXIT_FAILURE);
        return;
    }
    window.loginSplashForm->refreshTeachers();
    delete window.importTimer;
    window.importTimer = nullptr;
    window.loginSplashForm->ui->stackedWidget->setCurrentWidget(
        window.loginSplashForm->ui->teacherPage);
    window.loginSplashForm->showEvent(nullptr);
}

// DATA of the unit's database image. `size` is the datagram's length.
void received(MainWindow& window, const TftpPacket& packet, int size, const QHostAddress& unit,
              quint16 port)
{
    if (window.tftpTransfer.kind != TftpTransfer::Kind::Import) {
        // Only an import collects into the buffer; anything else would mix
        // the unit's bytes into what goes out.
        qDebug() << "TFTP: ignored DATA" << packet.block << "(no import running)";
        return;
    }
    if (size <= TftpPacket::FULL_DATA_SIZE) {
        window.tftpBuffer.append(packet.payload);
        window.tftpSocket->writeDatagram(TftpPacket::makeAck(packet.block), unit, port);
        if (size == TftpPacket::FULL_DATA_SIZE) {
            return;
        }
    } else {
        qWarning() << "importDatabaseFromTU: DATA" << packet.block << "of" << size
                   << "bytes is longer than a block; the image ends here";
    }

    // The last block: the image is complete, good or bad.
    window.tftpTransfer.kind = TftpTransfer::Kind::None;
    QByteArray file;
    const DatabaseImageCheck check = checkDatabaseImage(window.tftpBuffer, &file);
    const int imageSize = window.tftpBuffer.size();
    window.tftpBuffer.clear();
    if (check != DatabaseImageCheck::Ok) {
        qWarning().noquote().nospace()
            << "importDatabaseFromTU: the unit's database image was refused ("
            << databaseImageCheckText(check) << ", " << imageSize
            << " bytes received); the import is repeated";
        return;
    }
    qDebug() << "importDatabaseFromTU: good image of" << file.size() << "database bytes";
    installImportedDatabase(window, file);
}

} // namespace

bool MainWindow::exportDatabaseToTU()
{
    if (demoMode) {
        return true;
    }
    emit databaseExported();
    if (firmwareTimer != nullptr) {
        deferDatabaseExport(*this);
        return true;
    }
    tftpTransfer.exportPending = false;
    const QString path = TavikDatabase::getDBPath(QLatin1String(EXPORT_FILE));
    // The unit stores what it is sent in place of the lab's database, and the
    // next console to pair takes it from there: only a copy that was written
    // whole and that a restore would accept may go. Anything less stays here,
    // and the unit keeps the copy it has until an export succeeds. The copy is
    // made anew each time, so that whatever befell the last one (a disk that
    // filled up, damage) cannot stand in the way of this one.
    if (!TavikDatabase::removeDatabaseFile(path) || !db->backupDatabaseToFile(path)) {
        qWarning().noquote() << QStringLiteral("exportDatabaseToTU: the copy %1 could not be "
                                               "written whole; nothing is sent, the unit keeps "
                                               "its copy")
                                    .arg(path);
        return false;
    }
    QString reason;
    if (!probeBackupFile(path, &reason)) {
        qWarning().noquote() << QStringLiteral("exportDatabaseToTU: the copy %1 is refused (%2); "
                                               "nothing is sent, the unit keeps its copy")
                                    .arg(path, reason);
        return false;
    }
    return exportFileToTU(QLatin1String(DATABASE_TRANSFER_NAME), path, true);
}

bool MainWindow::exportFileToTU(QString name, QString path, bool withHeader)
{
    if (firmwareTimer != nullptr) {
        if (withHeader) {
            deferDatabaseExport(*this);
        } else {
            qDebug() << "exportFileToTU: a firmware update is already running";
        }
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

    // The firmware takes the buffer from an unfinished database export; that
    // export goes out again after the update (a fresh copy, the unit's copy
    // must not stay behind).
    if (!withHeader && tftpTransfer.kind == TftpTransfer::Kind::DatabaseExport) {
        QMetaObject::invokeMethod(
            this, [this] { exportDatabaseToTU(); }, Qt::QueuedConnection);
    }

    tftpBuffer = content;
    tftpTransfer.kind =
        withHeader ? TftpTransfer::Kind::DatabaseExport : TftpTransfer::Kind::Firmware;
    tftpTransfer.sendOffset = 0;

    if (tavikState.unitAddressValue() != 0) {
        tftpSocket->writeDatagram(TftpPacket::makeWriteRequest(requestNameByte(name)),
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
    if (firmwareTimer != nullptr) {
        // The buffer belongs to the firmware image; the retry timer asks again.
        qDebug() << "importDatabaseFromTU: a firmware update is running; the import waits";
        return;
    }
    tftpBuffer.clear();
    tftpTransfer.kind = TftpTransfer::Kind::Import;
    tftpTransfer.sendOffset = 0;
    if (tavikState.unitAddressValue() != 0) {
        tftpSocket->writeDatagram(TftpPacket::makeReadRequest(), pairedWithQHostAddress(),
                                  TftpPacket::PORT);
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
            qDebug().noquote() << "TFTP: the unit reports error" << packet.block << packet.name;
        } else {
            qDebug() << "TFTP: ignored a datagram of" << datagram.size() << "bytes, opcode"
                     << packet.opcode;
        }
    }
}
