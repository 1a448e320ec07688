/*
 * Qt Test suite that drives a simulated unit, started through UnitSimulator, from the test's side
 * of the network. A UDP socket bound to port 8080 plays the control application: it sends
 * hand-built records and reads the unit's answer records. TftpTestClient is used for the unit's
 * file service. Tests steer the simulator with text commands (`unit.command`) and check it through
 * `unit.status` counters. `init` starts a fresh simulator with DEFAULT_OPTIONS before each test,
 * and `cleanup` stops it and empties the shared socket, so no record leaks into the next test.
 */
#include "link/tavikstate.h"
#include "link/tftppacket.h"
#include "tftptestclient.h"
#include "unitsimulator.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include <cstring>

// Registers DatabaseImageCheck with Qt's metatype system so its values can be held in a QVariant.
Q_DECLARE_METATYPE(DatabaseImageCheck)

// The simulated Teacher Unit seen from the app namespace: its answers to
// hand-made control records, its file service and its factory MAC port.
class TestSimulator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each _data slot fills the rows that its namesake reads with QFETCH; the namesake runs once
    // per row, with init and cleanup around each run.
    void answersControllerRecord_data();
    void answersControllerRecord();
    void sequenceFollowsState_data();
    void sequenceFollowsState();
    void recordsNotFollowed_data();
    void recordsNotFollowed();
    void otherControllerAnsweredNotFollowed();
    void takeOverSwitches();
    void silentControllerDropped();
    void silentUnit();
    void craftedRecord_data();
    void craftedRecord();
    void lastRecordDump();
    void factoryMacDatagram_data();
    void factoryMacDatagram();

    // File-service tests: transfers over TFTP, stored images, and loss, duplication and refusal
    // steered by simulator commands.
    void tftpRoundTrip_data();
    void tftpRoundTrip();
    void loadedImages_data();
    void loadedImages();
    void firmwareImage_data();
    void firmwareImage();
    void imageKeptAcrossRuns();
    void readWithoutImage();
    void sendFaults_data();
    void sendFaults();
    void droppedRequest();
    void strayPackets_data();
    void strayPackets();
    void refusedDatagram_data();
    void refusedDatagram();
    void droppedFromThenOn();
    void lossSameRunAfterRun();

private:
    // Extra options are appended after DEFAULT_OPTIONS, which lets a test restart the unit with
    // its own settings.
    bool startSimulator(const QStringList& extra = {});
    tavik_state controllerRecord() const;
    void sendRecord(const tavik_state& record, const QHostAddress& to);
    void sendBytes(const QByteArray& bytes, const QHostAddress& to, quint16 port = 8080);
    // The next record from the unit's port 8080 (own broadcasts skipped).
    bool nextUnitRecord(tavik_state* record, int timeoutMs = 3000);
    // Discards the record; used to prove that nothing answered within `timeoutMs`.
    bool anyUnitRecord(int timeoutMs);
    void drain();
    // Sends a controller record and takes the unit's answer.
    tavik_state exchange(const tavik_state& record);
    QString statusOf(const QString& key) { return unit.status(key); }
    QString tempPath(const QString& name) const { return dir.filePath(name); }
    QByteArray readFile(const QString& path) const;
    void writeFile(const QString& path, const QByteArray& bytes) const;

    // `control` is bound once in initTestCase and shared by every test. `dir` holds the files
    // dumped or loaded in a test.
    UnitSimulator unit;
    QUdpSocket control;
    QHostAddress unitAddress;
    QHostAddress appAddress;
    QTemporaryDir dir;
};

namespace {

// These values come back in answers: presence 0x5 as healthyMask, calls 0x2 as callsMask, and the
// firmware and MAC as bytes 01020304 and 021122334455.
const QStringList DEFAULT_OPTIONS = {
    QStringLiteral("--presence"), QStringLiteral("0x5"),
    QStringLiteral("--calls"),    QStringLiteral("0x2"),
    QStringLiteral("--firmware"), QStringLiteral("1.2.3.4"),
    QStringLiteral("--mac"),      QStringLiteral("02:11:22:33:44:55")};

// Deterministic filler whose content depends on the seed. The i >> 8 term shifts the sequence
// every 256 bytes. For example, with seed 1, byte 0 is 17 and byte 1 is 31 + 17 = 48.
QByteArray pattern(int size, int seed = 1)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) {
        data[i] = char((i * 31 + seed * 17 + (i >> 8)) & 0xff);
    }
    return data;
}

// A firmware image as the program's is laid out: "ZOTU", a layout version
// and the image's size in its first twelve bytes (big-endian), then filler.
QByteArray firmwarePattern(int size, quint32 statedSize)
{
    // Seed 3 filler is overwritten by the header. Bytes 4–7 become 00 00 00 01, and bytes 8–11
    // hold statedSize big-endian; 48640 is 0xBE00, which gives 00 00 BE 00.
    QByteArray image = pattern(size, 3);
    image.replace(0, 4, "ZOTU");
    for (int i = 0; i < 4; ++i) {
        image[4 + i] = char(i == 3 ? 1 : 0);
        image[8 + i] = char(statedSize >> (24 - 8 * i));
    }
    return image;
}

// The numbers of a "losses" reply for one way ("sent" or "received"), up to
// and with `last`.
QList<qint64> lostUpTo(const QString& reply, const QString& way, qint64 last)
{
    // Works on replies such as "ok sent=2,9,130 received=none". For way "sent" and last 100 it
    // returns [2, 9]: the part after "sent=" is split on commas, and "none" and numbers above
    // `last` are dropped.
    QList<qint64> numbers;
    for (const QString& part : reply.split(QLatin1Char(' '))) {
        if (!part.startsWith(way + QLatin1Char('='))) {
            continue;
        }
        for (const QString& n : part.mid(way.size() + 1).split(QLatin1Char(','))) {
            if (n != QLatin1String("none") && n.toLongLong() <= last) {
                numbers << n.toLongLong();
            }
        }
    }
    return numbers;
}

QByteArray bytesOf(const tavik_state& record)
{
    // The raw bytes of the struct, exactly as sent on the wire by sendRecord.
    return QByteArray(reinterpret_cast<const char*>(&record), int(sizeof(record)));
}

} // namespace

