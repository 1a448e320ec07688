// Export and import of a 1 MiB database with the simulated Teacher Unit over
// the veth link of zo-netns-run --unit, against the lock-step limit of that
// link: one UDP round trip per 512-byte block, measured in the same run.
//
// Run it with run-bench-transfer (beside this file); it needs the namespaces.
#include "benchenvironment.h"
#include "benchschool.h"
#include "console/mainwindow.h"
#include "database/tavikdatabase.h"
#include "link/tftppacket.h"
#include "unitsimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr quint16 ECHO_PORT = 9069;
constexpr int DATABASE_PAGES = 256; // 256 pages of 4096 bytes: 1 MiB
constexpr int DATABASE_BYTES = 1 << 20;
constexpr double LOCK_STEP_ROUND_TRIPS = DATABASE_BYTES / TftpPacket::BLOCK_SIZE; // 2048
constexpr double GOAL_RATIO = 1.5;
constexpr int TRANSFER_TIMEOUT_MS = 180000;

// --- The link's own round trip: a plain UDP echo in the unit namespace ---

// Answers every datagram from its sender: a 4-byte request with 516 bytes
// (as the unit answers an ACK with the next DATA), anything else with 4 (as
// it answers a DATA with its ACK).
int runEcho()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(ECHO_PORT);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        std::perror("echo: bind");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char buffer[2048] = {};
    for (;;) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof(from);
        const ssize_t size = ::recvfrom(fd, buffer, sizeof(buffer), 0,
                                        reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size < 0) {
            continue;
        }
        const size_t answer = size == 4 ? size_t(TftpPacket::FULL_DATA_SIZE) : 4;
        ::sendto(fd, buffer, answer, 0, reinterpret_cast<sockaddr*>(&from), fromSize);
    }
}

// A file service in its simplest form, in the unit namespace on port 69 of
// the second unit address: lock-step, blocking, no retransmissions, holding
// the image of `file` for reads. Against it the figures show the program's
// own part of each round trip, without the simulator's.
int runPeer(const char* address, const char* file)
{
    QFile source(QString::fromLocal8Bit(file));
    if (!source.open(QIODevice::ReadOnly)) {
        std::perror("peer: image");
        return 1;
    }
    const QByteArray image = makeDatabaseImage(source.readAll());
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_port = htons(TftpPacket::PORT);
    if (fd < 0 || ::inet_pton(AF_INET, address, &own.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof(own)) != 0) {
        std::perror("peer: bind");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char buffer[2048];
    quint16 block = 0; // writing: last block acknowledged; reading: block in flight
    int offset = -1;   // reading: offset of the block in flight; -1 while not reading
    for (;;) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof(from);
        const ssize_t size = ::recvfrom(fd, buffer, sizeof(buffer), 0,
                                        reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size < 4 && !(size == 3 && buffer[1] == TftpPacket::ReadRequest)) {
            continue;
        }
        const int opcode = quint8(buffer[1]);
        const quint16 number = quint16((quint8(buffer[2]) << 8) | quint8(buffer[3]));
        QByteArray answer;
        if (opcode == TftpPacket::WriteRequest) {
            block = 0;
            answer = TftpPacket::makeAck(0);
        } else if (opcode == TftpPacket::Data && number == quint16(block + 1)) {
            block = number;
            answer = TftpPacket::makeAck(block);
        } else if (opcode == TftpPacket::ReadRequest) {
            block = 1;
            offset = 0;
            answer = TftpPacket::makeData(block, image.mid(offset, TftpPacket::BLOCK_SIZE));
        } else if (opcode == TftpPacket::Ack && offset >= 0 && number == block) {
            offset += TftpPacket::BLOCK_SIZE;
            if (offset > image.size()) {
                offset = -1; // the last, short block is acknowledged
                continue;
            }
            ++block;
            answer = TftpPacket::makeData(block, image.mid(offset, TftpPacket::BLOCK_SIZE));
        } else {
            continue;
        }
        ::sendto(fd, answer.constData(), size_t(answer.size()), 0,
                 reinterpret_cast<sockaddr*>(&from), fromSize);
    }
}

struct Link {
    int fd = -1;
    sockaddr_in echo{};
};

Link* link = nullptr;

