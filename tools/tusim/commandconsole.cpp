/*
 * Reads commands from standard input, one a line, runs each against the simulator's ControlService
 * and FileService, and writes one reply line for each to standard output. readInput gathers bytes
 * in pending, cuts out complete lines, skips blank and # lines and hands the rest to execute.
 * execute dispatches on the first word and answers bad arguments with a usage error without
 * changing any state. Commands that set state change the services at once, while sendRecord and
 * strayTftp build one-off datagrams from key=value or positional words. Every reply starts with
 * "ok" or "error", built by the two helpers below.
 */
#include "commandconsole.h"

#include "controlservice.h"
#include "fileservice.h"
#include "link/firmwareversion.h"
#include "link/tavikstate.h"
#include "link/tftppacket.h"
#include "textvalues.h"
#include "unitaddresses.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QtDebug>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a success reply: a bare "ok" for empty text, otherwise "ok " followed by the text, so
// ok("pong") gives "ok pong".
QString ok(const QString& text = QString())
{
    return text.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + text;
}

// Every failure reply starts with "error ", so a driver can tell the outcome from the first word
// alone.
QString error(const QString& text)
{
    return QStringLiteral("error ") + text;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* message)
{
    // QSaveFile writes to a temporary file and replaces path only on commit. A failed open, a
    // short write or a failed commit therefore leaves any earlier file at path as it was, and
    // message then carries the path and Qt's error text.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *message = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// The count of a fault command: the nth next packet, 1 when not given.
bool countArgument(const QStringList& a, int* n)
{
    // Without an N the fault hits the very next packet. Example: ["drop-send"] gives 1 and
    // ["drop-send", "3"] gives 3, while "0", "-2" or "x" make it return false.
    if (a.size() < 2) {
        *n = 1;
        return true;
    }
    bool valid = false;
    *n = a.at(1).toInt(&valid);
    return valid && *n >= 1;
}

} // namespace

CommandConsole::CommandConsole(ControlService* controlService, FileService* fileService,
                               QObject* parent)
    : QObject(parent), control(controlService), files(fileService),
      notifier(STDIN_FILENO, QSocketNotifier::Read)
{
    // The notifier fires on the caller's event loop, so nothing is read until that loop runs, and
    // each activation reads one chunk.
    connect(&notifier, &QSocketNotifier::activated, this, &CommandConsole::readInput);
}

// Static, so it can be called without a console. raw stores the file's bytes unchanged; otherwise
// they pass through makeDatabaseImage first. On success message holds the stored size, such as
// "image=4096", which execute puts after "ok".
bool CommandConsole::loadImage(FileService* fileService, const QString& path, bool raw,
                               QString* message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *message = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray content = file.readAll();
    fileService->setImage(raw ? content : makeDatabaseImage(content));
    *message = QStringLiteral("image=%1").arg(fileService->image().size());
    return true;
}

void CommandConsole::readInput()
{
    char chunk[4096];
    // Reads at most 4096 bytes per activation; a longer burst arrives over several activations and
    // is joined up in pending.
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof(chunk));
    // Zero means end of input and a negative value means a read error. Both disable the notifier,
    // so a stdin that stays readable at its end does not fire again and again.
    if (n <= 0) {
        notifier.setEnabled(false);
        // A pipe that ends means whoever drove the simulator has gone; the
        // end of a command file or of /dev/null leaves the unit running.
        struct stat info {};
        // Only a pipe or a socket on stdin stops the application. With a regular file or a
        // terminal the simulator keeps serving the network with no console left.
        if (::fstat(STDIN_FILENO, &info) == 0 &&
            (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
            qInfo() << "end of input: stopping";
            QCoreApplication::quit();
        }
        return;
    }
    // Bytes after the last newline stay in pending until a later chunk completes the line, so a
    // final line without a newline is never run.
    pending.append(chunk, int(n));
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        // Decoded as UTF-8 and trimmed, so "  ping \r" still matches ping.
        const QString line = QString::fromUtf8(pending.left(end)).trimmed();
        pending.remove(0, end + 1);
        // Blank lines and # lines get no reply at all. This lets command files carry notes without
        // breaking a driver that pairs each command with one reply.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QString reply = execute(line);
        std::fputs(reply.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        // The flush after every reply lets a driver on a pipe read each answer before it sends the
        // next command.
        std::fflush(stdout);
        // The reply "ok bye" has already gone out; any lines still left in pending are dropped.
        if (line == QLatin1String("quit")) {
            QCoreApplication::quit();
            return;
        }
    }
}