void TestSimulator::initTestCase()
{
    // The environment variables read here and in craftedRecord come from the runner named in the
    // message; without them the whole suite fails at once.
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
    QVERIFY(dir.isValid());
    unitAddress = QHostAddress(qEnvironmentVariable("ZO_UNIT_ADDR"));
    appAddress = QHostAddress(qEnvironmentVariable("ZO_APP_ADDR"));
    QCOMPARE(appAddress.toString(), QStringLiteral("10.213.0.1"));
    // Port 8080 is bound for the whole run, because unit records are received here, on port 8080.
    QVERIFY(control.bind(QHostAddress::AnyIPv4, 8080));
}

void TestSimulator::init()
{
    // Every test starts from a fresh simulator with DEFAULT_OPTIONS; tests needing other options
    // restart it through startSimulator.
    QVERIFY2(startSimulator(), qPrintable(unit.lastError()));
    QCOMPARE(unit.address(), unitAddress.toString());
}

void TestSimulator::cleanup()
{
    unit.stop();
    // Draining after stopping keeps late records from this test out of the next one.
    drain();
}

bool TestSimulator::startSimulator(const QStringList& extra)
{
    // Stopping first allows a restart in the middle of a test; draining drops records from the old
    // instance.
    unit.stop();
    drain();
    return unit.start(DEFAULT_OPTIONS + extra);
}

tavik_state TestSimulator::controllerRecord() const
{
    // Value-initialising zero-fills every field, so the reserved word stays 0 unless a test sets
    // it. Sequence 41 reappears as last-sequence in lastRecordDump.
    tavik_state record{};
    std::memcpy(record.tag, "ZOLM", 4);
    record.sequence.set(41);
    record.headsetVolume.set(40);
    record.roomVolume.set(7);
    record.recordVolume.set(9);
    record.classSplit.set(1);
    // Every mix word gets a distinct value per output and word, so a copied routing block can be
    // checked byte for byte.
    for (int o = 0; o < TAVIK_OUTPUTS; ++o) {
        for (int w = 0; w < TAVIK_WORDS_PER_OUTPUT; ++w) {
            record.leftMix[o][w].set(0x01000000u * quint32(o) + quint32(w + 1));
            record.rightMix[o][w].set(0x00010000u * quint32(o) + 0x100u * quint32(w + 1));
        }
    }
    record.teacherMic = 1;
    record.setFennicTone(5);
    // Sender kind 1 marks a controller; recordsNotFollowed sets 0 to pose as another unit.
    record.senderKind.set(1);
    return record;
}

void TestSimulator::sendBytes(const QByteArray& bytes, const QHostAddress& to, quint16 port)
{
    QCOMPARE(control.writeDatagram(bytes, to, port), qint64(bytes.size()));
}

void TestSimulator::sendRecord(const tavik_state& record, const QHostAddress& to)
{
    sendBytes(bytesOf(record), to);
}

bool TestSimulator::nextUnitRecord(tavik_state* record, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // When a wait times out, the loop goes back to the deadline check instead of leaving, so a
    // short wake-up does not end the search early.
    while (!deadline.hasExpired()) {
        if (!control.hasPendingDatagrams() &&
            !control.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            continue;
        }
        // All pending datagrams are read in turn. The first one from the unit's port 8080 is
        // returned; anything else is dropped.
        while (control.hasPendingDatagrams()) {
            const QNetworkDatagram d = control.receiveDatagram(int(TAVIK_RECEIVE_BUFFER_SIZE));
            const QHostAddress from(d.senderAddress().toIPv4Address());
            // A broadcast sent by this socket is also delivered back to it, so the app's own
            // address is skipped.
            if (from == appAddress) {
                continue; // our own broadcast
            }
            if (from == unitAddress && d.senderPort() == 8080) {
                *record =
                    tavikStateFromDatagram(d.data().constData(), std::size_t(d.data().size()));
                return true;
            }
        }
    }
    return false;
}

bool TestSimulator::anyUnitRecord(int timeoutMs)
{
    tavik_state record{};
    return nextUnitRecord(&record, timeoutMs);
}

void TestSimulator::drain()
{
    while (control.hasPendingDatagrams()) {
        // Each pending datagram is read, up to 2000 bytes, and discarded.
        control.receiveDatagram(2000);
    }
}

tavik_state TestSimulator::exchange(const tavik_state& record)
{
    // The socket is emptied first so the answer cannot be a record left over from earlier.
    drain();
    sendRecord(record, unitAddress);
    tavik_state answer{};
    if (!nextUnitRecord(&answer)) {
        // On a timeout the cleared record is returned, so the caller's checks on its fields fail
        // instead of this helper.
        qWarning("no answer from the unit");
        answer.clear();
    }
    return answer;
}

QByteArray TestSimulator::readFile(const QString& path) const
{
    QFile file(path);
    // A missing file reads as empty, so a comparison with the expected contents fails visibly.
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

void TestSimulator::writeFile(const QString& path, const QByteArray& bytes) const
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// ---------------------------------------------------------------- control

void TestSimulator::answersControllerRecord_data()
{
    QTest::addColumn<bool>("broadcast");
    QTest::newRow("unicast") << false;
    QTest::newRow("broadcast") << true;
}

void TestSimulator::answersControllerRecord()
{
    QFETCH(bool, broadcast);
    const tavik_state sent = controllerRecord();
    drain();
    // The row chooses between the unit's own address and the subnet broadcast address.
    sendRecord(sent, broadcast ? QHostAddress(QStringLiteral("10.213.0.255")) : unitAddress);
    tavik_state answer{};
    QVERIFY(nextUnitRecord(&answer));

    QCOMPARE(QByteArray(answer.tag, 4), QByteArray("ZOLM"));
    QCOMPARE(QHostAddress(answer.unitAddressValue()), appAddress);
    // The answer must not call itself a controller.
    QVERIFY(answer.senderKind.get() != 1);
    QCOMPARE(answer.reserved.get(), 0u);
    QCOMPARE(answer.healthyMask.get(), 0x5u);
    QCOMPARE(answer.callsMask.get(), 0x2u);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(answer.firmwareVersion), 4).toHex(),
             QByteArray("01020304"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(answer.macAddress), 6).toHex(),
             QByteArray("021122334455"));
    // Volumes, split and both routing blocks come from the controller served.
    const QByteArray answerBytes = bytesOf(answer);
    const QByteArray sentBytes = bytesOf(sent);
    // The bytes from 20 up to 828 are compared as hex, so a mismatch prints which bytes differ.
    QCOMPARE(answerBytes.mid(20, 828 - 20).toHex(), sentBytes.mid(20, 828 - 20).toHex());
    QCOMPARE(answer.getFennicTone(), static_cast<unsigned char>(5));

    QCOMPARE(statusOf(QStringLiteral("serving")), appAddress.toString());
    QCOMPARE(statusOf(QStringLiteral("last-to")),
             broadcast ? QStringLiteral("broadcast") : QStringLiteral("unicast"));
    QCOMPARE(statusOf(broadcast ? QStringLiteral("broadcast") : QStringLiteral("unicast")),
             QStringLiteral("1"));
}

