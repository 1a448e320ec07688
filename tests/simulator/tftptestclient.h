#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUdpSocket>

// A small lock-step TFTP client for talking to the simulated unit's file
// service in tests (independent of the program's own client).
class TftpTestClient {
public:
    struct Received {
        QByteArray datagram;
        QHostAddress from;
        quint16 port = 0;
    };

    explicit TftpTestClient(const QHostAddress& server);

    // Writes `content` under `name`; with `closeOnBoundary` a transfer whose
    // size is a multiple of 512 ends with an empty block, as plain TFTP does.
    bool write(char name, const QByteArray& content, bool closeOnBoundary, QString* why);
    // Reads the database image; `blockSizes` gets the data size of every
    // block taken, `duplicates` how many blocks came again.
    bool read(QByteArray* content, QString* why, QList<int>* blockSizes = nullptr,
              int* duplicates = nullptr);
    // The next datagram from anyone, or false after `timeoutMs`.
    bool receive(Received* received, int timeoutMs);
    // The next datagram from port 69 of the server.
    bool receiveFromServer(QByteArray* datagram, int timeoutMs);
    void send(const QByteArray& datagram);

    // Time to wait for an answer before sending again (the unit resends after
    // 1 s, so this is longer), and how often to send again.
    int answerTimeoutMs = 2500;
    int retries = 3;

private:
    bool exchange(const QByteArray& packet, quint16 opcode, quint16 block, QByteArray* answer,
                  QString* why);

    QHostAddress server;
    QUdpSocket socket;
};
