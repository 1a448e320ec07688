// The control link to the Teacher Unit: the control socket, discovery by
// broadcast, pairing, take-over, the pairing timeout and the unit watchdog.
#include "console/mainwindow.h"
#include "console/ownaddress.h"
#include "console/studentbox.h"
#include "console/volumemenu.h"
#include "link/firmwareversion.h"
#include "link/setmacaddressform.h"
#include "screens/loginsplashform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_setmacaddressform.h"
#include "ui_studentbox.h"
#include "ui_volumemenu.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char NO_MAC_ADDRESS[] = "00:00:00:00:00:00";

const char* recordBytes(const tavik_state& record)
{
    return reinterpret_cast<const char*>(&record);
}

// Bit (port - 1) of a station mask; ports outside 1..32 have no bit.
bool stationBit(std::uint32_t mask, int port)
{
    if (port < 1 || port > STATION_MASK_BITS) {
        return false;
    }
    return (mask & (std::uint32_t(1) << (port - 1))) != 0;
}

QString macAddressText(const unsigned char* mac)
{
    QStringList octets;
    for (int i = 0; i < 6; ++i) {
        octets.append(QStringLiteral("%1").arg(unsigned(mac[i]), 2, 16, QLatin1Char('0')));
    }
    return octets.join(QLatin1Char(':'));
}

} // namespace

bool isOneOfMyIPAddresses(const unsigned char* address)
{
    return isAmongAddresses(address, QNetworkInterface::allAddresses());
}

bool setmac_enabled()
{
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.size() >= 2 && arguments.at(1) == QLatin1String("--setmac");
}

QHostAddress MainWindow::pairedWithQHostAddress() const
{
    return ipv4FromNetworkBytes(tavikState.unitAddress);
}

QUdpSocket* MainWindow::claimControlPort(QObject* parent)
{
    auto* socket = new QUdpSocket(parent);
    // Exclusive: without it Linux lets a second copy of the program share the
    // port (both sockets asking for address reuse), and the two would answer
    // the same unit.
    if (!socket->bind(QHostAddress::AnyIPv4, CONTROL_PORT, QAbstractSocket::DontShareAddress)) {
        qDebug() << "bind: error -- is another copy of the application running?";
        delete socket;
        return nullptr;
    }
    return socket;
}

void MainWindow::initSockets(QUdpSocket* boundControlSocket)
{
    qDebug() << "initSockets";

    delete controlSocket;
    controlSocket = boundControlSocket != nullptr ? boundControlSocket : claimControlPort(this);
    if (controlSocket == nullptr) {
        std::exit(EXIT_FAILURE);
    }
    controlSocket->setParent(this);
    connect(controlSocket, &QUdpSocket::readyRead, this, &MainWindow::handleUDPControl);

    delete tftpSocket;
    tftpSocket = new QUdpSocket(this);
    connect(tftpSocket, &QUdpSocket::readyRead, this, &MainWindow::handleTFTP);
}

void MainWindow::tavikStateChanged()
{
    tavikState.sequence.increment();
    if (tavikState.unitAddressValue() != 0 && controlSocket != nullptr) {
        controlSocket->writeDatagram(recordBytes(tavikState), TAVIK_STATE_SIZE,
                                     pairedWithQHostAddress(), CONTROL_PORT);
    }
}

void MainWindow::pairingTimerTick()
{
    if (tavikState.unitAddressValue() == 0) {
        constexpr QNetworkInterface::InterfaceFlags relevant = QNetworkInterface::IsUp |
                                                               QNetworkInterface::CanBroadcast |
                                                               QNetworkInterface::IsLoopBack;
        constexpr QNetworkInterface::InterfaceFlags wanted =
            QNetworkInterface::IsUp | QNetworkInterface::CanBroadcast;
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& interface : interfaces) {
            if ((interface.flags() & relevant) != wanted) {
                continue;
            }
            const QList<QNetworkAddressEntry> entries = interface.addressEntries();
            for (const QNetworkAddressEntry& entry : entries) {
                if (entry.broadcast().isNull()) {
                    continue;
                }
                controlSocket->writeDatagram(recordBytes(tavikState), TAVIK_STATE_SIZE,
                                             entry.broadcast(), CONTROL_PORT);
            }
        }
        return;
    }

    // Elapsed time only: a step of the computer's clock must not drop a unit
    // that is answering, nor keep one that has fallen silent.
    if (pairingClock.timedOut(lastPairingMs, PAIRING_TIMEOUT_MS)) {
        qDebug() << "pairing timeout";
        if (setmac_enabled() && loginSplashForm->setMACAddressForm != nullptr) {
            loginSplashForm->setMACAddressForm->ui->MACAddressLabel->setText(
                QString::fromLatin1(NO_MAC_ADDRESS));
        }
        tavikState.setUnitAddressValue(0);
        unitNamesOtherController = false;
        // The next pairing looks at the unit's copy again, even one that
        // could not be used before.
        importWaitsForPairing = false;
        if (!demoMode) {
            logoutByLink(LinkLoss::PairingTimeout);
        }
        lastTuSequence = 0;
        return;
    }

    controlSocket->writeDatagram(recordBytes(tavikState), TAVIK_STATE_SIZE,
                                 pairedWithQHostAddress(), CONTROL_PORT);
    retryUnsentExport();
}