void TestSimulator::sequenceFollowsState_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");

    // Each row gives a simulator command, the offset in the unit's record where its value lands,
    // and the bytes expected there; for example, "calls 16" puts 00000010 at 828.
    QTest::newRow("presence") << "presence 0x80000101" << 832 << QByteArray::fromHex("80000101");
    QTest::newRow("calls") << "calls 16" << 828 << QByteArray::fromHex("00000010");
    QTest::newRow("firmware") << "firmware 0.0.0.9" << 836 << QByteArray::fromHex("00000009");
    QTest::newRow("mac") << "mac 02:aa:bb:cc:dd:ee" << 856 << QByteArray::fromHex("02aabbccddee");
}

void TestSimulator::sequenceFollowsState()
{
    QFETCH(QString, command);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);

    tavik_state record = controllerRecord();
    // This first exchange makes the app the served controller. The answer's sequence is the unit's
    // own counter, not the 41 sent.
    const tavik_state first = exchange(record);
    QCOMPARE(QHostAddress(first.unitAddressValue()), appAddress);
    // The same state again, with a new controller sequence: nothing changed.
    record.sequence.increment();
    const tavik_state again = exchange(record);
    QCOMPARE(again.sequence.get(), first.sequence.get());

    // Draining before the command makes the next record received the one caused by the change.
    drain();
    QVERIFY(unit.command(command).startsWith(QLatin1String("ok")));
    // The served controller hears of the change at once.
    tavik_state told{};
    QVERIFY(nextUnitRecord(&told));
    QVERIFY(told.sequence.get() != first.sequence.get());
    QCOMPARE(bytesOf(told).mid(offset, bytes.size()).toHex(), bytes.toHex());

    record.sequence.increment();
    const tavik_state answer = exchange(record);
    // Nothing changed since the record sent at once, so the sequence stays where that record left
    // it.
    QCOMPARE(answer.sequence.get(), told.sequence.get());

    // A new volume from the controller is state too.
    record.headsetVolume.set(77);
    // A changed headset volume from the served controller changes the unit's state, so its
    // sequence moves.
    const tavik_state changed = exchange(record);
    QVERIFY(changed.sequence.get() != told.sequence.get());
    QCOMPARE(changed.headsetVolume.get(), 77u);
}

void TestSimulator::recordsNotFollowed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("counter");
    // Each row names how the record is spoiled and the status counter expected to count it.
    QTest::newRow("reserved word set") << "reserved"
                                       << "ignored-reserved";
    QTest::newRow("from another unit") << "unit"
                                       << "ignored-unit";
    QTest::newRow("not from port 8080") << "port"
                                        << "ignored-port";
}

void TestSimulator::recordsNotFollowed()
{
    QFETCH(QString, kind);
    QFETCH(QString, counter);

    tavik_state record = controllerRecord();
    if (kind == QLatin1String("reserved")) {
        record.reserved.set(1);
    } else if (kind == QLatin1String("unit")) {
        record.senderKind.set(0);
    }
    drain();
    if (kind == QLatin1String("port")) {
        // A second socket on a system-chosen port sends the record, so its source port is not
        // 8080.
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress::AnyIPv4, 0));
        other.writeDatagram(bytesOf(record), unitAddress, 8080);
        // QTRY_COMPARE polls the status until it matches or its default timeout passes.
        QTRY_COMPARE(statusOf(counter), QStringLiteral("1"));
    } else {
        sendRecord(record, unitAddress);
        QTRY_COMPARE(statusOf(counter), QStringLiteral("1"));
    }
    // An ignored record must neither make the app the served controller nor be answered.
    QCOMPARE(statusOf(QStringLiteral("serving")), QStringLiteral("none"));
    QCOMPARE(statusOf(QStringLiteral("answered")), QStringLiteral("0"));
    QVERIFY(!anyUnitRecord(300));
}

void TestSimulator::otherControllerAnsweredNotFollowed()
{
    // Makes another address the served controller before the app sends anything.
    QVERIFY(unit.command(QStringLiteral("serve 10.213.0.3")).startsWith(QLatin1String("ok")));
    tavik_state record = controllerRecord();
    record.headsetVolume.set(55);
    const tavik_state answer = exchange(record);
    QCOMPARE(QHostAddress(answer.unitAddressValue()).toString(), QStringLiteral("10.213.0.3"));
    // The 55 sent is not taken up: the answer keeps 30 and an empty first mix word, because the
    // app is not served.
    QCOMPARE(answer.headsetVolume.get(), 30u);
    QCOMPARE(answer.leftMix[0][0].get(), 0u);
    QCOMPARE(statusOf(QStringLiteral("serving")), QStringLiteral("10.213.0.3"));
}

