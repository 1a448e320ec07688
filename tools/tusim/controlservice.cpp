/*
 * Simulates a unit's control link. It keeps one tavik_state record as the unit's own state and
 * listens on the control port and the factory MAC port. It adopts one controller by IPv4 address,
 * stores that address in the record's unit address, copies chosen byte ranges from that
 * controller's records, and answers senders according to the policy. Every real change goes
 * through stateChanged, which bumps the sequence and sends the record to the served controller;
 * while a datagram is being handled, that send is deferred so the answer and the notification are
 * not doubled. A 100 ms timer drops a served controller that has gone silent.
 */
#include "controlservice.h"

#include "link/firmwareversion.h"
#include "textvalues.h"
#include "unitaddresses.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtDebug>
#include <cstring>

namespace {

// Shared binding lets the temporary socket in sendFrom, and other processes, bind the same port
// that the listening sockets hold.
constexpr QAbstractSocket::BindMode SHARED_BIND =
    QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
// The silence check runs at this interval, so a controller timeout fires up to about 100 ms late:
// with a 500 ms timeout, serve(0) happens between 500 and about 600 ms after the controller last
// spoke.
constexpr int TIMEOUT_CHECK_MS = 100;

// The part of a controller's record the unit keeps as its own state: the
// three volumes, the split word and both routing blocks (bytes 20 to 827),
// and the teacher-microphone, gain and keyboard bytes (840 to 842) and the
// two microphone masks (848 to 855).
struct TakenRange {
    std::size_t offset;
    std::size_t size;
};
// The first range runs from headsetVolume up to, but not including, callsMask, measured with
// offsetof so it follows the struct layout. The calls and presence masks are never taken.
constexpr TakenRange TAKEN_FROM_CONTROLLER[] = {
    {offsetof(tavik_state, headsetVolume),
     offsetof(tavik_state, callsMask) - offsetof(tavik_state, headsetVolume)},
    {offsetof(tavik_state, teacherMic), 3},
    {offsetof(tavik_state, micOneMask), 8},
};

} // namespace

ControlService::ControlService(QObject* parent) : QObject(parent)
{
    // Defaults before any controller speaks: the tag, headset volume 30 and sequence 1. Neither
    // timer runs yet; bind starts the silence check, and setAnnounceInterval starts announcing.
    std::memcpy(record.tag, "ZOLM", 4);
    record.headsetVolume.set(30);
    record.sequence.set(1);
    timeoutTimer.setInterval(TIMEOUT_CHECK_MS);
    connect(&timeoutTimer, &QTimer::timeout, this, &ControlService::checkControllerTimeout);
    connect(&announceTimer, &QTimer::timeout, this, &ControlService::notify);
    sinceServedSpoke.start();
}

bool ControlService::bind(QString* error)
{
    // Nothing can be sent until this succeeds, because sendRecord returns while controlSocket is
    // null. The silence timer starts only after both ports are bound.
    controlSocket = new QUdpSocket(this);
    if (!controlSocket->bind(QHostAddress::AnyIPv4, CONTROL_PORT, SHARED_BIND)) {
        *error = QStringLiteral("control port %1: %2")
                     .arg(CONTROL_PORT)
                     .arg(controlSocket->errorString());
        return false;
    }
    connect(controlSocket, &QUdpSocket::readyRead, this, &ControlService::readControl);
    macSocket = new QUdpSocket(this);
    if (!macSocket->bind(QHostAddress::AnyIPv4, MAC_PORT, SHARED_BIND)) {
        *error =
            QStringLiteral("factory MAC port %1: %2").arg(MAC_PORT).arg(macSocket->errorString());
        return false;
    }
    connect(macSocket, &QUdpSocket::readyRead, this, &ControlService::readMac);
    timeoutTimer.start();
    return true;
}

void ControlService::setPresenceMask(quint32 mask)
{
    // Each setter calls stateChanged only for a real difference, so repeating a value neither
    // bumps the sequence nor sends a record.
    if (record.healthyMask.get() != mask) {
        record.healthyMask.set(mask);
        stateChanged();
    }
}

void ControlService::setCallsMask(quint32 mask)
{
    if (record.callsMask.get() != mask) {
        record.callsMask.set(mask);
        stateChanged();
    }
}

void ControlService::setFirmwareVersion(const std::array<unsigned char, 4>& version)
{
    if (std::memcmp(record.firmwareVersion, version.data(), 4) != 0) {
        std::memcpy(record.firmwareVersion, version.data(), 4);
        stateChanged();
    }
}

void ControlService::setMacAddress(const std::array<unsigned char, 6>& mac)
{
    if (std::memcmp(record.macAddress, mac.data(), 6) != 0) {
        std::memcpy(record.macAddress, mac.data(), 6);
        stateChanged();
    }
}

