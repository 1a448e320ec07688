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
    ~UnitSimulator() override; // stops the process
    // Waits for "ready"; false on failure, which a warning explains too.
    bool start(const QStringList& options = {});
    void stop();
    QString command(const QString& line,
                    int timeoutMs = 5000); // one reply line, "ok ..."/"error ..."
    // command(); true when the unit answered "ok ...", otherwise a warning
    // names the line and the reply.
    bool commandOk(const QString& line, int timeoutMs = 5000);
    // What a dump command ("dump-image", "dump-record", "dump-firmware")
    // writes to `path`, a path without blanks; empty when it failed.
    QByteArray dump(const QString& dumpCommand, const QString& path);
    // The unit's database as a file at `databasePath`: its image (dumped to
    // `imagePath`) without the image's 8-byte header. False when the unit
    // holds none or a file could not be written.
    bool dumpDatabase(const QString& imagePath, const QString& databasePath);
    QString address() const; // the unit's address (ZO_UNIT_ADDR)

    bool isRunning() const;
    // The value of `key` in the reply of "status" ("serving", "sequence",
    // "received", ...); empty when the key is missing or the command failed.
    QString status(const QString& key, int timeoutMs = 5000);
    // What went wrong in the last start() or command(), for test messages.
    QString lastError() const { return error; }

private:
    bool startProcess(const QStringList& options);
    bool waitForLine(QString* line, int timeoutMs);

    QProcess* process = nullptr;
    QByteArray output;
    QString error;
};
