#pragma once

#include "link/tavikstate.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>

class QNetworkDatagram;
class QUdpSocket;

// The control side of the simulated Teacher Unit: the record exchanged on UDP
// port 8080 and the factory MAC datagram on UDP port 8083.
//
// The unit serves at most one controller, named in the `unitAddress` of every
// record it sends (0 for none). It answers each controller record with one of
// its own, from port 8080 to the sender's port 8080, and takes the volumes,
// the split word and both routing blocks (with the microphone, gain and
// keyboard bytes) from the records of the controller it serves only. Its
// `sequence` changes whenever its state changes; a change made by a command
// is also sent to the served controller at once.
class ControlService : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 CONTROL_PORT = 8080;
    static constexpr quint16 MAC_PORT = 8083;
    static constexpr int MAC_DATAGRAM_SIZE = 10;
    static constexpr quint32 CONTROLLER_KIND = 1;

    // When the unit takes a controller on by itself.
    enum class AdoptPolicy {
        First,    // serving none: the first controller that sends; any with takeOver 1
        TakeOver, // only a controller whose record has takeOver 1
        Never,    // only the "serve" command
    };
    // Which controller records are answered.
    enum class AnswerPolicy { All, Served, None };

    explicit ControlService(QObject* parent = nullptr);

    // Binds 0.0.0.0:8080 and 0.0.0.0:8083 (address sharing on, so that a
    // crafted record can go out from another address's port 8080).
    bool bind(QString* error);

    void setPresenceMask(quint32 mask);
    void setCallsMask(quint32 mask);
    void setFirmwareVersion(const std::array<unsigned char, 4>& version);
    void setMacAddress(const std::array<unsigned char, 6>& mac);
    void setVolumes(quint32 headset, quint32 room, quint32 record);
    void setClassSplit(quint32 split);
    // The controller served (host-order IPv4), 0 for none.
    void serve(quint32 controller);
    void setSequence(quint32 sequence);
    // While held, state changes leave the sequence alone.
    void setHoldSequence(bool hold);
    // A silent unit sends nothing on port 8080 (it still listens).
    void setSilent(bool silent);
    void setAdoptPolicy(AdoptPolicy policy) { adoptPolicy = policy; }
    void setAnswerPolicy(AnswerPolicy policy) { answerPolicy = policy; }
    // A served controller silent for longer than this is dropped; 0: never.
    void setControllerTimeout(int ms) { controllerTimeoutMs = ms; }
    // Besides answering, send the record to the served controller this
    // often; 0: only answers and changes.
    void setAnnounceInterval(int ms);

    quint32 served() const { return record.unitAddressValue(); }
    QByteArray recordBytes() const;
    // The last control datagram received on port 8080, as it came.
    QByteArray lastReceived() const { return lastDatagram; }
    // "key=value" pairs, space separated.
    QString status() const;

    // Sends `datagram` once from `from`:`fromPort` (a socket made for it).
    bool sendFrom(const QHostAddress& from, quint16 fromPort, const QHostAddress& to,
                  quint16 toPort, const QByteArray& datagram, QString* error);
    // Sends the record to the served controller now (unless silent).
    void notify();

    static bool parseAdoptPolicy(const QString& text, AdoptPolicy* policy);
    static bool parseAnswerPolicy(const QString& text, AnswerPolicy* policy);
    static QString adoptPolicyText(AdoptPolicy policy);
    static QString answerPolicyText(AnswerPolicy policy);

private:
    void readControl();
    void readMac();
    void handleControl(const QNetworkDatagram& datagram);
    void stateChanged();
    void sendRecord(const QHostAddress& to);
    void checkControllerTimeout();

    QUdpSocket* controlSocket = nullptr;
    QUdpSocket* macSocket = nullptr;
    QTimer timeoutTimer;
    QTimer announceTimer;
    tavik_state record{};
    AdoptPolicy adoptPolicy = AdoptPolicy::First;
    AnswerPolicy answerPolicy = AnswerPolicy::All;
    int controllerTimeoutMs = 10000;
    bool holdSequence = false;
    bool silent = false;
    // Inside handleControl: the answer carries the change, so no separate
    // notification goes out.
    bool handling = false;
    bool changedWhileHandling = false;
    QElapsedTimer sinceServedSpoke;

    QByteArray lastDatagram;
    QHostAddress lastSender;
    quint16 lastSenderPort = 0;
    bool lastWasBroadcast = false;
    int receivedCount = 0;
    int broadcastCount = 0;
    int unicastCount = 0;
    int answeredCount = 0;
    int sentCount = 0;
    int ignoredPortCount = 0;
    int ignoredReservedCount = 0;
    int ignoredUnitCount = 0;
    int macReceivedCount = 0;
    int macIgnoredCount = 0;
};