QString CommandConsole::execute(const QString& line)
{
    // Runs of spaces are collapsed. arg is empty when no argument was given, which is why each
    // branch also checks a.size().
    const QStringList a = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = a.value(0);
    const QString arg = a.value(1);
    QString message;

    if (command == QLatin1String("ping")) {
        return ok(QStringLiteral("pong"));
    }
    if (command == QLatin1String("quit")) {
        return ok(QStringLiteral("bye"));
    }
    if (command == QLatin1String("status")) {
        return ok(control->status() + QLatin1Char(' ') + files->status());
    }
    if (command == QLatin1String("presence") || command == QLatin1String("calls")) {
        quint32 mask = 0;
        // Both masks share parsing and reply; the reply echoes the mask as TextValues::word
        // formats it, not as it was typed.
        if (a.size() != 2 || !TextValues::parseWord(arg, &mask)) {
            return error(QStringLiteral("usage: %1 MASK").arg(command));
        }
        if (command == QLatin1String("presence")) {
            control->setPresenceMask(mask);
        } else {
            control->setCallsMask(mask);
        }
        return ok(QStringLiteral("%1=%2").arg(command, TextValues::word(mask)));
    }
    if (command == QLatin1String("firmware")) {
        std::array<unsigned char, 4> version{};
        if (a.size() != 2 || !TextValues::parseVersion(arg, &version)) {
            return error(QStringLiteral("usage: firmware A.B.C.D"));
        }
        control->setFirmwareVersion(version);
        // The reply shows the version as firmwareVersionFromBytes renders the stored bytes.
        return ok(QStringLiteral("firmware=%1").arg(firmwareVersionFromBytes(version.data())));
    }
    if (command == QLatin1String("mac")) {
        std::array<unsigned char, 6> mac{};
        if (a.size() != 2 || !TextValues::parseMac(arg, &mac)) {
            return error(QStringLiteral("usage: mac XX:XX:XX:XX:XX:XX"));
        }
        control->setMacAddress(mac);
        return ok(QStringLiteral("mac=%1").arg(TextValues::mac(mac.data())));
    }
    if (command == QLatin1String("volumes")) {
        quint32 v[3] = {0, 0, 0};
        // All three words must parse before any value is applied, so a bad ROOM also leaves the
        // headset volume unchanged.
        if (a.size() != 4 || !TextValues::parseWord(a.at(1), &v[0]) ||
            !TextValues::parseWord(a.at(2), &v[1]) || !TextValues::parseWord(a.at(3), &v[2])) {
            return error(QStringLiteral("usage: volumes HEADSET ROOM RECORD"));
        }
        control->setVolumes(v[0], v[1], v[2]);
        return ok();
    }
    if (command == QLatin1String("split")) {
        quint32 split = 0;
        if (a.size() != 2 || !TextValues::parseWord(arg, &split)) {
            return error(QStringLiteral("usage: split N"));
        }
        control->setClassSplit(split);
        return ok();
    }
    if (command == QLatin1String("serve")) {
        quint32 address = 0;
        // The usage also allows none; the reply names the served address through
        // UnitAddresses::text.
        if (a.size() != 2 || !UnitAddresses::parse(arg, &address)) {
            return error(QStringLiteral("usage: serve ADDRESS|none"));
        }
        control->serve(address);
        return ok(QStringLiteral("serving=%1").arg(UnitAddresses::text(address)));
    }
    if (command == QLatin1String("silent") || command == QLatin1String("hold-sequence")) {
        bool on = false;
        if (a.size() != 2 || !TextValues::parseSwitch(arg, &on)) {
            return error(QStringLiteral("usage: %1 on|off").arg(command));
        }
        if (command == QLatin1String("silent")) {
            control->setSilent(on);
        } else {
            control->setHoldSequence(on);
        }
        return ok(QStringLiteral("%1=%2").arg(command, on ? "on" : "off"));
    }
    if (command == QLatin1String("sequence")) {
        quint32 sequence = 0;
        if (a.size() != 2 || !TextValues::parseWord(arg, &sequence)) {
            return error(QStringLiteral("usage: sequence N"));
        }
        // Overwrites the record's sequence word directly; this does not count as a state change,
        // so nothing is sent.
        control->setSequence(sequence);
        return ok(QStringLiteral("sequence=%1").arg(sequence));
    }
    if (command == QLatin1String("adopt")) {
        ControlService::AdoptPolicy policy{};
        if (a.size() != 2 || !ControlService::parseAdoptPolicy(arg, &policy)) {
            return error(QStringLiteral("usage: adopt first|takeover|never"));
        }
        control->setAdoptPolicy(policy);
        // Echoes the policy word as typed, which the parser has already matched exactly.
        return ok(QStringLiteral("adopt=%1").arg(arg));
    }
    if (command == QLatin1String("answer")) {
        ControlService::AnswerPolicy policy{};
        if (a.size() != 2 || !ControlService::parseAnswerPolicy(arg, &policy)) {
            return error(QStringLiteral("usage: answer all|served|none"));
        }
        control->setAnswerPolicy(policy);
        return ok(QStringLiteral("answer=%1").arg(arg));
    }
    if (command == QLatin1String("controller-timeout") || command == QLatin1String("announce")) {
        bool valid = false;
        // toInt runs before the size check, so a missing argument is an empty string and fails to
        // parse. Zero is allowed, and for announce it stops the periodic notification.
        const int ms = arg.toInt(&valid);
        if (a.size() != 2 || !valid || ms < 0) {
            return error(QStringLiteral("usage: %1 MS").arg(command));
        }
        if (command == QLatin1String("announce")) {
            control->setAnnounceInterval(ms);
        } else {
            control->setControllerTimeout(ms);
        }
        return ok(QStringLiteral("%1=%2").arg(command).arg(ms));
    }
    if (command == QLatin1String("notify")) {
        // Refused while serving none. While the unit is silent, notify sends nothing, yet the
        // reply is still ok.
        if (control->served() == 0) {
            return error(QStringLiteral("serving none"));
        }
        control->notify();
        return ok();
    }
    if (command == QLatin1String("drop-recv")) {
        // drop-recv off clears every receive drop set so far.
        if (a.size() == 2 && arg == QLatin1String("off")) {
            files->clearReceiveDrops();
            return ok(QStringLiteral("drop-recv off"));
        }
        int n = 0;
        int count = 1;
        // Only the command and N go to countArgument, because a third word is COUNT. Example:
        // "drop-recv 4 all" gives n=4 and count=-1, "drop-recv 2 3" gives n=2 and count=3, and a
        // bare "drop-recv" gives n=1 and count=1.
        bool valid = a.size() <= 3 && countArgument(a.mid(0, 2), &n);
        if (valid && a.size() == 3) {
            if (a.at(2) == QLatin1String("all")) {
                count = -1;
            } else {
                count = a.at(2).toInt(&valid);
                valid = valid && count >= 1;
            }
        }
        if (!valid) {
            return error(QStringLiteral("usage: drop-recv [N [COUNT|all]], or drop-recv off"));
        }
        files->addReceiveDrop(n, count);
        // The reply repeats COUNT, or all, exactly as typed.
        return ok(QStringLiteral("drop-recv %1").arg(n) +
                  (a.size() == 3 ? QLatin1Char(' ') + a.at(2) : QString()));
    }
    if (command == QLatin1String("drop-send") || command == QLatin1String("dup-send") ||
        command == QLatin1String("swap-send")) {
        int n = 0;
        if (a.size() > 2 || !countArgument(a, &n)) {
            return error(QStringLiteral("usage: %1 [N]").arg(command));
        }
        // The command name picks the fault kind; all three take the same optional N.
        files->addSendFault(n, command == QLatin1String("drop-send") ? FileService::Fault::Drop
                               : command == QLatin1String("dup-send")
                                   ? FileService::Fault::Duplicate
                                   : FileService::Fault::Swap);
        return ok(QStringLiteral("%1 %2").arg(command).arg(n));
    }
    if (command == QLatin1String("error-recv")) {
        bool validN = false;
        bool validCode = false;
        const int n = arg.toInt(&validN);
        // a.value(2) is empty when CODE is missing and fails to parse. CODE must fit 16 bits. Any
        // words after it, joined by single spaces, form the error text, which may be empty.
        const uint code = a.value(2).toUInt(&validCode);
        if (a.size() < 3 || !validN || n < 1 || !validCode || code > 0xffff) {
            return error(QStringLiteral("usage: error-recv N CODE [TEXT]"));
        }
        const QString text = a.mid(3).join(QLatin1Char(' '));
        files->addReceiveError(n, quint16(code), text.toUtf8());
        return ok(QStringLiteral("error-recv %1 %2").arg(n).arg(code));
    }
    if (command == QLatin1String("losses")) {
        // Joins packet numbers with commas, or gives "none" for an empty list, for example "ok
        // sent=3,7 received=none".
        const auto joined = [](const QList<qint64>& packets) {
            QStringList numbers;
            for (const qint64 packet : packets) {
                numbers << QString::number(packet);
            }
            return numbers.isEmpty() ? QStringLiteral("none") : numbers.join(QLatin1Char(','));
        };
        return ok(QStringLiteral("sent=%1 received=%2")
                      .arg(joined(files->lostSentPackets()), joined(files->lostReceivedPackets())));
    }
    if (command == QLatin1String("corrupt-crc")) {
        if (!files->corruptCrc()) {
            return error(QStringLiteral("no stored image of at least 4 bytes"));
        }
        return ok();
    }
    if (command == QLatin1String("load") || command == QLatin1String("load-raw")) {
        if (a.size() != 2) {
            return error(QStringLiteral("usage: %1 FILE").arg(command));
        }
        // load-raw stores the file unchanged; load wraps it first.
        if (!loadImage(files, arg, command == QLatin1String("load-raw"), &message)) {
            return error(message);
        }
        return ok(message);
    }
    if (command == QLatin1String("clear-image")) {
        files->clearImage();
        return ok();
    }
    if (command == QLatin1String("dump-image") || command == QLatin1String("dump-firmware") ||
        command == QLatin1String("dump-record") || command == QLatin1String("dump-own")) {
        if (a.size() != 2) {
            return error(QStringLiteral("usage: %1 FILE").arg(command));
        }
        QByteArray bytes;
        // dump-image and dump-record refuse when there is nothing to write. dump-firmware and
        // dump-own write whatever the services return, and the reply gives the byte count.
        if (command == QLatin1String("dump-image")) {
            if (!files->hasImage()) {
                return error(QStringLiteral("no stored image"));
            }
            bytes = files->image();
        } else if (command == QLatin1String("dump-firmware")) {
            bytes = files->firmware();
        } else if (command == QLatin1String("dump-record")) {
            if (control->lastReceived().isEmpty()) {
                return error(QStringLiteral("no control record received"));
            }
            bytes = control->lastReceived();
        } else {
            bytes = control->recordBytes();
        }
        if (!writeFile(arg, bytes, &message)) {
            return error(message);
        }
        return ok(QStringLiteral("bytes=%1").arg(bytes.size()));
    }
    if (command == QLatin1String("pad")) {
        int padding = 0;
        if (a.size() != 2 || !FileService::parsePadding(arg, &padding)) {
            return error(QStringLiteral("usage: pad none|blocks|BYTES"));
        }
        files->setPadding(padding);
        return ok(QStringLiteral("pad=%1").arg(arg));
    }
    if (command == QLatin1String("retransmit")) {
        bool validMs = false;
        bool validRetries = true;
        const int ms = arg.toInt(&validMs);
        // RETRIES defaults to 3. validRetries starts true, so a missing third word counts as
        // valid.
        const int retries = a.size() > 2 ? a.at(2).toInt(&validRetries) : 3;
        if (a.size() < 2 || a.size() > 3 || !validMs || !validRetries || ms < 0 || retries < 0) {
            return error(QStringLiteral("usage: retransmit MS [RETRIES]"));
        }
        files->setRetransmission(ms, retries);
        return ok();
    }
    if (command == QLatin1String("loss")) {
        double sent = 0;
        double received = 0;
        quint32 seed = 1;
        // parseLoss yields the sent and received rates, and the reply multiplies each by 100 for
        // display. SEED defaults to 1 and goes through the same word parser as masks.
        if (a.size() < 2 || a.size() > 3 || !FileService::parseLoss(arg, &sent, &received) ||
            (a.size() == 3 && !TextValues::parseWord(a.at(2), &seed))) {
            return error(QStringLiteral("usage: loss PERCENT[,PERCENT] [SEED]"));
        }
        files->setLoss(sent, received, seed);
        return ok(
            QStringLiteral("loss=%1,%2 seed=%3").arg(sent * 100).arg(received * 100).arg(seed));
    }
    if (command == QLatin1String("complete")) {
        bool valid = false;
        const int ms = arg.toInt(&valid);
        if (a.size() != 2 || !valid || ms < 0) {
            return error(QStringLiteral("usage: complete MS"));
        }
        files->setCompletionTime(ms);
        return ok();
    }
    if (command == QLatin1String("send-record")) {
        // The words after the command are passed on as key=value pairs.
        return sendRecord(a.mid(1));
    }
    if (command == QLatin1String("stray-tftp")) {
        return strayTftp(a.mid(1));
    }
    if (command == QLatin1String("help")) {
        return ok(QStringLiteral(
            "commands: status presence calls firmware mac volumes split serve silent sequence "
            "hold-sequence adopt answer controller-timeout announce notify drop-send dup-send "
            "swap-send drop-recv error-recv corrupt-crc load load-raw clear-image dump-image "
            "dump-firmware dump-record dump-own pad retransmit complete loss losses send-record "
            "stray-tftp ping quit"));
    }
    // Also reached when an empty line is passed straight to execute, giving "error unknown command
    // " with nothing after it.
    return error(QStringLiteral("unknown command %1").arg(command));
}