bool openLink(const QString& unitAddress)
{
    static Link l;
    l.fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    l.echo.sin_family = AF_INET;
    l.echo.sin_port = htons(ECHO_PORT);
    if (l.fd < 0 ||
        ::inet_pton(AF_INET, unitAddress.toLatin1().constData(), &l.echo.sin_addr) != 1) {
        return false;
    }
    timeval timeout{1, 0};
    ::setsockopt(l.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    link = &l;
    return true;
}

// One lock-step round trip: `out` bytes to the echo, its answer back.
bool roundTrip(int out)
{
    char packet[TftpPacket::FULL_DATA_SIZE] = {};
    char answer[2048];
    if (::sendto(link->fd, packet, size_t(out), 0, reinterpret_cast<const sockaddr*>(&link->echo),
                 sizeof(link->echo)) != out) {
        return false;
    }
    return ::recv(link->fd, answer, sizeof(answer), 0) > 0;
}

void BM_LinkRoundTrip(benchmark::State& state)
{
    const int out = int(state.range(0));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!roundTrip(out)) {
            state.SkipWithError("no answer from the echo");
            return;
        }
    }
    const double mean =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations());
    state.counters["rtt_us"] = mean * 1e6;
    state.counters["limit_2048_ms"] = mean * LOCK_STEP_ROUND_TRIPS * 1e3;
}

// --- The program's transfers with the simulated unit ---

// The window's database, noting when an import closes it: the image has
// arrived and checked out then, and the rest is the file's replacement.
class TimedDatabase : public TavikDatabase {
public:
    void closeDatabase() override
    {
        closedAt.start();
        TavikDatabase::closeDatabase();
    }
    bool initializeDatabase() override
    {
        const bool ok = TavikDatabase::initializeDatabase();
        ++opened;
        return ok;
    }
    QElapsedTimer closedAt;
    int opened = 0;
};

MainWindow* window = nullptr;
TimedDatabase* database = nullptr;
QString megabyteFile; // the 1 MiB export copy, made once

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > TRANSFER_TIMEOUT_MS) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Each transfer is compared with the link as it is just then: a burst of
// round trips of the same shape (DATA out and ACK back for an export, ACK out
// and DATA back for an import) is timed right before it.
constexpr int ROUND_TRIPS_PER_SAMPLE = 1000;