void TestSimulator::takeOverSwitches()
{
    QVERIFY(unit.command(QStringLiteral("serve 10.213.0.3")).startsWith(QLatin1String("ok")));
    tavik_state record = controllerRecord();
    record.takeOver.set(1);
    tavik_state answer = exchange(record);
    QCOMPARE(QHostAddress(answer.unitAddressValue()), appAddress);
    QCOMPARE(answer.headsetVolume.get(), 40u);

    // Another control application at the unit side's second address takes
    // it over; the unit tells this controller it now serves that one.
    drain();
    // The simulator itself sends a controller record with takeOver from its second address, as
    // another control application would.
    const QString reply =
        unit.command(QStringLiteral("send-record from=addr2 to=unit kind=1 takeover=1"));
    QVERIFY2(reply.startsWith(QLatin1String("ok")), qPrintable(reply));
    QTRY_COMPARE(statusOf(QStringLiteral("serving")), QStringLiteral("10.213.0.3"));
    tavik_state told{};
    // The record telling this controller about the switch carries the new served address.
    QVERIFY(nextUnitRecord(&told));
    QCOMPARE(QHostAddress(told.unitAddressValue()).toString(), QStringLiteral("10.213.0.3"));

    // Without takeOver the unit stays with the other controller...
    record.takeOver.set(0);
    answer = exchange(record);
    QCOMPARE(QHostAddress(answer.unitAddressValue()).toString(), QStringLiteral("10.213.0.3"));
    // ...and with adoption switched off, even takeOver does not move it.
    QVERIFY(unit.command(QStringLiteral("adopt never")).startsWith(QLatin1String("ok")));
    record.takeOver.set(1);
    answer = exchange(record);
    QCOMPARE(QHostAddress(answer.unitAddressValue()).toString(), QStringLiteral("10.213.0.3"));
}

void TestSimulator::silentControllerDropped()
{
    // With a 300 ms controller timeout, the unit drops the app some time after its last record;
    // the poll allows up to 5 s for that.
    QVERIFY(startSimulator({QStringLiteral("--controller-timeout"), QStringLiteral("300")}));
    const tavik_state answer = exchange(controllerRecord());
    QCOMPARE(QHostAddress(answer.unitAddressValue()), appAddress);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(QStringLiteral("serving")), QStringLiteral("none"), 5000);
}

void TestSimulator::silentUnit()
{
    // A silent unit still counts what it receives but sends no answer.
    QCOMPARE(unit.command(QStringLiteral("silent on")), QStringLiteral("ok silent=on"));
    drain();
    sendRecord(controllerRecord(), unitAddress);
    QTRY_COMPARE(statusOf(QStringLiteral("received")), QStringLiteral("1"));
    QVERIFY(!anyUnitRecord(300));
    QCOMPARE(unit.command(QStringLiteral("silent off")), QStringLiteral("ok silent=off"));
    const tavik_state answer = exchange(controllerRecord());
    QCOMPARE(QHostAddress(answer.unitAddressValue()), appAddress);
}

void TestSimulator::craftedRecord_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("kind");
    // Columns: the receiver, the simulator address the record comes from, the sender kind written
    // into it, and the counter expected to move ("" for none).
    QTest::addColumn<QString>("ignoredBySimulator");
    // Another control application taking over, sent to the app alone.
    QTest::newRow("controller to the app") << "app"
                                           << "addr2" << 1 << "";
    // A second unit's broadcast, which the simulator hears too and ignores.
    QTest::newRow("unit broadcast") << "broadcast"
                                    << "addr3" << 0 << "ignored-unit";
}

void TestSimulator::craftedRecord()
{
    QFETCH(QString, to);
    QFETCH(QString, from);
    QFETCH(int, kind);
    QFETCH(QString, ignoredBySimulator);
    drain();
    // For the first row this becomes "send-record from=addr2 to=app kind=1 takeover=1 headset=12
    // unit=app".
    const QString reply = unit.command(
        QStringLiteral("send-record from=%1 to=%2 kind=%3 takeover=1 headset=12 unit=app")
            .arg(from, to)
            .arg(kind));
    QVERIFY2(reply.startsWith(QLatin1String("ok")), qPrintable(reply));

    // waitForReadyRead can return false when a datagram is already pending, which the second test
    // covers.
    QVERIFY(control.waitForReadyRead(3000) || control.hasPendingDatagrams());
    const QNetworkDatagram d = control.receiveDatagram(2000);
    const QString expectedFrom =
        qEnvironmentVariable(from == QLatin1String("addr2") ? "ZO_UNIT_ADDR2" : "ZO_UNIT_ADDR3");
    QCOMPARE(QHostAddress(d.senderAddress().toIPv4Address()).toString(), expectedFrom);
    QCOMPARE(d.senderPort(), 8080);
    // A full record is 862 bytes on the wire; the same size is checked for the unit's own record
    // below.
    QCOMPARE(d.data().size(), 862);
    const tavik_state record = tavikStateFromDatagram(d.data().constData(), 862);
    QCOMPARE(record.senderKind.get(), quint32(kind));
    QCOMPARE(record.takeOver.get(), 1u);
    QCOMPARE(record.headsetVolume.get(), 12u);
    QCOMPARE(QHostAddress(record.unitAddressValue()), appAddress);
    if (!ignoredBySimulator.isEmpty()) {
        QTRY_COMPARE(statusOf(ignoredBySimulator), QStringLiteral("1"));
    }
    // Neither crafted record changes which controller is served.
    QCOMPARE(statusOf(QStringLiteral("serving")), QStringLiteral("none"));
    // The main control socket still works beside the crafted one.
    const tavik_state answer = exchange(controllerRecord());
    QCOMPARE(QHostAddress(answer.unitAddressValue()), appAddress);
}