QString CommandConsole::sendRecord(const QStringList& arguments)
{
    // Starts from a zeroed record that carries the tag. It is sent from the second unit address to
    // the app address, with both ports set to the control port and the full record size; each
    // key=value argument then changes one of these.
    tavik_state record{};
    std::memcpy(record.tag, "ZOLM", 4);
    QHostAddress from = UnitAddresses::second();
    QHostAddress to = UnitAddresses::app();
    bool toBroadcast = false;
    quint16 fromPort = ControlService::CONTROL_PORT;
    quint16 toPort = ControlService::CONTROL_PORT;
    int size = int(sizeof(record));

    // Keys apply left to right, so base=own overwrites every record field set by an earlier key
    // and belongs first, while base=zero leaves the record as it is. Any malformed argument ends
    // the command without sending anything.
    for (const QString& argument : arguments) {
        const int eq = argument.indexOf(QLatin1Char('='));
        // eq <= 0 rejects both a missing '=' and an empty key such as "=5".
        if (eq <= 0) {
            return error(QStringLiteral("expected key=value, got %1").arg(argument));
        }
        const QString key = argument.left(eq);
        const QString value = argument.mid(eq + 1);
        quint32 word = 0;
        // Parsed for every argument up front. A key not handled before the isWord test gets "not a
        // number" for a non-numeric value, even when the key itself is unknown.
        const bool isWord = TextValues::parseWord(value, &word);
        quint32 address = 0;
        if (key == QLatin1String("base")) {
            if (value == QLatin1String("own")) {
                const QByteArray own = control->recordBytes();
                std::memcpy(static_cast<void*>(&record), own.constData(), sizeof(record));
            } else if (value != QLatin1String("zero")) {
                return error(QStringLiteral("base is zero or own"));
            }
        } else if (key == QLatin1String("from") || key == QLatin1String("to")) {
            // to=broadcast only sets a flag. The broadcast address is worked out after the loop
            // from the final from address, so from= may come after it, and a later to=ADDRESS
            // cancels it.
            if (key == QLatin1String("to") && value == QLatin1String("broadcast")) {
                toBroadcast = true;
                continue;
            }
            // Address 0 is refused for from and to, although unit= takes whatever
            // UnitAddresses::parse yields.
            if (!UnitAddresses::parse(value, &address) || address == 0) {
                return error(QStringLiteral("%1: no address %2").arg(key, value));
            }
            (key == QLatin1String("from") ? from : to) = QHostAddress(address);
            if (key == QLatin1String("to")) {
                toBroadcast = false;
            }
        } else if (key == QLatin1String("firmware")) {
            std::array<unsigned char, 4> version{};
            if (!TextValues::parseVersion(value, &version)) {
                return error(QStringLiteral("firmware: A.B.C.D"));
            }
            std::memcpy(record.firmwareVersion, version.data(), 4);
        } else if (key == QLatin1String("mac")) {
            std::array<unsigned char, 6> mac{};
            if (!TextValues::parseMac(value, &mac)) {
                return error(QStringLiteral("mac: XX:XX:XX:XX:XX:XX"));
            }
            std::memcpy(record.macAddress, mac.data(), 6);
        } else if (key == QLatin1String("unit")) {
            if (!UnitAddresses::parse(value, &address)) {
                return error(QStringLiteral("unit: no address %1").arg(value));
            }
            record.setUnitAddressValue(address);
        } else if (!isWord) {
            return error(QStringLiteral("%1: not a number: %2").arg(key, value));
        } else if (key == QLatin1String("port")) {
            // Ports keep only the low 16 bits, so port=70000 becomes 4464.
            toPort = quint16(word);
        } else if (key == QLatin1String("from-port")) {
            fromPort = quint16(word);
        } else if (key == QLatin1String("size")) {
            // Capped at the receive buffer size; the padding step below applies it.
            size = int(qMin<quint32>(word, quint32(TAVIK_RECEIVE_BUFFER_SIZE)));
        } else if (key == QLatin1String("kind")) {
            record.senderKind.set(word);
        } else if (key == QLatin1String("takeover")) {
            record.takeOver.set(word);
        } else if (key == QLatin1String("sequence")) {
            record.sequence.set(word);
        } else if (key == QLatin1String("reserved")) {
            record.reserved.set(word);
        } else if (key == QLatin1String("headset")) {
            record.headsetVolume.set(word);
        } else if (key == QLatin1String("room")) {
            record.roomVolume.set(word);
        } else if (key == QLatin1String("record")) {
            record.recordVolume.set(word);
        } else if (key == QLatin1String("split")) {
            record.classSplit.set(word);
        } else if (key == QLatin1String("calls")) {
            record.callsMask.set(word);
        } else if (key == QLatin1String("presence")) {
            record.healthyMask.set(word);
        } else if (key == QLatin1String("tone")) {
            // Keeps only the low byte, so tone=300 becomes 44.
            record.fennicTone = static_cast<unsigned char>(word);
        } else {
            return error(QStringLiteral("unknown key %1").arg(key));
        }
    }
    if (from.isNull()) {
        return error(QStringLiteral("no sending address (ZO_UNIT_ADDR2 not set; give from=)"));
    }
    if (toBroadcast) {
        to = UnitAddresses::broadcastFor(from);
        if (to.isNull()) {
            return error(QStringLiteral("no broadcast address for %1").arg(from.toString()));
        }
    }
    if (to.isNull()) {
        return error(QStringLiteral("no destination (ZO_APP_ADDR not set; give to=)"));
    }
    QByteArray datagram(reinterpret_cast<const char*>(&record), int(sizeof(record)));
    // With truncation on, leftJustified both cuts and pads. size=100 sends the first 100 bytes of
    // the record, and a size above the record's length appends zero bytes up to that size.
    datagram = datagram.leftJustified(size, '\0', true);
    QString message;
    // sendFrom binds its own socket to the chosen source, so the datagram really leaves from that
    // address and port.
    if (!control->sendFrom(from, fromPort, to, toPort, datagram, &message)) {
        return error(message);
    }
    return ok(QStringLiteral("sent %1 bytes from %2:%3 to %4:%5")
                  .arg(datagram.size())
                  .arg(from.toString())
                  .arg(fromPort)
                  .arg(to.toString())
                  .arg(toPort));
}