void MainWindow::tuWatchdogTimeout()
{
    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        box->setStatus("yellowStatus", false);
        box->setStatus("greenStatus", false);
    }
}

void MainWindow::handleUDPControl()
{
    while (controlSocket->hasPendingDatagrams()) {
        TavikReceiveBuffer buffer{};
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size = controlSocket->readDatagram(
            buffer.data(), static_cast<qint64>(buffer.size()), &sender, &senderPort);
        if (size < 0) {
            qWarning().noquote() << "control datagram could not be read:"
                                 << controlSocket->errorString();
            break;
        }

        bool isIPv4 = false;
        const quint32 senderValue = sender.toIPv4Address(&isIPv4);
        // The port first: it costs nothing, listing this computer's addresses does.
        if (!isIPv4 || senderPort != CONTROL_PORT ||
            isAmongAddresses(senderValue, QNetworkInterface::allAddresses())) {
            continue;
        }

        tuWatchdogTimer->start(TU_WATCHDOG_MS);
        handleControlDatagram(buffer, senderValue);
    }
}

void MainWindow::handleControlDatagram(const TavikReceiveBuffer& buffer, quint32 senderValue)
{
    const tavik_state unit = tavikStateFromBuffer(buffer);
    if (unit.reserved.get() != 0) {
        return;
    }

    if (unit.senderKind.get() == SENDER_KIND_CONTROL_APPLICATION) {
        // Another control application; it has taken the unit if it says so.
        if (unit.takeOver.get() != 0) {
            tavikState.setUnitAddressValue(0);
            unitNamesOtherController = false;
        }
        return;
    }

    const bool paired = tavikState.unitAddressValue() != 0;
    if (paired && senderValue != tavikState.unitAddressValue()) {
        return;
    }

    const bool servesThisComputer = isOneOfMyIPAddresses(unit.unitAddress);
    if (!paired && (unit.unitAddressValue() == 0 || servesThisComputer)) {
        tavikState.headsetVolume = unit.headsetVolume;
        tavikState.roomVolume = unit.roomVolume;
        tavikState.recordVolume = unit.recordVolume;
        tavikState.setUnitAddressValue(senderValue);
        tavikStateChanged();
        qDebug() << "pair with TU";
        // This unit's copy may hold another console's changes.
        unitCopySettled = false;
        importWaitsForPairing = false;
        if (setmac_enabled() && loginSplashForm->setMACAddressForm != nullptr) {
            loginSplashForm->setMACAddressForm->ui->MACAddressLabel->setText(
                macAddressText(unit.macAddress));
        }
    }

    if (senderValue == tavikState.unitAddressValue()) {
        unitNamesController(servesThisComputer,
                            !servesThisComputer && unit.unitAddressValue() != 0);
    }
    if (servesThisComputer) {
        confirmPairing(unit);
        return;
    }

    if (tavikState.takeOver.get() == 1) {
        tavikState.setUnitAddressValue(senderValue);
        tavikStateChanged();
        qDebug() << "pair with TU";
        unitCopySettled = false;
        // Until the unit names this computer, it is another's.
        unitNamesOtherController = true;
    } else if (unit.unitAddressValue() != 0 && !demoMode &&
               loginSplashForm->ui->stackedWidget->currentWidget() !=
                   loginSplashForm->ui->logoutOtherTeacherPage) {
        if (loginSplashForm->isHidden()) {
            // Over a class in use: the teacher's work ends as when the link
            // is lost, kept, not left half done under the page.
            logoutByLink(LinkLoss::TakenOver);
        } else {
            loginSplashForm->showPageByProgram(loginSplashForm->ui->logoutOtherTeacherPage);
        }
    }
}