void TestSimulator::lastRecordDump()
{
    // Cut before its sender kind, it reads as another unit's record: kept
    // for inspection, not answered.
    QByteArray shortRecord = bytesOf(controllerRecord()).left(400);
    drain();
    sendBytes(shortRecord, unitAddress);
    QTRY_COMPARE(statusOf(QStringLiteral("ignored-unit")), QStringLiteral("1"));
    // The simulator keeps the size, sender kind and sequence of the last record received, even a
    // short one.
    QCOMPARE(statusOf(QStringLiteral("last-size")), QStringLiteral("400"));
    QCOMPARE(statusOf(QStringLiteral("last-kind")), QStringLiteral("0"));
    QCOMPARE(statusOf(QStringLiteral("last-sequence")), QStringLiteral("41"));
    const QString path = tempPath(QStringLiteral("last-record.bin"));
    // dump-record writes the raw bytes of the last record received, which must equal the 400 sent.
    QCOMPARE(unit.command(QStringLiteral("dump-record ") + path), QStringLiteral("ok bytes=400"));
    QCOMPARE(readFile(path).toHex(), shortRecord.toHex());

    const QString own = tempPath(QStringLiteral("own-record.bin"));
    QCOMPARE(unit.command(QStringLiteral("dump-own ") + own), QStringLiteral("ok bytes=862"));
    const QByteArray ownBytes = readFile(own);
    QCOMPARE(ownBytes.left(4), QByteArray("ZOLM"));
    QCOMPARE(ownBytes.mid(16, 4).toHex(), QByteArray("00000000")); // serving none
    // Offset 832 holds the presence value 0x5 from DEFAULT_OPTIONS, the same offset as the
    // "presence" row in sequenceFollowsState.
    QCOMPARE(ownBytes.mid(832, 4).toHex(), QByteArray("00000005"));
    QCOMPARE(ownBytes.mid(836, 4).toHex(), QByteArray("01020304"));
}

void TestSimulator::factoryMacDatagram_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("adopted");
    // The rows show that only exactly six MAC bytes followed by "ZOLM" are taken: a wrong tag, a
    // missing byte or an extra byte are not.
    const QByteArray mac = QByteArray::fromHex("0a1b2c3d4e5f");
    QTest::newRow("ten bytes") << (mac + "ZOLM") << true;
    QTest::newRow("wrong tag") << (mac + "ZOLX") << false;
    QTest::newRow("nine bytes") << (mac + "ZOL") << false;
    QTest::newRow("eleven bytes") << (mac + "ZOLM!") << false;
}

void TestSimulator::factoryMacDatagram()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, adopted);

    // The earlier answer supplies the sequence that the adopted MAC must move.
    const tavik_state before = exchange(controllerRecord());
    drain();
    QUdpSocket factory;
    // The MAC datagram goes to port 8083, not 8080.
    QCOMPARE(factory.writeDatagram(datagram, unitAddress, 8083), qint64(datagram.size()));
    QTRY_COMPARE(statusOf(adopted ? QStringLiteral("mac-received") : QStringLiteral("mac-ignored")),
                 QStringLiteral("1"));
    const tavik_state after = exchange(controllerRecord());
    const QByteArray mac = QByteArray(reinterpret_cast<const char*>(after.macAddress), 6).toHex();
    if (adopted) {
        QCOMPARE(mac, QByteArray("0a1b2c3d4e5f"));
        QVERIFY(after.sequence.get() != before.sequence.get());
    } else {
        QCOMPARE(mac, QByteArray("021122334455"));
        // A rejected datagram leaves both the MAC and the sequence untouched.
        QCOMPARE(after.sequence.get(), before.sequence.get());
    }
}

// ---------------------------------------------------------------- file service

void TestSimulator::tftpRoundTrip_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QString>("pad");

    // 504 and 1016 are chosen so that, with the 8 header bytes seen in loadedImages, the image
    // fills exactly 1 and 2 blocks; 0 gives a header-only image.
    const int sizes[] = {0, 100, 504, 1016, 5000};
    for (int size : sizes) {
        QTest::addRow("file of %d bytes", size) << size << QStringLiteral("none");
    }
    QTest::newRow("padded to whole blocks") << 5000 << QStringLiteral("blocks");
    QTest::newRow("padded, already whole") << 504 << QStringLiteral("blocks");
    QTest::newRow("padded by 700 bytes") << 100 << QStringLiteral("700");
}

void TestSimulator::tftpRoundTrip()
{
    QFETCH(int, fileSize);
    QFETCH(QString, pad);

    // The size doubles as the seed, so every row has different content.
    const QByteArray file = pattern(fileSize, fileSize);
    const QByteArray image = makeDatabaseImage(file);
    TftpTestClient client(unitAddress);
    QString why;
    // closeOnBoundary sends the empty closing block that whole-block images need.
    QVERIFY2(client.write(TftpPacket::DATABASE_NAME, image, true, &why), qPrintable(why));
    QCOMPARE(statusOf(QStringLiteral("writes")), QStringLiteral("1"));
    QCOMPARE(statusOf(QStringLiteral("image")), QString::number(image.size()));
    QCOMPARE(statusOf(QStringLiteral("image-check")), QStringLiteral("ok"));
    const QString dumped = tempPath(QStringLiteral("image.bin"));
    QCOMPARE(unit.command(QStringLiteral("dump-image ") + dumped),
             QStringLiteral("ok bytes=%1").arg(image.size()));
    QCOMPARE(readFile(dumped), image);

    // pad takes "none", "blocks" or a byte count, and the reply echoes it.
    QCOMPARE(unit.command(QStringLiteral("pad ") + pad), QStringLiteral("ok pad=") + pad);
    QByteArray back;
    QList<int> blocks;
    QVERIFY2(client.read(&back, &why, &blocks), qPrintable(why));

    QByteArray expected = image;
    if (pad == QLatin1String("blocks")) {
        // For a 5008-byte image, 5008 % 512 = 400, so 112 zeros bring it to 5120. The outer % 512
        // turns a whole image's 512 into 0.
        expected.append(QByteArray((512 - image.size() % 512) % 512, '\0'));
    } else if (pad != QLatin1String("none")) {
        expected.append(QByteArray(pad.toInt(), '\0'));
    }
    QCOMPARE(back.size(), expected.size());
    QCOMPARE(back, expected);
    // 512-byte blocks from block 1, ending with a shorter one (empty when
    // the image fills whole blocks).
    QCOMPARE(blocks.size(), expected.size() / 512 + 1);
    QCOMPARE(blocks.last(), expected.size() % 512);
    for (int i = 0; i + 1 < blocks.size(); ++i) {
        QCOMPARE(blocks.at(i), 512);
    }
    QByteArray checked;
    // The zeros added by padding must still leave a valid image with the original file inside.
    QCOMPARE(checkDatabaseImage(back, &checked), DatabaseImageCheck::Ok);
    QCOMPARE(checked, file);
    QCOMPARE(statusOf(QStringLiteral("reads")), QStringLiteral("1"));
}