QString CommandConsole::strayTftp(const QStringList& a)
{
    const QString usage =
        QStringLiteral("usage: stray-tftp data|ack BLOCK port|address|ADDRESS:PORT [LENGTH]");
    // Takes three or four words: the kind (data or ack), the block, the source and an optional
    // length.
    if (a.size() < 3 || a.size() > 4 ||
        (a.at(0) != QLatin1String("data") && a.at(0) != QLatin1String("ack"))) {
        return error(usage);
    }
    bool valid = false;
    // Base 0 accepts decimal, 0x hex or 0-prefixed octal, so "0x10" is block 16; the value must
    // fit 16 bits.
    const uint strayBlock = a.at(1).toUInt(&valid, 0);
    if (!valid || strayBlock > 0xffff) {
        return error(usage);
    }
    // LENGTH defaults to a full block and may range from 0 to BLOCK_SIZE.
    int length = TftpPacket::BLOCK_SIZE;
    if (a.size() == 4) {
        length = a.at(3).toInt(&valid);
        if (!valid || length < 0 || length > TftpPacket::BLOCK_SIZE) {
            return error(usage);
        }
    }
    QHostAddress from;
    quint16 fromPort = 0;
    const QString source = a.at(2);
    if (source == QLatin1String("port")) {
        // The unit's own address, but not port 69.
        from = UnitAddresses::unit();
        if (from.isNull()) {
            from = QHostAddress(QHostAddress::AnyIPv4);
        }
    } else if (source == QLatin1String("address")) {
        // The right port, but from a different address: the second unit address.
        from = UnitAddresses::second();
        fromPort = FileService::PORT;
        if (from.isNull()) {
            return error(QStringLiteral("ZO_UNIT_ADDR2 not set"));
        }
    } else {
        // Splits at the last colon. colon <= 0 rejects a missing colon and an empty address part,
        // and address 0 is refused.
        const int colon = source.lastIndexOf(QLatin1Char(':'));
        quint32 address = 0;
        const uint port = source.mid(colon + 1).toUInt(&valid);
        if (colon <= 0 || !valid || port > 0xffff ||
            !UnitAddresses::parse(source.left(colon), &address) || address == 0) {
            return error(usage);
        }
        from = QHostAddress(address);
        fromPort = quint16(port);
    }
    QString message;
    if (!files->sendStray(a.at(0) == QLatin1String("data"), quint16(strayBlock), length, from,
                          fromPort, &message)) {
        return error(message);
    }
    // The reply reports the peer and port that FileService recorded as the destination.
    return ok(QStringLiteral("sent to %1:%2")
                  .arg(files->lastPeer().toString())
                  .arg(files->lastPeerPort()));
}