void ControlService::setVolumes(quint32 headset, quint32 room, quint32 recordVolume)
{
    if (record.headsetVolume.get() != headset || record.roomVolume.get() != room ||
        record.recordVolume.get() != recordVolume) {
        record.headsetVolume.set(headset);
        record.roomVolume.set(room);
        record.recordVolume.set(recordVolume);
        stateChanged();
    }
}

void ControlService::setClassSplit(quint32 split)
{
    if (record.classSplit.get() != split) {
        record.classSplit.set(split);
        stateChanged();
    }
}

void ControlService::serve(quint32 controller)
{
    // Restarted even for the controller already served, so serving the same address again resets
    // its timeout.
    sinceServedSpoke.restart();
    if (served() == controller) {
        return;
    }
    qInfo().noquote() << "serving" << UnitAddresses::text(controller) << "(was"
                      << UnitAddresses::text(served()) + ")";
    const quint32 previous = served();
    // For serve(0), the notify inside stateChanged sends nothing because no one is served; only
    // the previous controller gets the record.
    record.setUnitAddressValue(controller);
    stateChanged();
    // The controller given up learns it at once; the new one hears it from
    // the answer or the notification.
    if (previous != 0 && !silent) {
        sendRecord(QHostAddress(previous));
    }
}

void ControlService::setSequence(quint32 sequence)
{
    // No stateChanged here: the sequence word is overwritten and nothing is sent.
    record.sequence.set(sequence);
}

void ControlService::setHoldSequence(bool hold)
{
    holdSequence = hold;
}

void ControlService::setSilent(bool on)
{
    silent = on;
    qInfo() << (on ? "falls silent" : "speaks again");
}

void ControlService::setAnnounceInterval(int ms)
{
    // Each tick calls notify; a value of 0 or less stops the periodic sends.
    if (ms > 0) {
        announceTimer.start(ms);
    } else {
        announceTimer.stop();
    }
}

QByteArray ControlService::recordBytes() const
{
    return QByteArray(reinterpret_cast<const char*>(&record), int(sizeof(record)));
}

QString ControlService::status() const
{
    QStringList s;
    s << QStringLiteral("serving=%1").arg(UnitAddresses::text(served()))
      << QStringLiteral("sequence=%1").arg(record.sequence.get())
      << QStringLiteral("hold-sequence=%1").arg(holdSequence ? "on" : "off")
      << QStringLiteral("silent=%1").arg(silent ? "on" : "off")
      << QStringLiteral("adopt=%1").arg(adoptPolicyText(adoptPolicy))
      << QStringLiteral("answer=%1").arg(answerPolicyText(answerPolicy))
      << QStringLiteral("presence=%1").arg(TextValues::word(record.healthyMask.get()))
      << QStringLiteral("calls=%1").arg(TextValues::word(record.callsMask.get()))
      << QStringLiteral("firmware=%1").arg(firmwareVersionFromBytes(record.firmwareVersion))
      << QStringLiteral("mac=%1").arg(TextValues::mac(record.macAddress))
      << QStringLiteral("headset=%1").arg(record.headsetVolume.get())
      << QStringLiteral("room=%1").arg(record.roomVolume.get())
      << QStringLiteral("record=%1").arg(record.recordVolume.get())
      << QStringLiteral("split=%1").arg(record.classSplit.get())
      << QStringLiteral("received=%1").arg(receivedCount)
      << QStringLiteral("broadcast=%1").arg(broadcastCount)
      << QStringLiteral("unicast=%1").arg(unicastCount)
      << QStringLiteral("answered=%1").arg(answeredCount)
      << QStringLiteral("sent=%1").arg(sentCount)
      << QStringLiteral("ignored-port=%1").arg(ignoredPortCount)
      << QStringLiteral("ignored-reserved=%1").arg(ignoredReservedCount)
      << QStringLiteral("ignored-unit=%1").arg(ignoredUnitCount)
      << QStringLiteral("mac-received=%1").arg(macReceivedCount)
      << QStringLiteral("mac-ignored=%1").arg(macIgnoredCount);
    if (lastDatagram.isEmpty()) {
        s << QStringLiteral("last=none");
    } else {
        // Re-parses the last datagram as received, whether it was accepted or ignored, to show its
        // fields.
        const tavik_state last =
            tavikStateFromDatagram(lastDatagram.constData(), std::size_t(lastDatagram.size()));
        s << QStringLiteral("last-from=%1:%2").arg(lastSender.toString()).arg(lastSenderPort)
          << QStringLiteral("last-to=%1").arg(lastWasBroadcast ? "broadcast" : "unicast")
          << QStringLiteral("last-size=%1").arg(lastDatagram.size())
          << QStringLiteral("last-sequence=%1").arg(last.sequence.get())
          << QStringLiteral("last-kind=%1").arg(last.senderKind.get())
          << QStringLiteral("last-takeover=%1").arg(last.takeOver.get())
          << QStringLiteral("last-reserved=%1").arg(last.reserved.get())
          << QStringLiteral("last-unit=%1").arg(UnitAddresses::text(last.unitAddressValue()))
          << QStringLiteral("last-headset=%1").arg(last.headsetVolume.get())
          << QStringLiteral("last-room=%1").arg(last.roomVolume.get())
          << QStringLiteral("last-record=%1").arg(last.recordVolume.get())
          << QStringLiteral("last-split=%1").arg(last.classSplit.get())
          << QStringLiteral("last-tone=%1").arg(last.fennicTone);
    }
    return s.join(QLatin1Char(' '));
}