void TestSimulator::loadedImages_data()
{
    QTest::addColumn<QString>("commands");
    QTest::addColumn<bool>("withHeader");
    QTest::addColumn<bool>("valid");

    // Columns: simulator commands run in order, whether the image read back has the 8-byte header,
    // and whether it must check as Ok.
    QTest::newRow("load makes the header") << "load" << true << true;
    QTest::newRow("load-raw keeps the bytes") << "load-raw" << false << false;
    QTest::newRow("corrupted CRC") << "load,corrupt-crc" << true << false;
}

void TestSimulator::loadedImages()
{
    QFETCH(QString, commands);
    QFETCH(bool, withHeader);
    QFETCH(bool, valid);

    const QByteArray file = pattern(3000, 7);
    const QString path = tempPath(QStringLiteral("db.bin"));
    writeFile(path, file);
    const QStringList list = commands.split(QLatin1Char(','));
    for (const QString& c : list) {
        // corrupt-crc takes no argument; every other command is given the file's path.
        const QString line = c == QLatin1String("corrupt-crc") ? c : c + QLatin1Char(' ') + path;
        const QString reply = unit.command(line);
        QVERIFY2(reply.startsWith(QLatin1String("ok")), qPrintable(reply));
    }
    TftpTestClient client(unitAddress);
    QByteArray back;
    QString why;
    QVERIFY2(client.read(&back, &why), qPrintable(why));
    // The file always comes back as the last bytes, after the 8-byte header when load made one.
    QCOMPARE(back.size(), file.size() + (withHeader ? 8 : 0));
    QCOMPARE(back.right(file.size()), file);
    QByteArray checked;
    const DatabaseImageCheck check = checkDatabaseImage(back, &checked);
    QCOMPARE(check == DatabaseImageCheck::Ok, valid);
    if (valid) {
        QCOMPARE(checked, file);
    } else if (withHeader) {
        // A headerless load-raw image only has to fail the check; one with a header must fail on
        // its CRC.
        QCOMPARE(check, DatabaseImageCheck::CrcMismatch);
    }
}

void TestSimulator::firmwareImage_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("sent");
    QTest::addColumn<bool>("closingBlock");
    QTest::addColumn<bool>("stored");

    // As the program sends it: 95 full blocks and no closing empty block; the
    // image's header says 48,640 bytes.
    const QByteArray whole = firmwarePattern(48640, 48640);
    QTest::newRow("whole blocks as long as the header says") << whole << 48640 << false << true;
    QTest::newRow("the same closed by an empty block") << whole << 48640 << true << true;
    // The blocks stop after 9 of the 95: a cut-off image is no image.
    QTest::newRow("blocks that stop short of the header's size")
        << whole << 9 * 512 << false << false;
    // The header states 48128 (94 blocks), while 48640 bytes are sent.
    QTest::newRow("longer than the header says")
        << firmwarePattern(48640, 48128) << 48640 << false << false;
    // Without the header the length cannot be told by time alone; a short
    // or empty block still ends it.
    const QByteArray bare = pattern(48640, 3);
    QTest::newRow("no header, whole blocks stopping") << bare << 48640 << false << false;
    QTest::newRow("no header, closed by an empty block") << bare << 48640 << true << true;
    // 48000 is 93 full blocks plus a 384-byte last block.
    QTest::newRow("no header, ending in a short block") << bare << 48000 << false << true;
}

void TestSimulator::firmwareImage()
{
    QFETCH(QByteArray, image);
    QFETCH(int, sent);
    QFETCH(bool, closingBlock);
    QFETCH(bool, stored);
    const QByteArray content = image.left(sent);
    // --complete 200 sets the time after which an unfinished transfer is given up as abandoned.
    QVERIFY(startSimulator({QStringLiteral("--complete"), QStringLiteral("200")}));
    TftpTestClient client(unitAddress);
    QString why;
    // The client's write succeeds in every row, since each block is acknowledged; whether the
    // image is kept shows only in the status.
    QVERIFY2(client.write(TftpPacket::FIRMWARE_NAME, content, closingBlock, &why), qPrintable(why));
    if (stored) {
        QTRY_COMPARE(statusOf(QStringLiteral("writes")), QStringLiteral("1"));
        QCOMPARE(statusOf(QStringLiteral("firmware-image")), QString::number(content.size()));
        QCOMPARE(statusOf(QStringLiteral("abandoned")), QStringLiteral("0"));
        const QString path = tempPath(QStringLiteral("firmware.bin"));
        QCOMPARE(unit.command(QStringLiteral("dump-firmware ") + path),
                 QStringLiteral("ok bytes=%1").arg(content.size()));
        QCOMPARE(readFile(path), content);
    } else {
        // Given up as a failed write once the completion time has passed.
        QTRY_COMPARE(statusOf(QStringLiteral("abandoned")), QStringLiteral("1"));
        QCOMPARE(statusOf(QStringLiteral("writes")), QStringLiteral("0"));
        QCOMPARE(statusOf(QStringLiteral("firmware-image")), QStringLiteral("0"));
        QCOMPARE(statusOf(QStringLiteral("tftp")), QStringLiteral("idle"));
    }
    // A firmware write never touches the database image.
    QCOMPARE(statusOf(QStringLiteral("image")), QStringLiteral("none"));
}

void TestSimulator::imageKeptAcrossRuns()
{
    const QString store = tempPath(QStringLiteral("unit-storage.bin"));
    // A store left from an earlier run would be loaded at start and spoil the test.
    QFile::remove(store);
    QVERIFY(startSimulator({QStringLiteral("--store"), store}));
    const QByteArray image = makeDatabaseImage(pattern(2000, 5));
    QString why;
    {
        TftpTestClient client(unitAddress);
        QVERIFY2(client.write(TftpPacket::DATABASE_NAME, image, true, &why), qPrintable(why));
    }
    // Polled, because the store may be written a little after the last ACK.
    QTRY_COMPARE(readFile(store), image);
    // After the restart, the image must come from the store file alone.
    QVERIFY(startSimulator({QStringLiteral("--store"), store}));
    QCOMPARE(statusOf(QStringLiteral("image")), QString::number(image.size()));
    TftpTestClient client(unitAddress);
    QByteArray back;
    QVERIFY2(client.read(&back, &why), qPrintable(why));
    QCOMPARE(back, image);
}

