/*
 * Runs the simulated unit as a child process through the ZO_UNIT_EXEC prefix and talks to it one
 * line at a time: commands go to its standard input, and replies are read from its standard
 * output. startProcess() launches the process and waits for a "ready" line. command() and the
 * helpers built on it each send one line and take one reply. waitForLine() collects standard
 * output in `output` while it keeps the caller's event loop running. `process`, `output` and
 * `error` are shared by every method, and stop() resets the first two.
 */
#include "unitsimulator.h"

#include "testfiles.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

namespace {

// Bounds the wait for the process to start, and separately each line read while waiting for
// "ready", with a fresh deadline per line.
constexpr int START_TIMEOUT_MS = 10000;
// Each stop stage (quit, terminate, kill) waits this long, so stop() can take up to three times
// this.
constexpr int STOP_TIMEOUT_MS = 3000;

} // namespace

UnitSimulator::UnitSimulator(QObject* parent) : QObject(parent) {}

UnitSimulator::~UnitSimulator()
{
    stop();
}

bool UnitSimulator::start(const QStringList& options)
{
    if (!startProcess(options)) {
        qWarning().noquote() << "simulator:" << error;
        return false;
    }
    return true;
}

bool UnitSimulator::startProcess(const QStringList& options)
{
    // Ends any earlier process and drops its buffered output, so a second start() does not mix two
    // runs.
    stop();
    error.clear();
    const QString simulator = qEnvironmentVariable("ZO_SIMULATOR");
    const QStringList prefix =
        qEnvironmentVariable("ZO_UNIT_EXEC").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (simulator.isEmpty()) {
        error = QStringLiteral("ZO_SIMULATOR is not set");
        return false;
    }
    if (prefix.isEmpty()) {
        // Never run the simulator beside the machine's real interfaces.
        error = QStringLiteral("ZO_UNIT_EXEC is not set: run under zo-netns-run --unit");
        return false;
    }
    process = new QProcess(this);
    // The simulator's log lines go with the test's own output.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setProgram(prefix.first());
    process->setArguments(prefix.mid(1) + QStringList{simulator} + options);
    output.clear();
    process->start();
    if (!process->waitForStarted(START_TIMEOUT_MS)) {
        error = QStringLiteral("cannot start the simulator: %1").arg(process->errorString());
        stop();
        return false;
    }
    QString line;
    // Lines before "ready" are read and discarded.
    while (waitForLine(&line, START_TIMEOUT_MS)) {
        if (line == QLatin1String("ready")) {
            return true;
        }
    }
    // waitForLine() sets `error` only when the process ended; a plain timeout leaves it empty,
    // hence the general message.
    if (error.isEmpty()) {
        error = QStringLiteral("the simulator did not become ready");
    }
    stop();
    return false;
}

void UnitSimulator::stop()
{
    if (process == nullptr) {
        return;
    }
    if (process->state() != QProcess::NotRunning) {
        // Closing the write channel after "quit" also gives the simulator end of input, should it
        // read until then.
        process->write("quit\n");
        process->closeWriteChannel();
        if (!process->waitForFinished(STOP_TIMEOUT_MS)) {
            process->terminate();
            if (!process->waitForFinished(STOP_TIMEOUT_MS)) {
                process->kill();
                process->waitForFinished(STOP_TIMEOUT_MS);
            }
        }
    }
    delete process;
    process = nullptr;
    output.clear();
}

QString UnitSimulator::command(const QString& line, int timeoutMs)
{
    if (!isRunning()) {
        error = QStringLiteral("the simulator is not running");
        return QStringLiteral("error ") + error;
    }
    // Replies come in order, one line each; anything left over from an
    // earlier command that timed out is stale.
    output.clear();
    // For example, "status" is sent as "status\n", and its reply line comes back through
    // waitForLine().
    process->write(line.toUtf8() + '\n');
    QString reply;
    if (!waitForLine(&reply, timeoutMs)) {
        if (error.isEmpty()) {
            error = QStringLiteral("no reply to \"%1\"").arg(line);
        }
        return QStringLiteral("error ") + error;
    }
    if (reply.startsWith(QLatin1String("error"))) {
        error = reply;
    }
    return reply;
}

bool UnitSimulator::commandOk(const QString& line, int timeoutMs)
{
    const QString reply = command(line, timeoutMs);
    // Covers both the simulator's own "error ..." replies and the "error ..." strings that
    // command() builds on timeout or when the process is not running.
    if (!reply.startsWith(QLatin1String("ok"))) {
        qWarning().noquote() << line << "->" << reply;
        return false;
    }
    return true;
}

QByteArray UnitSimulator::dump(const QString& dumpCommand, const QString& path)
{
    // Removed first, so a file left from an earlier dump is never read as this one.
    QFile::remove(path);
    return commandOk(dumpCommand + QLatin1Char(' ') + path) ? readFile(path) : QByteArray();
}

bool UnitSimulator::dumpDatabase(const QString& imagePath, const QString& databasePath)
{
    const QByteArray image = dump(QStringLiteral("dump-image"), imagePath);
    QFile::remove(databasePath);
    // An image of 8 bytes or fewer counts as none; a 108-byte image writes 100 bytes.
    return image.size() > 8 && writeFile(databasePath, image.mid(8));
}

QString UnitSimulator::address() const
{
    return qEnvironmentVariable("ZO_UNIT_ADDR");
}

bool UnitSimulator::isRunning() const
{
    return process != nullptr && process->state() == QProcess::Running;
}

QString UnitSimulator::status(const QString& key, int timeoutMs)
{
    const QString reply = command(QStringLiteral("status"), timeoutMs);
    if (!reply.startsWith(QLatin1String("ok "))) {
        return QString();
    }
    const QString prefix = key + QLatin1Char('=');
    // Skips "ok "; with the reply "ok serving=1 sequence=7", key "sequence" gives "7".
    const QStringList fields = reply.mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& field : fields) {
        if (field.startsWith(prefix)) {
            return field.mid(prefix.size());
        }
    }
    return QString();
}

bool UnitSimulator::waitForLine(QString* line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The buffer can hold several lines; only the first is taken and the rest stay for the
        // next call.
        const int end = output.indexOf('\n');
        if (end >= 0) {
            *line = QString::fromUtf8(output.left(end)).trimmed();
            output.remove(0, end + 1);
            return true;
        }
        // Checked after the buffer, so a line written just before the process ended is still
        // returned.
        if (process == nullptr || process->state() == QProcess::NotRunning) {
            error = QStringLiteral("the simulator has ended");
            return false;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        // Spin the caller's event loop until output arrives, the process
        // ends or the time is up.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        // At least 1 ms, so the timer always gets a positive interval even when the deadline is
        // about to pass.
        timer.start(int(qMax<qint64>(1, deadline.remainingTime())));
        // Output already waiting would not signal again, so the loop would idle until the timer.
        if (process->bytesAvailable() == 0) {
            loop.exec();
        }
        output.append(process->readAllStandardOutput());
    }
}
