#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// Drives the simulated Teacher Unit from a test running in the app namespace of
// `zo-netns-run --unit`: starts it in the unit namespace ($ZO_UNIT_EXEC $ZO_SIMULATOR).
//
// Every wait keeps the caller's event loop running, so a program under test
// in the same process goes on handling its sockets and timers meanwhile.
class UnitSimulator : public QObject {
    Q_OBJECT

public:
    explicit UnitSimulator(QObject* parent = nullptr);
    ~UnitSimulator() override;                   // stops the process
    bool start(const QStringList& options = {}); // waits for "ready"; false on failure
    void stop();
    QString command(const QString& line,
                    int timeoutMs = 5000); // one reply line, "ok ..."/"error ..."
    QString address() const;               // the unit's address (ZO_UNIT_ADDR)

    bool isRunning() const;
    // The value of `key` in the reply of "status" ("serving", "sequence",
    // "received", ...); empty when the key is missing or the command failed.
    QString status(const QString& key, int timeoutMs = 5000);
    // What went wrong in the last start() or command(), for test messages.
    QString lastError() const { return error; }

private:
    bool waitForLine(QString* line, int timeoutMs);

    QProcess* process = nullptr;
    QByteArray output;
    QString error;
};