void TestSimulator::readWithoutImage()
{
    TftpTestClient client(unitAddress);
    // The read request is sent raw, since no image is loaded and read() would give up on the
    // error.
    client.send(TftpPacket::makeReadRequest());
    QByteArray answer;
    QVERIFY(client.receiveFromServer(&answer, 3000));
    QCOMPARE(int(TftpPacket::parse(answer).opcode), int(TftpPacket::Error));
}

void TestSimulator::sendFaults_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("duplicates");

    // dup-send 2 makes the client see one duplicate. swap-send 1 holds a block back until after
    // the next one, so it is both resent and seen twice.
    QTest::newRow("dropped DATA is sent again") << "drop-send 2"
                                                << "retransmissions" << 0;
    QTest::newRow("duplicated DATA") << "dup-send 2"
                                     << "" << 1;
    QTest::newRow("held DATA comes after the next") << "swap-send 1"
                                                    << "retransmissions" << 1;
}

void TestSimulator::sendFaults()
{
    QFETCH(QString, command);
    QFETCH(QString, counter);
    QFETCH(int, duplicates);

    const QByteArray image = makeDatabaseImage(pattern(1500, 9));
    const QString path = tempPath(QStringLiteral("image.bin"));
    writeFile(path, image);
    QVERIFY(unit.command(QStringLiteral("load-raw ") + path).startsWith(QLatin1String("ok")));
    QVERIFY(unit.command(command).startsWith(QLatin1String("ok")));
    TftpTestClient client(unitAddress);
    QByteArray back;
    QString why;
    // Starting at -1 shows if read never sets the count.
    int seen = -1;
    QVERIFY2(client.read(&back, &why, nullptr, &seen), qPrintable(why));
    QCOMPARE(back, image);
    QCOMPARE(seen, duplicates);
    if (!counter.isEmpty()) {
        QCOMPARE(statusOf(counter), QStringLiteral("1"));
    }
}

void TestSimulator::droppedRequest()
{
    // drop-recv without a count drops just the next datagram received.
    QCOMPARE(unit.command(QStringLiteral("drop-recv")), QStringLiteral("ok drop-recv 1"));
    TftpTestClient client(unitAddress);
    // A 700 ms wait makes the client's second request come soon after the lost first one.
    client.answerTimeoutMs = 700;
    const QByteArray image = makeDatabaseImage(pattern(600, 4));
    QString why;
    // The first write request is lost; the client's second one gets through.
    QVERIFY2(client.write(TftpPacket::DATABASE_NAME, image, true, &why), qPrintable(why));
    QCOMPARE(statusOf(QStringLiteral("dropped-received")), QStringLiteral("1"));
    QCOMPARE(statusOf(QStringLiteral("image")), QString::number(image.size()));
}

void TestSimulator::strayPackets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expectedAddress");
    QTest::addColumn<bool>("port69");

    // Columns: the stray packet's kind, what is wrong with its source, the environment variable
    // holding the expected sender address, and whether it comes from port 69.
    QTest::newRow("ACK from another port") << "ack"
                                           << "port"
                                           << "ZO_UNIT_ADDR" << false;
    QTest::newRow("DATA from another address") << "data"
                                               << "address"
                                               << "ZO_UNIT_ADDR2" << true;
}

void TestSimulator::strayPackets()
{
    QFETCH(QString, kind);
    QFETCH(QString, source);
    QFETCH(QString, expectedAddress);
    QFETCH(bool, port69);

    // With no transfer under way there is no peer to send a stray packet to, so the command is
    // refused.
    QVERIFY(
        unit.command(QStringLiteral("stray-tftp ack 1 port")).startsWith(QLatin1String("error")));
    TftpTestClient client(unitAddress);
    // A write request gives the simulator a client to aim the stray packet at.
    client.send(TftpPacket::makeWriteRequest(TftpPacket::DATABASE_NAME));
    QByteArray answer;
    QVERIFY(client.receiveFromServer(&answer, 3000));
    // For example, "stray-tftp data 1 address 100" asks for a DATA block 1 with 100 bytes, sent
    // from the second address.
    const QString reply = unit.command(QStringLiteral("stray-tftp %1 1 %2 100").arg(kind, source));
    QVERIFY2(reply.startsWith(QLatin1String("ok")), qPrintable(reply));
    TftpTestClient::Received stray;
    // receive, unlike receiveFromServer, also accepts datagrams from other addresses and ports.
    QVERIFY(client.receive(&stray, 3000));
    QCOMPARE(stray.from.toString(), qEnvironmentVariable(qPrintable(expectedAddress)));
    QCOMPARE(stray.port == 69, port69);
    const TftpPacket packet = TftpPacket::parse(stray.datagram);
    QCOMPARE(int(packet.opcode),
             kind == QLatin1String("ack") ? int(TftpPacket::Ack) : int(TftpPacket::Data));
    QCOMPARE(int(packet.block), 1);
    if (kind == QLatin1String("data")) {
        QCOMPARE(packet.payload.size(), 100);
    }
}

void TestSimulator::refusedDatagram_data()
{
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("refused"); // the datagram, counted from the request
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");

    QTest::newRow("a write request") << false << 1 << "disk full"
                                     << "error packet 3: disk full";
    QTest::newRow("a DATA block of a write") << false << 3 << "disk full"
                                             << "error packet 3: disk full";
    QTest::newRow("no text") << false << 2 << ""
                             << "error packet 3: ";
    QTest::newRow("an ACK of a read") << true << 2 << "card removed"
                                      << "error packet 3: card removed";
}