void MainWindow::confirmPairing(const tavik_state& unit)
{
    const qint64 now = pairingClock.now();
    qDebug().nospace() << "time since last pairing: " << now - lastPairingMs;
    lastPairingMs = now;

    QWidget* page = loginSplashForm->ui->stackedWidget->currentWidget();
    if (loginSplashForm->isVisible() && (page == loginSplashForm->ui->connectPage ||
                                         page == loginSplashForm->ui->logoutOtherTeacherPage)) {
        tavikState.takeOver.set(0);
        if (importTimer == nullptr && !importWaitsForPairing) {
            importTimer = new QTimer(this);
            connect(importTimer, &QTimer::timeout, importTimer, [] { mw->importDatabaseFromTU(); });
            importDatabaseFromTU();
            importTimer->start(IMPORT_RETRY_MS);
        }
    } else if (!loginSplashForm->isVisible() && importTimer == nullptr && !demoMode &&
               !importWaitsForPairing) {
        // Paired again while a class runs: no import comes (the unit's copy
        // is not taken over a class in use), so this database stays the one
        // the unit is to get. Not in demo mode, whose class is no teacher's
        // work: once it ends, the unit's copy is looked at first. Nor over a
        // unit copy that this program cannot use, which a class taught on
        // this computer's database since must never go over.
        unitCopySettled = true;
    }

    const std::uint32_t sequence = unit.sequence.get();
    if (sequence != lastTuSequence) {
        lastTuSequence = sequence;
        // The three volumes, the split word and both routing blocks lie
        // together, from the headset volume to the end of the right block.
        const auto first = offsetof(tavik_state, headsetVolume);
        const auto end = offsetof(tavik_state, callsMask);
        std::memcpy(reinterpret_cast<char*>(&tavikState) + first,
                    reinterpret_cast<const char*>(&unit) + first, end - first);

        volumeMenu->setVolumeWithBlockedSignal(volumeMenu->ui->headsetSlider,
                                               unit.headsetVolume.get(),
                                               volumeMenu->ui->headsetMuteIcon);
        volumeMenu->setVolumeWithBlockedSignal(volumeMenu->ui->roomSlider, unit.roomVolume.get(),
                                               volumeMenu->ui->roomMuteIcon);
        volumeMenu->setVolumeWithBlockedSignal(
            volumeMenu->ui->recordSlider, unit.recordVolume.get(), volumeMenu->ui->recordMuteIcon);

        auto* login = loginSplashForm->ui;
        const QString version = firmwareVersionFromBytes(unit.firmwareVersion);
        login->firmwareVersionLabel->setText(QStringLiteral("Firmware version: %1").arg(version));
        qDebug().noquote() << version << availableFirmwareVersion
                           << (login->firmwareUpdateButton->isVisible() ? "true" : "false");
        if (isFirmwareOlder(version, availableFirmwareVersion)) {
            login->firmwareUpdateLabel->setText(
                QStringLiteral(
                    "Firmware update %1 is available. Select Perform Firmware Update below.")
                    .arg(availableFirmwareVersion));
            login->firmwareUpdateButton->show();
            login->firmwareUpdateProgressBar->show();
            login->aboutButton->setText(QStringLiteral("About (!)"));
            login->aboutButton2->setText(QStringLiteral("About (!)"));
        } else {
            login->aboutButton->setText(QStringLiteral("About"));
            login->aboutButton2->setText(QStringLiteral("About"));
            login->firmwareUpdateButton->hide();
            login->firmwareUpdateProgressBar->hide();
            login->firmwareUpdateLabel->setText(QStringLiteral("The firmware is up to date."));
        }
    }

    tavikState.callsMask = unit.callsMask;
    tavikState.healthyMask = unit.healthyMask;
    const std::uint32_t healthy = unit.healthyMask.get();
    const std::uint32_t calls = unit.callsMask.get();

    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        const bool present = stationBit(healthy, box->port);
        if (present != box->ui->studentFrame->property("greenStatus").toBool()) {
            box->setStatus("greenStatus", present);
        }
    }

    // Not while the room is being laid out, nor while names are being typed:
    // placing stations rebuilds the tiles, which would drop the typed names
    // and the setup pages. lastHealthyMask keeps its value, so the first
    // datagram after either mode places them.
    QWidget* const title = ui->titleStackedWidget->currentWidget();
    if (healthy != lastHealthyMask && !loginSplashForm->isVisible() &&
        title != ui->titleRoomSetupPage && title != ui->titleStationAssignmentPage) {
        numberOfHealthyStudentsHasChanged();
        lastHealthyMask = healthy;
    }

    // Placing stations may have shown more tiles.
    const QVector<StudentBox*> callers = visibleStudentBoxes_();
    for (StudentBox* box : callers) {
        if (stationBit(calls, box->port) &&
            !box->ui->studentFrame->property("yellowStatus").toBool()) {
            box->setStatus("yellowStatus", true);
        }
    }
}
