// zelvor-tusim: a simulated Teacher Unit for tests and demonstrations.
//
// It binds UDP ports 8080, 8083 and 69 on every address and answers control
// applications there, so it must only ever run inside the namespaces of
// tools/netns/zo-netns-run. Options and commands: README.md beside this file.

#include "commandconsole.h"
#include "controlservice.h"
#include "fileservice.h"
#include "link/firmwareversion.h"
#include "textvalues.h"
#include "unitaddresses.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

// Prints the message to standard error after the program's name and ends the process with status
// 2; callers rely on it never returning, so no check below needs an else branch.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "zelvor-tusim: %s\n", message.toLocal8Bit().constData());
    std::exit(2);
}

// Reads option `name` as a whole number of at least zero: "1500" gives 1500, while "-1" or "1.5"
// ends the program. "0" passes, and several options' help texts give it as "never".
int msOption(const QCommandLineParser& parser, const QString& name)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0) {
        fail(QStringLiteral("--%1 takes a number of milliseconds").arg(name));
    }
    return value;
}

// Reads option `name` as a 32-bit word through TextValues::parseWord, so "0x10" and "16" both give
// 16; anything else, or a value above 0xffffffff, ends the program.
quint32 wordOption(const QCommandLineParser& parser, const QString& name)
{
    quint32 value = 0;
    if (!TextValues::parseWord(parser.value(name), &value)) {
        fail(QStringLiteral("--%1 takes a number (decimal or 0x hexadecimal)").arg(name));
    }
    return value;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelvor-tusim"));
    // Each qInfo line starts with "tusim" and the time since the process started, so these lines
    // can be told apart from other output.
    qSetMessagePattern(QStringLiteral("tusim %{time process}: %{message}"));
    // Line-buffers standard output so that each line written there, the final "ready" line
    // included, reaches a pipe as soon as it ends rather than when a buffer fills.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Teacher Unit. Run it only inside tools/netns/zo-netns-run namespaces."));
    parser.addHelpOption();
    // Each option has a name, help text and, where it takes a value, a value name and a default;
    // the two without a value name, hold-sequence and silent, are plain switches tested with
    // isSet.
    const QList<QCommandLineOption> options = {
        {QStringLiteral("firmware"), QStringLiteral("Firmware version a.b.c.d."),
         QStringLiteral("version"), QStringLiteral("0.0.0.91")},
        {QStringLiteral("mac"), QStringLiteral("MAC address."), QStringLiteral("mac"),
         QStringLiteral("02:5a:4f:00:00:01")},
        {QStringLiteral("presence"), QStringLiteral("Presence mask (bit n-1: station n)."),
         QStringLiteral("mask"), QStringLiteral("0")},
        {QStringLiteral("calls"), QStringLiteral("Call mask (bit n-1: station n)."),
         QStringLiteral("mask"), QStringLiteral("0")},
        {QStringLiteral("volumes"), QStringLiteral("Headset, room and record volumes."),
         QStringLiteral("h,r,c"), QStringLiteral("30,0,0")},
        {QStringLiteral("sequence"), QStringLiteral("First sequence number."), QStringLiteral("n"),
         QStringLiteral("1")},
        {QStringLiteral("hold-sequence"), QStringLiteral("Never change the sequence number.")},
        {QStringLiteral("image"),
         QStringLiteral("Database file to hold as the stored image (header made for it)."),
         QStringLiteral("file")},
        {QStringLiteral("raw-image"), QStringLiteral("File to hold as the stored image, as it is."),
         QStringLiteral("file")},
        {QStringLiteral("store"),
         QStringLiteral("Keep the stored image in this file across runs (loaded when present)."),
         QStringLiteral("file")},
        {QStringLiteral("serve"), QStringLiteral("Controller served at start (address or none)."),
         QStringLiteral("address"), QStringLiteral("none")},
        {QStringLiteral("adopt"), QStringLiteral("Adoption policy: first, takeover or never."),
         QStringLiteral("policy"), QStringLiteral("first")},
        {QStringLiteral("answer"), QStringLiteral("Answer policy: all, served or none."),
         QStringLiteral("policy"), QStringLiteral("all")},
        {QStringLiteral("controller-timeout"),
         QStringLiteral("Drop a served controller silent this long (0: never)."),
         QStringLiteral("ms"), QStringLiteral("10000")},
        {QStringLiteral("announce"),
         QStringLiteral("Also send the record to the served controller this often (0: never)."),
         QStringLiteral("ms"), QStringLiteral("0")},
        {QStringLiteral("silent"), QStringLiteral("Start silent on the control port.")},
        {QStringLiteral("pad"), QStringLiteral("Padding on read: none, blocks or a byte count."),
         QStringLiteral("pad"), QStringLiteral("none")},
        {QStringLiteral("retransmit"), QStringLiteral("TFTP retransmission time (0: never)."),
         QStringLiteral("ms"), QStringLiteral("1000")},
        {QStringLiteral("retries"), QStringLiteral("TFTP retransmissions before giving up."),
         QStringLiteral("n"), QStringLiteral("3")},
        {QStringLiteral("complete"),
         QStringLiteral("A firmware write that stops after a full block ends after this (stored "
                        "when as long as its header says)."),
         QStringLiteral("ms"), QStringLiteral("1500")},
        {QStringLiteral("loss"),
         QStringLiteral("Lose this share of the TFTP packets, in percent: P each way, or "
                        "SENT,RECEIVED."),
         QStringLiteral("percent"), QStringLiteral("0")},
        {QStringLiteral("loss-seed"), QStringLiteral("Seed of the packet loss."),
         QStringLiteral("n"), QStringLiteral("1")},
    };
    parser.addOptions(options);
    // Handles --help itself and ends the process on an unknown option.
    parser.process(app);
    // Every input comes through options, so any leftover word is an error, and the first one is
    // named.
    if (!parser.positionalArguments().isEmpty()) {
        fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    }

    ControlService control;
    FileService files;

    std::array<unsigned char, 4> version{};
    if (!TextValues::parseVersion(parser.value(QStringLiteral("firmware")), &version)) {
        fail(QStringLiteral("--firmware takes a.b.c.d"));
    }
    // The MAC takes six two-digit hexadecimal pairs with ":" or "-" between them.
    std::array<unsigned char, 6> mac{};
    if (!TextValues::parseMac(parser.value(QStringLiteral("mac")), &mac)) {
        fail(QStringLiteral("--mac takes xx:xx:xx:xx:xx:xx"));
    }
    // The default "30,0,0" splits into three words; two or four parts, or a part that is no
    // number, end the program.
    const QStringList volumes = parser.value(QStringLiteral("volumes")).split(QLatin1Char(','));
    quint32 v[3] = {0, 0, 0};
    if (volumes.size() != 3 || !TextValues::parseWord(volumes.at(0), &v[0]) ||
        !TextValues::parseWord(volumes.at(1), &v[1]) ||
        !TextValues::parseWord(volumes.at(2), &v[2])) {
        fail(QStringLiteral("--volumes takes headset,room,record"));
    }
    quint32 served = 0;
    // Besides "none", the served controller may be a dotted address or one of the names "unit",
    // "addr2", "addr3" or "app", read from the environment; a name whose variable is unset fails
    // here.
    if (!UnitAddresses::parse(parser.value(QStringLiteral("serve")), &served)) {
        fail(QStringLiteral("--serve takes an IPv4 address or none"));
    }
    ControlService::AdoptPolicy adopt{};
    if (!ControlService::parseAdoptPolicy(parser.value(QStringLiteral("adopt")), &adopt)) {
        fail(QStringLiteral("--adopt takes first, takeover or never"));
    }
    ControlService::AnswerPolicy answer{};
    if (!ControlService::parseAnswerPolicy(parser.value(QStringLiteral("answer")), &answer)) {
        fail(QStringLiteral("--answer takes all, served or none"));
    }

    // The initial state is set before the sockets exist, so nothing is sent
    // and the sequence number starts where --sequence says.
    control.setFirmwareVersion(version);
    control.setMacAddress(mac);
    control.setPresenceMask(wordOption(parser, QStringLiteral("presence")));
    control.setCallsMask(wordOption(parser, QStringLiteral("calls")));
    control.setVolumes(v[0], v[1], v[2]);
    control.serve(served);
    control.setSequence(wordOption(parser, QStringLiteral("sequence")));
    control.setHoldSequence(parser.isSet(QStringLiteral("hold-sequence")));
    control.setAdoptPolicy(adopt);
    control.setAnswerPolicy(answer);
    control.setControllerTimeout(msOption(parser, QStringLiteral("controller-timeout")));
    control.setAnnounceInterval(msOption(parser, QStringLiteral("announce")));
    // Only turned on here; without --silent the service keeps its own starting state.
    if (parser.isSet(QStringLiteral("silent"))) {
        control.setSilent(true);
    }

    int padding = 0;
    // "none" gives 0, "blocks" gives -1 (pad to whole blocks and end with an empty one), and a
    // number gives that many zero bytes after the image on each read.
    if (!FileService::parsePadding(parser.value(QStringLiteral("pad")), &padding)) {
        fail(QStringLiteral("--pad takes none, blocks or a byte count"));
    }
    files.setPadding(padding);
    // --retries goes through the same non-negative number check as the times, and a retransmission
    // time of 0 passes, which the option's help text gives as "never".
    files.setRetransmission(msOption(parser, QStringLiteral("retransmit")),
                            msOption(parser, QStringLiteral("retries")));
    files.setCompletionTime(msOption(parser, QStringLiteral("complete")));
    double lossSent = 0;
    double lossReceived = 0;
    // "5" loses 5% each way and "2,10" loses 2% of sent and 10% of received packets; the shares
    // come back as fractions of 1 and, with the seed, start both loss generators.
    if (!FileService::parseLoss(parser.value(QStringLiteral("loss")), &lossSent, &lossReceived)) {
        fail(QStringLiteral("--loss takes a percentage, or two separated by a comma"));
    }
    files.setLoss(lossSent, lossReceived, wordOption(parser, QStringLiteral("loss-seed")));
    QString message;
    // When --image and --raw-image are both given, both are loaded, --image first; the flag passed
    // is true only for --raw-image, which is held as it is rather than given a header.
    for (const QString& name : {QStringLiteral("image"), QStringLiteral("raw-image")}) {
        if (parser.isSet(name) &&
            !CommandConsole::loadImage(&files, parser.value(name),
                                       name == QLatin1String("raw-image"), &message)) {
            fail(message);
        }
    }

    // The store file is set before it is loaded, and it is loaded raw after --image and
    // --raw-image. A missing store file is no error, so a first run starts from the other options.
    if (parser.isSet(QStringLiteral("store"))) {
        const QString store = parser.value(QStringLiteral("store"));
        files.setStoreFile(store);
        if (QFileInfo::exists(store) && !CommandConsole::loadImage(&files, store, true, &message)) {
            fail(message);
        }
    }

    // The control ports are bound first; when that fails, the file service is not tried, and the
    // one message holds whichever error came.
    if (!control.bind(&message) || !files.bind(&message)) {
        fail(QStringLiteral("cannot bind: %1").arg(message));
    }
    // The console is made only once both binds have succeeded and holds both services by pointer;
    // declared after them, it is destroyed before them.
    CommandConsole console(&control, &files);
    // The unit's address is read from ZO_UNIT_ADDR, and the version bytes are turned into text
    // through firmwareVersionFromBytes.
    qInfo().noquote() << "Teacher Unit simulator on" << UnitAddresses::unit().toString()
                      << "firmware" << firmwareVersionFromBytes(version.data()) << "MAC"
                      << TextValues::mac(mac.data());
    // A process reading standard output can start talking to the simulator once this line appears,
    // since both services are bound by then; the explicit flush sends the line out at once.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // Runs the event loop, where all the services' work happens, until the application quits; its
    // exit code becomes main's.
    return app.exec();
}