bool ControlService::sendFrom(const QHostAddress& from, quint16 fromPort, const QHostAddress& to,
                              quint16 toPort, const QByteArray& datagram, QString* error)
{
    // Uses a socket of its own, bound to the requested source and closed on return; SHARED_BIND
    // lets it take the control port while controlSocket holds it.
    QUdpSocket socket;
    if (!socket.bind(from, fromPort, SHARED_BIND)) {
        *error = QStringLiteral("cannot bind %1:%2: %3")
                     .arg(from.toString())
                     .arg(fromPort)
                     .arg(socket.errorString());
        return false;
    }
    if (socket.writeDatagram(datagram, to, toPort) != datagram.size()) {
        *error = QStringLiteral("cannot send to %1:%2: %3")
                     .arg(to.toString())
                     .arg(toPort)
                     .arg(socket.errorString());
        return false;
    }
    qInfo().noquote() << "sent a crafted datagram of" << datagram.size() << "bytes from"
                      << QStringLiteral("%1:%2").arg(from.toString()).arg(fromPort) << "to"
                      << QStringLiteral("%1:%2").arg(to.toString()).arg(toPort);
    return true;
}

void ControlService::notify()
{
    // Sends nothing while serving none or while silent.
    if (served() != 0 && !silent) {
        sendRecord(QHostAddress(served()));
    }
}

void ControlService::readControl()
{
    while (controlSocket->hasPendingDatagrams()) {
        // Each datagram is read into at most the receive buffer size, and the loop empties the
        // queue on every readyRead.
        const QNetworkDatagram datagram =
            controlSocket->receiveDatagram(int(TAVIK_RECEIVE_BUFFER_SIZE));
        if (!datagram.isValid()) {
            break;
        }
        handleControl(datagram);
    }
}

void ControlService::handleControl(const QNetworkDatagram& datagram)
{
    // Going through toIPv4Address stores an IPv4-mapped IPv6 sender as plain IPv4, so comparisons
    // with served addresses match.
    const QHostAddress sender(datagram.senderAddress().toIPv4Address());
    const int senderPort = datagram.senderPort();
    // The counters and last-datagram fields are updated before any filter, so status also
    // describes datagrams that are then ignored.
    ++receivedCount;
    lastDatagram = datagram.data();
    lastSender = sender;
    lastSenderPort = quint16(senderPort);
    lastWasBroadcast = UnitAddresses::isBroadcast(datagram.destinationAddress());
    ++(lastWasBroadcast ? broadcastCount : unicastCount);

    // Filters apply in order: wrong source port, then a non-zero reserved word, then a sender that
    // is not a controller.
    if (senderPort != CONTROL_PORT) {
        ++ignoredPortCount;
        qInfo().noquote() << "ignored a control datagram from port" << senderPort << "of"
                          << sender.toString();
        return;
    }
    const QByteArray& bytes = datagram.data();
    const tavik_state in = tavikStateFromDatagram(bytes.constData(), std::size_t(bytes.size()));
    if (in.reserved.get() != 0) {
        ++ignoredReservedCount;
        qInfo().noquote() << "ignored a record with reserved word"
                          << TextValues::word(in.reserved.get()) << "from" << sender.toString();
        return;
    }
    if (in.senderKind.get() != CONTROLLER_KIND) {
        // Another unit on the link: nothing for this one to do.
        ++ignoredUnitCount;
        return;
    }

    const quint32 controller = sender.toIPv4Address();
    const bool takeOver = in.takeOver.get() != 0;
    // While handling is set, stateChanged only marks changedWhileHandling. Adoption and copied
    // values together therefore cause at most one extra send, after the answer.
    handling = true;
    changedWhileHandling = false;
    if (controller != served()) {
        // With AdoptPolicy::First, the first controller heard is adopted when none is served. A
        // record whose takeOver is non-zero wins under First or TakeOver, even from a served one.
        // Under TakeOver with none served, a record without takeOver is not adopted.
        const bool adopt = (served() == 0 && adoptPolicy == AdoptPolicy::First) ||
                           (takeOver && adoptPolicy != AdoptPolicy::Never);
        if (adopt) {
            serve(controller);
        }
    }
    if (controller == served()) {
        sinceServedSpoke.restart();
        const auto* src = reinterpret_cast<const unsigned char*>(&in);
        auto* dst = reinterpret_cast<unsigned char*>(&record);
        bool differs = false;
        // Copies only the ranges that differ, and only these count as a change.
        for (const TakenRange& range : TAKEN_FROM_CONTROLLER) {
            if (std::memcmp(dst + range.offset, src + range.offset, range.size) != 0) {
                std::memcpy(dst + range.offset, src + range.offset, range.size);
                differs = true;
            }
        }
        if (differs) {
            stateChanged();
        }
    }
    handling = false;

    // All answers every controller; Served answers only the one served after adoption; None and
    // silent never answer.
    const bool answer =
        !silent && (answerPolicy == AnswerPolicy::All ||
                    (answerPolicy == AnswerPolicy::Served && controller == served()));
    if (answer) {
        ++answeredCount;
        sendRecord(sender);
    }
    // A change the answer did not carry to the served controller.
    if (changedWhileHandling && !(answer && controller == served())) {
        notify();
    }
}

