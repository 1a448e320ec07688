#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

class ControlService;
class FileService;

// The simulator's line-command interface: one command a line on standard
// input, exactly one reply line on standard output ("ok ..." or
// "error ..."). End of input ends the simulator. README.md lists the
// commands.
class CommandConsole : public QObject {
    Q_OBJECT

public:
    CommandConsole(ControlService* control, FileService* files, QObject* parent = nullptr);

    // Runs one command line and gives its reply line (without newline).
    QString execute(const QString& line);

    // Loads `path` as the stored image: with a header made for it, or as it is.
    static bool loadImage(FileService* files, const QString& path, bool raw, QString* message);

private:
    void readInput();
    QString sendRecord(const QStringList& arguments);
    QString strayTftp(const QStringList& arguments);

    ControlService* control;
    FileService* files;
    QSocketNotifier notifier;
    QByteArray pending;
};
