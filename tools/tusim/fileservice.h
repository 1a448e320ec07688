#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <random>

class QUdpSocket;

// The file service of the simulated Teacher Unit: the reduced TFTP on UDP
// port 69. Every answer goes out from port 69 to the address and port the
// request came from; one transfer runs at a time.
//
//   write request "b"  ACK 0, then ACK n for DATA n; the image is stored when
//                      the transfer ends (a short block, or, for an image
//                      ending on a block boundary, once the header's length
//                      has arrived)
//   write request "f"  the same; the firmware image is kept apart. One that
//                      ends on a block boundary ends when no DATA has come
//                      for the completion time: it is stored when it is as
//                      long as its own header says, and otherwise given up
//   read request ""    the stored database image in DATA blocks of 512 bytes
//                      from block 1, the next block on the ACK of the last,
//                      ending with a shorter (possibly empty) block
//
// A packet that waits for an answer is sent again after the retransmission
// time, a few times, before the transfer is given up.
class FileService : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 PORT = 69;

    enum class Fault { Drop, Duplicate, Swap };

    explicit FileService(QObject* parent = nullptr);

    // Binds 0.0.0.0:69 with address sharing on, so that a stray packet can go
    // out from port 69 of another address.
    bool bind(QString* error);

    void setRetransmission(int ms, int retries);
    void setCompletionTime(int ms) { completionMs = ms; }
    // Extra zero bytes sent after the image on a read: -1 pads to whole
    // blocks (then an empty block ends the transfer), 0 none.
    void setPadding(int bytes) { padding = bytes; }
    // "none" -> 0, "blocks" -> -1, a byte count -> itself (as setPadding takes them).
    static bool parsePadding(const QString& text, int* bytes);

    // A file that keeps the database image across runs, as the unit's own
    // storage: every image stored by a write transfer is saved there.
    void setStoreFile(const QString& path) { storeFile = path; }

    bool hasImage() const { return imageStored; }
    QByteArray image() const { return storedImage; }
    void setImage(const QByteArray& image);
    void clearImage();
    QByteArray firmware() const { return storedFirmware; }
    // Flips every bit of the stored image's CRC field; false without an
    // image of at least 4 bytes.
    bool corruptCrc();

    // Applies `fault` to the nth next packet sent (n >= 1).
    void addSendFault(int n, Fault fault);
    // Drops the nth next datagram received and the count - 1 after it, or,
    // with a negative count, every one from the nth next on.
    void addReceiveDrop(int n, int count = 1);
    // Drops no more datagrams received than the loss takes.
    void clearReceiveDrops();
    // Answers the nth next datagram received with an ERROR packet of `code`
    // and `message` instead of taking it, and gives up the transfer that runs.
    void addReceiveError(int n, quint16 code, const QByteArray& message);
    // Loses each packet sent and each datagram received with these shares
    // (0 to 1). Each way has its own generator, started from `seed`, and
    // draws once for every packet: whether the nth packet sent (or received)
    // since this call is lost depends on n and the seed alone, not on what
    // else went on meanwhile.
    void setLoss(double sendShare, double receiveShare, quint32 seed);
    // The packets lost since setLoss, counted from 1 each way.
    QList<qint64> lostSentPackets() const { return lostSentAt; }
    QList<qint64> lostReceivedPackets() const { return lostReceivedAt; }
    // "P" (each way) or "S,R", in percent (0 to 100, fractions allowed), as
    // shares of 1.
    static bool parseLoss(const QString& text, double* sendShare, double* receiveShare);
    // Sends a DATA (`length` bytes) or ACK with `block` to the last requester
    // from `from`:`fromPort`.
    bool sendStray(bool data, quint16 block, int length, const QHostAddress& from, quint16 fromPort,
                   QString* error);
    QHostAddress lastPeer() const { return peerAddress; }
    quint16 lastPeerPort() const { return peerPort; }

    QString status() const;

private:
    enum class State { Idle, Writing, Reading };

    void readPending();
    void handle(const QByteArray& datagram, const QHostAddress& from, quint16 fromPort);
    // One transfer at a time: a new request gives up the one running.
    void beginTransfer(State next, const QHostAddress& from, quint16 fromPort);
    void startWrite(char name, const QHostAddress& from, quint16 fromPort);
    void startRead(const QByteArray& name, const QHostAddress& from, quint16 fromPort);
    void receiveData(quint16 block, const QByteArray& payload, const QHostAddress& from,
                     quint16 fromPort);
    void receiveAck(quint16 block, const QHostAddress& from, quint16 fromPort);
    void sendNextBlock();
    void finishWrite(const char* how);
    // Sends to the current peer; `awaitAnswer` arms the retransmission.
    void sendToPeer(const QByteArray& packet, bool awaitAnswer);
    void transmit(const QByteArray& packet, const QHostAddress& to, quint16 port);
    void flushHeld();
    void retransmit();
    void completionTimeout();
    // A firmware write that has stopped after a full block, and as long as
    // its image's own header says: how an image of whole blocks ends.
    bool firmwareWholeOnABoundary() const;
    void abandon(const QString& why);
    // Answers `to` with ERROR `code` and `message`, ending its transfer.
    void refuse(quint16 code, const QByteArray& message, const QHostAddress& to, quint16 port);
    bool isPeer(const QHostAddress& from, quint16 fromPort) const;
    // One draw of a loss generator: true with the given share.
    static bool lose(std::mt19937& random, double share);

    QUdpSocket* socket = nullptr;
    QTimer retransmitTimer;
    QTimer completionTimer;
    QTimer holdTimer;
    int retransmitMs = 1000;
    int maxRetries = 3;
    int retriesLeft = 0;
    int completionMs = 1500;
    int padding = 0;

    State state = State::Idle;
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    char writeName = 0;
    quint16 block = 0;  // writing: last block acknowledged; reading: block in flight
    QByteArray buffer;  // writing: received so far; reading: what is being sent
    int readOffset = 0; // reading: offset of the block in flight
    bool lastBlockSent = false;
    QByteArray lastPacket; // sent again on retransmission
    // After a write ended: its last block, acknowledged again if it comes again.
    bool finishedWrite = false;
    quint16 finishedBlock = 0;

    QString storeFile;
    bool imageStored = false;
    QByteArray storedImage;
    QByteArray storedFirmware;
    QString lastCheck = QStringLiteral("none");

    qint64 sentCount = 0;
    qint64 receivedCount = 0;
    QMap<qint64, Fault> sendFaults;
    QMap<qint64, bool> receiveDrops;
    qint64 dropAllFrom = 0; // 0: none
    struct Refusal {
        quint16 code = 0;
        QByteArray message;
    };
    QMap<qint64, Refusal> receiveErrors;
    double lossSend = 0;
    double lossReceive = 0;
    quint32 lossSeed = 1;
    std::mt19937 lossSendRandom;
    std::mt19937 lossReceiveRandom;
    // Packets each way since setLoss, and those of them lost.
    qint64 lossSentCount = 0;
    qint64 lossReceivedCount = 0;
    QList<qint64> lostSentAt;
    QList<qint64> lostReceivedAt;
    bool holding = false;
    QByteArray heldPacket;
    QHostAddress heldAddress;
    quint16 heldPort = 0;

    int writesDone = 0;
    int readsDone = 0;
    int abandoned = 0;
    int duplicatesReceived = 0;
    int droppedSent = 0;
    int droppedReceived = 0;
    int lostSent = 0;
    int lostReceived = 0;
    int errorsSent = 0;
    int ignoredCount = 0;
    int retransmissions = 0;
};