void TestSimulator::refusedDatagram()
{
    QFETCH(bool, read);
    QFETCH(int, refused);
    QFETCH(QString, text);
    QFETCH(QString, why);
    const QByteArray image = makeDatabaseImage(pattern(3000, 6));
    const QString path = tempPath(QStringLiteral("image.bin"));
    writeFile(path, image);
    // With --retransmit 0 the unit never resends, so the error packet is the only answer the
    // client gets.
    QVERIFY(startSimulator({QStringLiteral("--retransmit"), QStringLiteral("0")}));
    if (read) {
        QVERIFY(unit.commandOk(QStringLiteral("load-raw ") + path));
    }
    // The datagram numbered `refused` is answered with error 3 and the given text; an empty text
    // gives the "no text" row.
    QVERIFY(unit.commandOk(QStringLiteral("error-recv %1 3 %2").arg(refused).arg(text)));
    TftpTestClient client(unitAddress);
    client.answerTimeoutMs = 700;
    // A single attempt, so the reason comes from the error packet and not from a timeout.
    client.retries = 0;
    QString reason;
    QByteArray back;
    const bool done = read ? client.read(&back, &reason)
                           : client.write(TftpPacket::DATABASE_NAME, image, true, &reason);
    QVERIFY(!done);
    QCOMPARE(reason, why);
    QCOMPARE(statusOf(QStringLiteral("errors-sent")), QStringLiteral("1"));
    // The transfer with the client ended with it; nothing was stored.
    QCOMPARE(statusOf(QStringLiteral("tftp")), QStringLiteral("idle"));
    QCOMPARE(statusOf(QStringLiteral("writes")), QStringLiteral("0"));
    QCOMPARE(statusOf(QStringLiteral("reads")), QStringLiteral("0"));
    // Only a refusal after the request, with a transfer already under way, counts as abandoned.
    QCOMPARE(statusOf(QStringLiteral("abandoned")), QString::number(refused > 1 ? 1 : 0));

    // The next transfer goes through.
    const bool again = read ? client.read(&back, &reason)
                            : client.write(TftpPacket::DATABASE_NAME, image, true, &reason);
    QVERIFY2(again, qPrintable(reason));
    QCOMPARE(statusOf(QStringLiteral("errors-sent")), QStringLiteral("1"));
}

void TestSimulator::droppedFromThenOn()
{
    // From the second datagram received on, everything is dropped.
    QCOMPARE(unit.command(QStringLiteral("drop-recv 2 all")), QStringLiteral("ok drop-recv 2 all"));
    TftpTestClient client(unitAddress);
    client.answerTimeoutMs = 300;
    client.retries = 2;
    QString why;
    const QByteArray image = makeDatabaseImage(pattern(2000, 8));
    // The write request is heard and answered; nothing after it.
    QVERIFY(!client.write(TftpPacket::DATABASE_NAME, image, true, &why));
    // The request is heard (1). DATA 1 is then sent three times, once per attempt with retries 2,
    // and all three are dropped: 3 dropped and 4 received.
    QCOMPARE(statusOf(QStringLiteral("dropped-received")), QStringLiteral("3"));
    QCOMPARE(statusOf(QStringLiteral("tftp-received")), QStringLiteral("4"));

    QCOMPARE(unit.command(QStringLiteral("drop-recv off")), QStringLiteral("ok drop-recv off"));
    QVERIFY2(client.write(TftpPacket::DATABASE_NAME, image, true, &why), qPrintable(why));
    // Once dropping is off, the dropped count stays at 3.
    QCOMPARE(statusOf(QStringLiteral("dropped-received")), QStringLiteral("3"));
    QCOMPARE(statusOf(QStringLiteral("image")), QString::number(image.size()));
}

void TestSimulator::lossSameRunAfterRun()
{
    // The same seed twice. In the second run the unit also sends its answer
    // again, four times between two requests: its sends and receives
    // interleave otherwise than in the first, and the losses of each way must
    // not move for that.
    constexpr int REQUESTS = 120;
    // The first run never resends. The second resends 5 and allows 4 retries, which changes how
    // sends and receives interleave.
    const QStringList runs[] = {
        {QStringLiteral("--retransmit"), QStringLiteral("0")},
        {QStringLiteral("--retransmit"), QStringLiteral("5"), QStringLiteral("--retries"),
         QStringLiteral("4")},
    };
    QString replies[2];
    qint64 sent[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        QVERIFY(startSimulator(runs[run] +
                               QStringList{QStringLiteral("--loss"), QStringLiteral("20"),
                                           QStringLiteral("--loss-seed"), QStringLiteral("77")}));
        TftpTestClient client(unitAddress);
        for (int i = 0; i < REQUESTS; ++i) {
            client.send(TftpPacket::makeWriteRequest(TftpPacket::DATABASE_NAME));
            // Time for the unit's answer and, in the second run, its resends.
            QTest::qWait(run == 0 ? 2 : 30);
        }
        // The count reaches 120 although some requests are lost, so tftp-received counts arrivals
        // before loss is applied.
        QTRY_COMPARE(statusOf(QStringLiteral("tftp-received")), QString::number(REQUESTS));
        replies[run] = unit.command(QStringLiteral("losses"));
        sent[run] = statusOf(QStringLiteral("tftp-sent")).toLongLong();
        QVERIFY2(replies[run].startsWith(QLatin1String("ok sent=")), qPrintable(replies[run]));
    }
    // The second run sent more: its resends.
    QVERIFY2(sent[1] > sent[0], qPrintable(QStringLiteral("%1 %2").arg(sent[0]).arg(sent[1])));
    // Losses on receipt are taken only up to 120, the number of requests both runs share.
    const QList<qint64> received = lostUpTo(replies[0], QStringLiteral("received"), REQUESTS);
    // A fifth of 120, give or take: the test sees some losses.
    QVERIFY2(received.size() > 5 && received.size() < 60, qPrintable(replies[0]));
    QCOMPARE(lostUpTo(replies[1], QStringLiteral("received"), REQUESTS), received);
    // Losses on sending are compared only up to the first run's send count, since the second run
    // sent more.
    const QList<qint64> lostSent = lostUpTo(replies[0], QStringLiteral("sent"), sent[0]);
    QVERIFY2(!lostSent.isEmpty(), qPrintable(replies[0]));
    QCOMPARE(lostUpTo(replies[1], QStringLiteral("sent"), sent[0]), lostSent);
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