void ControlService::readMac()
{
    while (macSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = macSocket->receiveDatagram(64);
        if (!datagram.isValid()) {
            break;
        }
        const QByteArray bytes = datagram.data();
        // Accepted only at exactly MAC_DATAGRAM_SIZE bytes where everything from offset 6 equals
        // the four-byte tag; the first six bytes are the new MAC.
        if (bytes.size() != MAC_DATAGRAM_SIZE || bytes.mid(6) != QByteArrayLiteral("ZOLM")) {
            ++macIgnoredCount;
            qInfo().noquote() << "ignored a factory datagram of" << bytes.size() << "bytes from"
                              << datagram.senderAddress().toString();
            continue;
        }
        ++macReceivedCount;
        std::array<unsigned char, 6> mac{};
        std::memcpy(mac.data(), bytes.constData(), 6);
        qInfo().noquote() << "new MAC address" << TextValues::mac(mac.data()) << "from"
                          << datagram.senderAddress().toString();
        setMacAddress(mac);
    }
}

void ControlService::stateChanged()
{
    // With hold-sequence on, changes still notify but keep the same sequence number.
    if (!holdSequence) {
        record.sequence.increment();
    }
    if (handling) {
        changedWhileHandling = true;
    } else {
        notify();
    }
}

void ControlService::sendRecord(const QHostAddress& to)
{
    if (controlSocket == nullptr) {
        return;
    }
    ++sentCount;
    // Always sent from the bound control socket to the target's control port.
    controlSocket->writeDatagram(recordBytes(), to, CONTROL_PORT);
}

void ControlService::checkControllerTimeout()
{
    // A timeout of 0 turns the check off. Otherwise serve(0) drops the controller and sends it the
    // record unless the unit is silent.
    if (served() != 0 && controllerTimeoutMs > 0 &&
        sinceServedSpoke.elapsed() > controllerTimeoutMs) {
        qInfo().noquote() << "controller" << UnitAddresses::text(served()) << "silent for more than"
                          << controllerTimeoutMs << "ms";
        serve(0);
    }
}

bool ControlService::parseAdoptPolicy(const QString& text, AdoptPolicy* policy)
{
    if (text == QLatin1String("first")) {
        *policy = AdoptPolicy::First;
    } else if (text == QLatin1String("takeover")) {
        *policy = AdoptPolicy::TakeOver;
    } else if (text == QLatin1String("never")) {
        *policy = AdoptPolicy::Never;
    } else {
        return false;
    }
    return true;
}

bool ControlService::parseAnswerPolicy(const QString& text, AnswerPolicy* policy)
{
    if (text == QLatin1String("all")) {
        *policy = AnswerPolicy::All;
    } else if (text == QLatin1String("served")) {
        *policy = AnswerPolicy::Served;
    } else if (text == QLatin1String("none")) {
        *policy = AnswerPolicy::None;
    } else {
        return false;
    }
    return true;
}

QString ControlService::adoptPolicyText(AdoptPolicy policy)
{
    switch (policy) {
    case AdoptPolicy::First:
        return QStringLiteral("first");
    case AdoptPolicy::TakeOver:
        return QStringLiteral("takeover");
    case AdoptPolicy::Never:
        return QStringLiteral("never");
    }
    // Reached only for a value outside the three named cases.
    return QString();
}

QString ControlService::answerPolicyText(AnswerPolicy policy)
{
    switch (policy) {
    case AnswerPolicy::All:
        return QStringLiteral("all");
    case AnswerPolicy::Served:
        return QStringLiteral("served");
    case AnswerPolicy::None:
        return QStringLiteral("none");
    }
    // Reached only for a value outside the three named cases.
    return QString();
}