double sampleRoundTrip(int out)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ROUND_TRIPS_PER_SAMPLE; ++i) {
        if (!roundTrip(out)) {
            return 0;
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           ROUND_TRIPS_PER_SAMPLE;
}

struct Samples {
    std::vector<double> seconds;
    std::vector<double> ratios;
    double roundTrips = 0;

    void add(double transfer, double roundTrip)
    {
        seconds.push_back(transfer);
        ratios.push_back(transfer / (roundTrip * LOCK_STEP_ROUND_TRIPS));
        roundTrips += roundTrip;
    }
    void report(benchmark::State& state)
    {
        if (ratios.empty()) {
            return;
        }
        std::sort(ratios.begin(), ratios.end());
        const double median = ratios[ratios.size() / 2];
        const double rtt = roundTrips / double(ratios.size());
        state.counters["rtt_us"] = rtt * 1e6;
        state.counters["limit_ms"] = rtt * LOCK_STEP_ROUND_TRIPS * 1e3;
        state.counters["ratio_median"] = median;
        state.counters["ratio_best"] = ratios.front();
        state.counters["ratio_worst"] = ratios.back();
        state.counters["goal_met"] = median <= GOAL_RATIO ? 1 : 0;
    }
};

// Runs `start` and the event loop until `done`; the transfer's time in
// seconds, or a negative value when it did not finish.
double timedTransfer(const std::function<void()>& start, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    start();
    if (!waitFor(done)) {
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

bool writeDone()
{
    return window->tftpTransfer.kind == TftpTransfer::Kind::None;
}

// The window as a console paired with `peer` keeps it: the unit serves it,
// and its copy has been looked at, so exports may go.
void pairWith(quint32 peer)
{
    window->tavikState.setUnitAddressValue(peer);
    window->unitNamesOtherController = false;
    window->unitCopySettled = true;
}

// One export to `peer` per iteration: `start` runs it, and it is timed until
// the ACK of its last block.
void runExports(benchmark::State& state, quint32 peer, const std::function<void()>& start)
{
    pairWith(peer);
    Samples samples;
    for (auto _ : state) {
        const double roundTrip = sampleRoundTrip(TftpPacket::FULL_DATA_SIZE);
        const double seconds = timedTransfer(start, writeDone);
        if (seconds < 0 || roundTrip <= 0) {
            state.SkipWithError("export did not finish");
            return;
        }
        state.SetIterationTime(seconds);
        samples.add(seconds, roundTrip);
    }
    samples.report(state);
}

// The transfer alone: write request to the ACK of the last block.
void BM_ExportTransfer(benchmark::State& state, quint32 peer)
{
    runExports(state, peer,
               [] { window->exportFileToTU(QStringLiteral("backup.db"), megabyteFile, true); });
}

UnitSimulator* lossySimulator = nullptr;
// A link losing this share of the file packets each way, seeded the same
// each run; the first iteration is not the same packets as the second, but
// every run is the same sequence of iterations.
constexpr char LOSS_COMMAND[] = "loss 1 7";
constexpr int LOSSY_ITERATIONS = 3;

// The transfer alone, through a link that loses 1 % of the file packets each
// way: the program sends again what is lost, at its real timing (its wait
// for an answer, learnt from the link), and the unit resends its ACKs. An
// export counts only when the unit stored the image.
void BM_ExportTransferLossy(benchmark::State& state, quint32 peer)
{
    UnitSimulator& unit = *lossySimulator;
    const auto lostSoFar = [&unit] {
        return unit.status(QStringLiteral("lost-sent")).toInt() +
               unit.status(QStringLiteral("lost-received")).toInt();
    };
    if (!unit.command(QLatin1String(LOSS_COMMAND)).startsWith(QLatin1String("ok"))) {
        state.SkipWithError("the simulator takes no loss");
        return;
    }
    pairWith(peer);
    const int lostBefore = lostSoFar();
    Samples samples;
    for (auto _ : state) {
        const int writes = unit.status(QStringLiteral("writes")).toInt();
        const double roundTrip = sampleRoundTrip(TftpPacket::FULL_DATA_SIZE);
        const double seconds = timedTransfer(
            [] { window->exportFileToTU(QStringLiteral("backup.db"), megabyteFile, true); },
            writeDone);
        if (seconds < 0 || roundTrip <= 0 ||
            unit.status(QStringLiteral("writes")).toInt() != writes + 1) {
            state.SkipWithError("the export did not reach the unit");
            break;
        }
        state.SetIterationTime(seconds);
        samples.add(seconds, roundTrip);
    }
    samples.report(state);
    state.counters["lost_per_export"] =
        double(lostSoFar() - lostBefore) / double(std::max<qint64>(1, state.iterations()));
    unit.command(QStringLiteral("loss 0"));
}

// exportDatabaseToTU as a teacher's change runs it: the online backup into
// the export copy, then the transfer.
void BM_ExportDatabase(benchmark::State& state, quint32 peer)
{
    runExports(state, peer, [] { window->exportDatabaseToTU(); });
}

// importDatabaseFromTU: the timed part ends when the checked image closes the
// database; `with_reopen_ms` adds the file's replacement and reopening.
void BM_ImportTransfer(benchmark::State& state, quint32 peer)
{
    pairWith(peer);
    Samples samples;
    double withReopen = 0;
    for (auto _ : state) {
        const double roundTrip = sampleRoundTrip(4);
        const int opened = database->opened;
        const double all = timedTransfer([] { window->importDatabaseFromTU(); },
                                         [opened] { return database->opened > opened; });
        if (all < 0 || roundTrip <= 0) {
            state.SkipWithError("import did not finish");
            return;
        }
        const double seconds = all - double(database->closedAt.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        samples.add(seconds, roundTrip);
        withReopen += all;
    }
    samples.report(state);
    state.counters["with_reopen_ms"] = withReopen / double(state.iterations()) * 1e3;
}

// --- The full-school database through a link that loses packets ---

// The lab's database of full-school size (16 teachers x 8 classes of 32
// split stations), made once, and the DATA blocks of its image: the round
// trips of a lock-step transfer.
QString schoolFile;
double schoolRoundTrips = 0;
// The median export of the school through a link that loses nothing: the
// base of the lossy exports' budget.
double schoolNoLossSeconds = 0;
// What a lossy export may take: three times the lossless one, and half a
// second for each packet lost on the way.
constexpr double BUDGET_NO_LOSS_FACTOR = 3;
constexpr double BUDGET_PER_LOST_PACKET_S = 0.5;
// The share lost each way at which the budget is the goal.
constexpr char GOAL_LOSS[] = "1";
constexpr char SCHOOL_LOSS_SEED[] = "7";

int lostSoFar(UnitSimulator& unit)
{
    return unit.status(QStringLiteral("lost-sent")).toInt() +
           unit.status(QStringLiteral("lost-received")).toInt();
}

// Sets the simulator's loss (in percent each way) for one benchmark; false
// when it refused.
bool setLoss(UnitSimulator& unit, const char* percent)
{
    return unit
        .command(QStringLiteral("loss %1 %2")
                     .arg(QLatin1String(percent), QLatin1String(SCHOOL_LOSS_SEED)))
        .startsWith(QLatin1String("ok"));
}

void reportSchool(benchmark::State& state, std::vector<double> seconds, double roundTrips, int lost)
{
    if (seconds.empty()) {
        return;
    }
    const double rtt = roundTrips / double(seconds.size());
    const double limit = rtt * schoolRoundTrips;
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    state.counters["rtt_us"] = rtt * 1e6;
    state.counters["limit_ms"] = limit * 1e3;
    state.counters["median_ms"] = median * 1e3;
    state.counters["worst_ms"] = seconds.back() * 1e3;
    state.counters["ratio_median"] = median / limit;
    state.counters["lost_per_transfer"] = double(lost) / double(seconds.size());
}

// The school's export copy to the simulator through a link that loses
// `percent` of the file packets each way, as exportFileToTU sends it; an
// export counts only when the unit stored the image. With loss, each export
// is held against its budget.
void BM_SchoolExport(benchmark::State& state, quint32 peer, const char* percent)
{
    UnitSimulator& unit = *lossySimulator;
    if (!setLoss(unit, percent)) {
        state.SkipWithError("the simulator takes no loss");
        return;
    }
    pairWith(peer);
    const bool lossless = std::strcmp(percent, "0") == 0;
    std::vector<double> seconds;
    double roundTrips = 0;
    int lost = 0;
    int withinBudget = 0;
    double budgets = 0;
    for (auto _ : state) {
        const int writes = unit.status(QStringLiteral("writes")).toInt();
        const int lostBefore = lostSoFar(unit);
        const double roundTrip = sampleRoundTrip(TftpPacket::FULL_DATA_SIZE);
        const double time = timedTransfer(
            [] { window->exportFileToTU(QStringLiteral("backup.db"), schoolFile, true); },
            writeDone);
        if (time < 0 || roundTrip <= 0 ||
            unit.status(QStringLiteral("writes")).toInt() != writes + 1) {
            state.SkipWithError("the export did not reach the unit");
            break;
        }
        const int lostNow = lostSoFar(unit) - lostBefore;
        state.SetIterationTime(time);
        seconds.push_back(time);
        roundTrips += roundTrip;
        lost += lostNow;
        const double budget =
            BUDGET_NO_LOSS_FACTOR * schoolNoLossSeconds + BUDGET_PER_LOST_PACKET_S * lostNow;
        budgets += budget;
        withinBudget += time <= budget ? 1 : 0;
    }
    unit.command(QStringLiteral("loss 0"));
    if (seconds.empty()) {
        return;
    }
    reportSchool(state, seconds, roundTrips, lost);
    if (lossless) {
        std::sort(seconds.begin(), seconds.end());
        schoolNoLossSeconds = seconds[seconds.size() / 2];
        return;
    }
    if (schoolNoLossSeconds <= 0) {
        return; // the lossless export did not run: no budget
    }
    state.counters["budget_ms"] = budgets / double(seconds.size()) * 1e3;
    state.counters["within_budget"] = double(withinBudget) / double(seconds.size());
    if (std::strcmp(percent, GOAL_LOSS) == 0) {
        state.counters["goal_met"] = withinBudget == int(seconds.size()) ? 1 : 0;
    }
}

// The school's image read from the simulator through the same link, as at
// pairing: the import is retried every 5 s until a good image has arrived,
// and timed until the checked image closes the database; `with_reopen_ms`
// adds the file's replacement and the database's reopening.
void BM_SchoolImport(benchmark::State& state, quint32 peer, const char* percent)
{
    UnitSimulator& unit = *lossySimulator;
    if (!unit.commandOk(QStringLiteral("load ") + schoolFile) || !setLoss(unit, percent)) {
        state.SkipWithError("the simulator takes no image or no loss");
        return;
    }
    pairWith(peer);
    std::vector<double> seconds;
    double roundTrips = 0;
    double withReopen = 0;
    int lost = 0;
    for (auto _ : state) {
        const int lostBefore = lostSoFar(unit);
        const double roundTrip = sampleRoundTrip(4);
        const int opened = database->opened;
        const double all = timedTransfer(
            [] {
                window->importTimer = new QTimer(window);
                QObject::connect(window->importTimer, &QTimer::timeout, window,
                                 [] { window->importDatabaseFromTU(); });
                window->importDatabaseFromTU();
                window->importTimer->start(IMPORT_RETRY_MS);
            },
            [opened] { return database->opened > opened; });
        if (all < 0 || roundTrip <= 0 || window->importTimer != nullptr) {
            state.SkipWithError("the import did not finish");
            break;
        }
        const double time = all - double(database->closedAt.nsecsElapsed()) / 1e9;
        state.SetIterationTime(time);
        seconds.push_back(time);
        roundTrips += roundTrip;
        withReopen += all;
        lost += lostSoFar(unit) - lostBefore;
    }
    unit.command(QStringLiteral("loss 0"));
    reportSchool(state, seconds, roundTrips, lost);
    if (!seconds.empty()) {
        state.counters["with_reopen_ms"] = withReopen / double(seconds.size()) * 1e3;
    }
}

// Starts this program again in the unit namespace as one of its helpers and
// waits for its "ready".
bool startHelper(QProcess& process, const QStringList& prefix, const QStringList& arguments)
{
    process.start(prefix.first(),
                  prefix.mid(1) + QStringList{QCoreApplication::applicationFilePath()} + arguments);
    return process.waitForReadyRead(10000) && process.readLine().startsWith("ready");
}

// Fills the window's database with a padding table until the file is 1 MiB.
bool growDatabase()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS bench_padding (b BLOB);"))) {
        return false;
    }
    for (int i = 0; i < 10000; ++i) {
        QSqlQuery pages;
        if (!pages.exec(QStringLiteral("PRAGMA page_count;")) || !pages.next()) {
            return false;
        }
        if (pages.value(0).toInt() >= DATABASE_PAGES) {
            return pages.value(0).toInt() == DATABASE_PAGES;
        }
        if (!query.exec(
                QStringLiteral("INSERT INTO bench_padding (b) VALUES (randomblob(700));"))) {
            return false;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--echo") == 0) {
        return runEcho();
    }
    if (argc >= 4 && std::strcmp(argv[1], "--peer") == 0) {
        return runPeer(argv[2], argv[3]);
    }
    if (!BenchEnvironment::inUnitNamespaces(QStringLiteral("bench_transfer"))) {
        return 2;
    }
    BenchEnvironment environment(argc, argv, QStringLiteral("bench_transfer"));

    // The echo for the link's round trip, in the unit namespace.
    const QStringList prefix =
        qEnvironmentVariable("ZO_UNIT_EXEC").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QProcess echo;
    if (!startHelper(echo, prefix, {QStringLiteral("--echo")})) {
        std::fprintf(stderr, "bench_transfer: the echo did not start\n");
        return 1;
    }

    MainWindow mainWindow;
    window = &mainWindow;
    mainWindow.db->closeDatabase();
    auto timed = std::make_unique<TimedDatabase>();
    database = timed.get();
    mainWindow.db = std::move(timed);
    mainWindow.watchDatabaseChanges();
    if (!mainWindow.db->initializeDatabase() || !bench::buildSchool(*database)) {
        std::fprintf(stderr, "bench_transfer: cannot make the school's database\n");
        return 1;
    }
    schoolFile = environment.filePath(QStringLiteral("school.db"));
    mainWindow.db->backupDatabaseToFile(schoolFile);
    schoolRoundTrips = double(
        (QFileInfo(schoolFile).size() + DATABASE_IMAGE_HEADER_SIZE) / TftpPacket::BLOCK_SIZE + 1);
    std::fprintf(stderr, "bench_transfer: the school's database is %lld bytes\n",
                 QFileInfo(schoolFile).size());
    if (!growDatabase()) {
        std::fprintf(stderr, "bench_transfer: cannot make the 1 MiB database\n");
        return 1;
    }
    megabyteFile = environment.filePath(QStringLiteral("megabyte.db"));
    mainWindow.db->backupDatabaseToFile(megabyteFile);
    if (QFileInfo(megabyteFile).size() != DATABASE_BYTES) {
        std::fprintf(stderr, "bench_transfer: the database is %lld bytes, not 1 MiB\n",
                     QFileInfo(megabyteFile).size());
        return 1;
    }

    UnitSimulator simulator;
    // Retransmissions and the completion timer never fire on a healthy link;
    // the image is loaded for the imports.
    // The unit keeps serving the console, whose pairing tick is stopped: a
    // unit that dropped it would rightly be sent nothing.
    if (!simulator.start({QStringLiteral("--image"), megabyteFile,
                          QStringLiteral("--controller-timeout"), QStringLiteral("0")})) {
        std::fprintf(stderr, "bench_transfer: %s\n", qPrintable(simulator.lastError()));
        return 1;
    }
    const QString peerAddress = qEnvironmentVariable("ZO_UNIT_ADDR2");
    QProcess peer;
    if (!startHelper(peer, prefix, {QStringLiteral("--peer"), peerAddress, megabyteFile})) {
        std::fprintf(stderr, "bench_transfer: the minimal file service did not start\n");
        return 1;
    }
    mainWindow.pairingTimer->stop();
    if (!openLink(simulator.address())) {
        std::fprintf(stderr, "bench_transfer: no socket for the echo\n");
        return 1;
    }

    const quint32 simulatorPeer = QHostAddress(simulator.address()).toIPv4Address();
    const quint32 minimalPeer = QHostAddress(peerAddress).toIPv4Address();
    benchmark::RegisterBenchmark("BM_LinkRoundTrip/data_out_ack_back", BM_LinkRoundTrip)
        ->Arg(TftpPacket::FULL_DATA_SIZE)
        ->Iterations(20000);
    benchmark::RegisterBenchmark("BM_LinkRoundTrip/ack_out_data_back", BM_LinkRoundTrip)
        ->Arg(4)
        ->Iterations(20000);
    const struct {
        const char* name;
        void (*function)(benchmark::State&, quint32);
    } transfers[] = {{"BM_ExportTransfer", BM_ExportTransfer},
                     {"BM_ExportDatabase", BM_ExportDatabase},
                     {"BM_ImportTransfer", BM_ImportTransfer}};
    for (const auto& transfer : transfers) {
        for (const auto& [suffix, address] :
             {std::pair<const char*, quint32>{"/simulator", simulatorPeer},
              std::pair<const char*, quint32>{"/minimal_peer", minimalPeer}}) {
            benchmark::RegisterBenchmark((std::string(transfer.name) + suffix).c_str(),
                                         transfer.function, address)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(20);
        }
    }
    lossySimulator = &simulator;
    benchmark::RegisterBenchmark("BM_ExportTransfer/simulator_loss_1pct", BM_ExportTransferLossy,
                                 simulatorPeer)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(LOSSY_ITERATIONS);
    // The school at each loss, the lossless export first: it is the base of
    // the others' budget.
    const struct {
        const char* suffix;
        const char* percent;
        int iterations;
    } losses[] = {{"/loss_0pct", "0", 10}, {"/loss_1pct", "1", 5}, {"/loss_5pct", "5", 3}};
    for (const auto& loss : losses) {
        benchmark::RegisterBenchmark((std::string("BM_SchoolExport") + loss.suffix).c_str(),
                                     BM_SchoolExport, simulatorPeer, loss.percent)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(loss.iterations);
    }
    for (const auto& loss : losses) {
        benchmark::RegisterBenchmark((std::string("BM_SchoolImport") + loss.suffix).c_str(),
                                     BM_SchoolImport, simulatorPeer, loss.percent)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(loss.iterations);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    simulator.stop();
    for (QProcess* helper : {&echo, &peer}) {
        helper->kill();
        helper->waitForFinished();
    }
    return 0;
}
