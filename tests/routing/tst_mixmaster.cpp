/*
 * Checks the routing model MIX_MASTER with Qt Test. A seat list, built with the helpers below,
 * goes into mixerStateChanged together with login state, audio mode, a student-instruments flag
 * and an all-call flag; updateTavikState then copies the result into a tavik_state record.
 * routesAsExpected reads each output's left and right words back as input numbers and compares
 * them with the expected sets. In the data rows, station n feeds inputs 2(n-1) and 2(n-1)+1, the
 * teacher feeds 64 and 65, station n listens on output n-1, and the teacher on output 32. Filling
 * the record with a byte pattern first exposes bytes the copy skips, and a scoped message handler
 * collects the routing category's log lines.
 */
#include "link/mixmaster.h"
#include "link/tavikstate.h"

#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <QtEndian>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <list>
#include <vector>

// The routing model: input sets of every output, the teacher microphone and the
// two microphone masks for each audio mode, headphone state, split side and
// group; what the copy into the control record touches; the log lines.

namespace {

// Output index of the teacher's headphones; station outputs run 0 to 31, one below the station
// number.
constexpr int TEACHER = 32;

// What one output should carry, as input numbers per channel.
struct OutputSets {
    int output;
    QSet<int> left;
    QSet<int> right;
};

// Distinct types rather than aliases, so each can be declared as a metatype and used as a column
// of test data.
struct Seats : std::list<STUDENT_STATE> {
    using std::list<STUDENT_STATE>::list;
};

struct Outputs : std::vector<OutputSets> {
    using std::vector<OutputSets>::vector;
};

// Entries as the console builds them: a seat carries its own state and, like a
// whole station, the states of both half frames of its tile.
STUDENT_STATE whole(int station, int state, int group = -1)
{
    // Field order as the log prints it: station, own state, seat (0 whole, 1 a, 2 b), group, state
    // of half a, state of half b; a whole station has both half states zero. The rows use state 2
    // for a talker and 3 for an omitted station.
    return {station, state, 0, group, 0, 0};
}

STUDENT_STATE seatA(int station, int stateA, int stateB, int group = -1)
{
    // Seat a takes stateA as its own state and seat b takes stateB; both carry the two half
    // states, as the console's entries do.
    return {station, stateA, 1, group, stateA, stateB};
}

STUDENT_STATE seatB(int station, int stateA, int stateB, int group = -1)
{
    return {station, stateB, 2, group, stateA, stateB};
}

OutputSets out(int output, QSet<int> left, QSet<int> right)
{
    return {output, std::move(left), std::move(right)};
}

// The teacher's headphones with nothing but the teacher's own stereo.
OutputSets teacherOwnStereo()
{
    return out(TEACHER, {64}, {65});
}

// Mask with the listed bits set; for example bits({0, 2}) is 0x5.
quint32 bits(std::initializer_list<int> positions)
{
    quint32 mask = 0;
    for (int bit : positions) {
        mask |= quint32(1) << bit;
    }
    return mask;
}

// Bit b of word w stands for input 32w + b, so word 2 bit 0 is input 64; get() returns each
// big-endian word in host order.
QSet<int> inputsOf(const be32 (&words)[TAVIK_WORDS_PER_OUTPUT])
{
    QSet<int> inputs;
    for (int w = 0; w < TAVIK_WORDS_PER_OUTPUT; ++w) {
        const quint32 value = words[w].get();
        for (int bit = 0; bit < 32; ++bit) {
            if (value & (quint32(1) << bit)) {
                inputs.insert(32 * w + bit);
            }
        }
    }
    return inputs;
}

// Sorted, so two sets compare equal as strings whatever order QSet iterates in, and a mismatch
// message reads in order.
QString describe(const QSet<int>& inputs)
{
    QList<int> sorted = inputs.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int input : sorted) {
        parts << QString::number(input);
    }
    return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
}

// True when every output of `record` carries exactly the input sets listed
// for it in `expected` (an output not listed: none on either channel);
// otherwise `mismatch` names the first difference.
bool routesAsExpected(const tavik_state& record, const Outputs& expected, QString* mismatch)
{
    // If an output is listed twice, the last entry wins; an unlisted output is expected to be
    // empty on both channels.
    for (int o = 0; o < TAVIK_OUTPUTS; ++o) {
        QSet<int> left;
        QSet<int> right;
        for (const OutputSets& sets : expected) {
            if (sets.output == o) {
                left = sets.left;
                right = sets.right;
            }
        }
        const QString gotLeft = describe(inputsOf(record.leftMix[o]));
        const QString gotRight = describe(inputsOf(record.rightMix[o]));
        if (gotLeft != describe(left)) {
            *mismatch = QStringLiteral("output %1 left: got %2, expected %3")
                            .arg(o)
                            .arg(gotLeft, describe(left));
            return false;
        }
        if (gotRight != describe(right)) {
            *mismatch = QStringLiteral("output %1 right: got %2, expected %3")
                            .arg(o)
                            .arg(gotRight, describe(right));
            return false;
        }
    }
    return true;
}

// Byte i gets (i*13 + 7) mod 256, so neighbouring bytes differ and an untouched routing byte shows
// up as stray inputs.
void fillWithPattern(tavik_state& record)
{
    auto* raw = reinterpret_cast<unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof(record); ++i) {
        raw[i] = static_cast<unsigned char>(i * 13 + 7);
    }
}

// Offsets the copy may write: 36 to 827 for the left and right mix words, 840 for the teacher
// microphone byte, and 848 to 855 for the two microphone masks, as mixWordsAreBigEndian and
// recordKeepsOtherBytes read them.
bool isRoutingByte(std::size_t i)
{
    return (i >= 36 && i <= 827) || i == 840 || (i >= 848 && i <= 855);
}

// Lines of the routing category, collected while a test asks for them.
QStringList capturedLines;
QtMessageHandler previousHandler = nullptr;

void captureRoutingLines(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Only lines of the routing category are swallowed; everything else goes on to the handler
    // that was installed before, so QtTest's own handling, including ignoreMessage, keeps working.
    if (context.category != nullptr && qstrcmp(context.category, "zelvor.routing") == 0) {
        capturedLines << text;
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, text);
    }
}

class RoutingLogCapture {
public:
    // Clears earlier lines, turns the category's debug output on and installs the collector; the
    // destructor undoes both in reverse order.
    RoutingLogCapture()
    {
        capturedLines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("zelvor.routing.debug=true"));
        previousHandler = qInstallMessageHandler(captureRoutingLines);
    }
    ~RoutingLogCapture()
    {
        qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
        // Back to the state initTestCase set, so later tests print no per-seat lines.
        QLoggingCategory::setFilterRules(QStringLiteral("zelvor.routing.debug=false"));
    }
    // A copy would restore the previous handler a second time when it is destroyed.
    RoutingLogCapture(const RoutingLogCapture&) = delete;
    RoutingLogCapture& operator=(const RoutingLogCapture&) = delete;
};

} // namespace

Q_DECLARE_METATYPE(Seats)
Q_DECLARE_METATYPE(Outputs)

class TestMixMaster : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void routing_data();
    void routing();
    void recomputesFromNothing();
    void invalidStationIsSkipped();
    void mixWordsAreBigEndian();
    void recordKeepsOtherBytes_data();
    void recordKeepsOtherBytes();
    void unexpectedModeLines_data();
    void unexpectedModeLines();
    void logLines_data();
    void logLines();
};

void TestMixMaster::initTestCase()
{
    // Keep the per-seat lines out of the test output; the log tests switch
    // them on for themselves.
    QLoggingCategory::setFilterRules(QStringLiteral("zelvor.routing.debug=false"));
}

void TestMixMaster::routing_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("instruments");
    QTest::addColumn<bool>("allCall");
    QTest::addColumn<Seats>("seats");
    // Every output not listed must be empty on both channels.
    QTest::addColumn<Outputs>("outputs");
    QTest::addColumn<bool>("teacherMic");
    QTest::addColumn<quint32>("micOne");
    QTest::addColumn<quint32>("micTwo");

    // The login constants come from the shared header; unexpectedModeLines passes 0 and 1 as raw
    // numbers for the same two states.
    const int in = LOGIN_STATE_LOGGED_IN;
    const int loggedOut = LOGIN_STATE_LOGGED_OUT;

    // Lecture.
    QTest::newRow("lecture, station without flags hears the teacher")
        << in << 1 << false << false << Seats{whole(5, 0)}
        << Outputs{out(4, {64}, {65}), teacherOwnStereo()} << true << 0u << 0u;
    QTest::newRow("lecture, omitted station with student instruments")
        << in << 1 << true << false << Seats{whole(5, 3)}
        << Outputs{out(4, {8}, {9}), teacherOwnStereo()} << true << 0u << 0u;
    QTest::newRow("lecture, student instruments")
        << in << 1 << true << false << Seats{whole(2, 0)}
        << Outputs{out(1, {2, 64}, {3, 65}), teacherOwnStereo()} << true << 0u << 0u;
    // Station 1 talks, so stations 1 to 3 hear inputs 0 and 1 with the teacher, station 4 (state
    // 3) hears only its own pair 6 and 7, and both microphone masks get bit 0.
    QTest::newRow("lecture, talker")
        << in << 1 << false << false << Seats{whole(1, 2), whole(2, 0), whole(3, 1), whole(4, 3)}
        << Outputs{out(0, {0, 64}, {1, 65}), out(1, {0, 64}, {1, 65}), out(2, {0, 64}, {1, 65}),
                   out(3, {6}, {7}), out(TEACHER, {0, 4, 64}, {1, 5, 65})}
        << true << bits({0}) << bits({0});
    QTest::newRow("lecture, talker with student instruments")
        << in << 1 << true << false << Seats{whole(1, 2), whole(2, 0), whole(3, 1), whole(4, 3)}
        << Outputs{out(0, {0, 64}, {1, 65}), out(1, {0, 2, 64}, {1, 3, 65}),
                   out(2, {0, 4, 64}, {1, 5, 65}), out(3, {6}, {7}),
                   out(TEACHER, {0, 4, 64}, {1, 5, 65})}
        << true << bits({0}) << bits({0});
    QTest::newRow("lecture, whole station ignores the half frames' states")
        << in << 1 << false << false << Seats{STUDENT_STATE{1, 0, 0, -1, 2, 3}}
        << Outputs{out(0, {64}, {65}), teacherOwnStereo()} << true << 0u << 0u;
    // The microphone masks follow the half-frame states: half a is 2, so micOne gets bit 0 and
    // micTwo stays clear, even though the seat-b entry's own state is also 2.
    QTest::newRow("lecture, a seat's state comes from its half frame")
        << in << 1 << false << false
        << Seats{STUDENT_STATE{1, 0, 1, -1, 2, 0}, STUDENT_STATE{1, 2, 2, -1, 2, 0}}
        << Outputs{out(0, {0, 64, 65}, {0, 64, 65}), out(TEACHER, {0, 64}, {0, 65})} << true
        << bits({0}) << 0u;
    QTest::newRow("lecture, all call is ignored")
        << in << 1 << false << true << Seats{whole(1, 2)}
        << Outputs{out(0, {0, 64}, {1, 65}), out(TEACHER, {0, 64}, {1, 65})} << true << bits({0})
        << bits({0});
    QTest::newRow("lecture, split, seat a talking")
        << in << 1 << false << false << Seats{seatA(1, 2, 0), seatB(1, 2, 0)}
        << Outputs{out(0, {0, 64, 65}, {0, 64, 65}), out(TEACHER, {0, 64}, {0, 65})} << true
        << bits({0}) << 0u;
    // Seat b of station 2 is the talker, so its input is 3 (the odd one of the pair) and micTwo
    // gets bit 1 for station 2.
    QTest::newRow("lecture, split, seat b talking")
        << in << 1 << false << false
        << Seats{seatA(1, 0, 0), seatB(1, 0, 0), seatA(2, 0, 2), seatB(2, 0, 2)}
        << Outputs{out(0, {3, 64, 65}, {3, 64, 65}), out(1, {3, 64, 65}, {3, 64, 65}),
                   out(TEACHER, {3, 64}, {3, 65})}
        << true << 0u << bits({1});
    QTest::newRow("lecture, split, omitted seat with student instruments misses the talker")
        << in << 1 << true << false
        << Seats{seatA(1, 3, 0), seatB(1, 3, 0), seatA(2, 2, 0), seatB(2, 2, 0)}
        << Outputs{out(0, {0}, {1, 2, 64, 65}), out(1, {2, 64, 65}, {2, 3, 64, 65}),
                   out(TEACHER, {2, 64}, {2, 65})}
        << true << bits({1}) << 0u;
    // Entries for one station are applied in list order: a later whole-station entry leaves the
    // masks set by the earlier talker, while a later seat entry (767) clears them.
    QTest::newRow("lecture, later whole-station entry keeps the microphones")
        << in << 1 << false << false << Seats{whole(1, 2), whole(1, 0)}
        << Outputs{out(0, {0, 64}, {1, 65}), out(TEACHER, {0, 64}, {1, 65})} << true << bits({0})
        << bits({0});
    QTest::newRow("lecture, later seat entry clears the microphone")
        << in << 1 << false << false << Seats{seatA(1, 2, 0), seatA(1, 0, 0)}
        << Outputs{out(0, {0, 64, 65}, {}), out(TEACHER, {0, 64}, {0, 65})} << true << 0u << 0u;

    // Practice.
    QTest::newRow("practice, listening and talking")
        << in << 2 << false << false << Seats{whole(1, 1), whole(2, 2), whole(3, 0)}
        << Outputs{out(0, {0}, {1}), out(1, {2, 64}, {3, 65}), out(2, {4}, {5}),
                   out(TEACHER, {0, 2, 64}, {1, 3, 65})}
        << true << bits({1}) << bits({1});
    QTest::newRow("practice, nobody talking keeps the teacher microphone off")
        << in << 2 << true << false << Seats{whole(1, 1), whole(2, 3)}
        << Outputs{out(0, {0}, {1}), out(1, {2}, {3}), out(TEACHER, {0, 64}, {1, 65})} << false
        << 0u << 0u;
    QTest::newRow("practice, split seats")
        << in << 2 << false << false << Seats{seatA(2, 1, 2), seatB(2, 1, 2)}
        << Outputs{out(1, {2}, {3, 64, 65}), out(TEACHER, {2, 3, 64}, {2, 3, 65})} << true << 0u
        << bits({1});
    QTest::newRow("practice, all call with a talking seat")
        << in << 2 << false << true << Seats{seatA(3, 2, 0), seatB(3, 2, 0)}
        << Outputs{out(2, {64, 65}, {64, 65}), teacherOwnStereo()} << true << 0u << 0u;

    // Group.
    QTest::newRow("group, group 0 is a group")
        << in << 3 << false << false
        << Seats{whole(1, 0, 0), whole(2, 0, 0), whole(3, 0, 1), whole(4, 0, -1)}
        << Outputs{out(0, {0, 2}, {1, 3}), out(1, {0, 2}, {1, 3}), out(2, {4}, {5}),
                   out(3, {6}, {7}), teacherOwnStereo()}
        << false << bits({0, 1, 2}) << bits({0, 1, 2});
    QTest::newRow("group, teacher talks into a group")
        << in << 3 << false << false << Seats{whole(1, 2, 0), whole(2, 1, 0)}
        << Outputs{out(0, {0, 2, 64}, {1, 3, 65}), out(1, {0, 2}, {1, 3}),
                   out(TEACHER, {0, 2, 64}, {1, 3, 65})}
        << true << bits({0, 1}) << bits({0, 1});
    QTest::newRow("group, split groups")
        << in << 3 << false << false
        << Seats{seatA(1, 0, 0, 0), seatB(1, 0, 0, 1), seatA(2, 0, 0, 1), seatB(2, 0, 0, 0)}
        << Outputs{out(0, {0, 3}, {1, 2}), out(1, {1, 2}, {0, 3}), teacherOwnStereo()} << false
        << bits({0, 1}) << bits({0, 1});
    // With the same two seats in opposite order, micTwo differs, so these rows pin the order in
    // which seat entries are applied.
    QTest::newRow("group, grouped seat a before seat b without group")
        << in << 3 << false << false << Seats{seatA(1, 0, 0, 0), seatB(1, 0, 0, -1)}
        << Outputs{out(0, {0}, {1}), teacherOwnStereo()} << false << bits({0}) << 0u;
    QTest::newRow("group, seat b without group before grouped seat a")
        << in << 3 << false << false << Seats{seatB(1, 0, 0, -1), seatA(1, 0, 0, 0)}
        << Outputs{out(0, {0}, {1}), teacherOwnStereo()} << false << bits({0}) << bits({0});
    // Stations 17 and 32 give outputs 16 and 31 and inputs 32/33 and 62/63, which puts them in the
    // second 32-bit word and checks the top of the station range.
    QTest::newRow("group, stations 17 and 32")
        << in << 3 << false << false << Seats{whole(17, 0, 5), whole(32, 0, 5)}
        << Outputs{out(16, {32, 62}, {33, 63}), out(31, {32, 62}, {33, 63}), teacherOwnStereo()}
        << false << bits({16, 31}) << bits({16, 31});
    QTest::newRow("group, all call")
        << in << 3 << false << true << Seats{whole(1, 2, 0), whole(2, 0, 0)}
        << Outputs{out(0, {64}, {65}), out(1, {64}, {65}), teacherOwnStereo()} << true << 0u << 0u;

    // Performance.
    QTest::newRow("performance") << in << 4 << false << false
                                 << Seats{whole(1, 1), whole(2, 2), whole(3, 0), whole(4, 3)}
                                 << Outputs{out(0, {0, 64}, {1, 65}), out(1, {2, 64}, {3, 65}),
                                            out(2, {4}, {5}), out(3, {6}, {7}),
                                            out(TEACHER, {0, 2, 64}, {1, 3, 65})}
                                 << true << bits({1}) << bits({1});
    QTest::newRow("performance, split seats")
        << in << 4 << false << false << Seats{seatA(1, 1, 2), seatB(1, 1, 2)}
        << Outputs{out(0, {0, 64, 65}, {1, 64, 65}), out(TEACHER, {0, 1, 64}, {0, 1, 65})} << true
        << 0u << bits({0});
    QTest::newRow("performance, all call")
        << in << 4 << false << true << Seats{whole(1, 2)}
        << Outputs{out(0, {64}, {65}), teacherOwnStereo()} << true << 0u << 0u;

    // Logged out: whatever the mode and flags say.
    QTest::newRow("logged out, every station hears itself")
        << loggedOut << 1 << true << true << Seats{whole(1, 2, 0), whole(2, 3, 0)}
        << Outputs{out(0, {0}, {1}), out(1, {2}, {3}), teacherOwnStereo()} << false << 0u << 0u;
    QTest::newRow("logged out, split class")
        << loggedOut << 3 << false << false
        << Seats{STUDENT_STATE{3, 0, 1, -1, 0, 0}, STUDENT_STATE{3, 0, 2, -1, 0, 0},
                 STUDENT_STATE{7, 0, 1, -1, 0, 0}, STUDENT_STATE{7, 0, 2, -1, 0, 0}}
        << Outputs{out(2, {4}, {5}), out(6, {12}, {13}), teacherOwnStereo()} << false << 0u << 0u;

    // No mode, unknown modes, nobody listed.
    QTest::newRow("mode 0 routes nothing for the students")
        << in << 0 << true << true << Seats{whole(1, 2), whole(2, 1, 0)}
        << Outputs{teacherOwnStereo()} << false << 0u << 0u;
    QTest::newRow("mode 5 routes nothing for the students")
        << in << 5 << false << false << Seats{whole(3, 2)} << Outputs{teacherOwnStereo()} << false
        << 0u << 0u;
    QTest::newRow("empty list, lecture")
        << in << 1 << true << false << Seats{} << Outputs{teacherOwnStereo()} << false << 0u << 0u;
    QTest::newRow("empty list, performance")
        << in << 4 << false << true << Seats{} << Outputs{teacherOwnStereo()} << false << 0u << 0u;
    QTest::newRow("empty list, logged out") << loggedOut << 2 << false << false << Seats{}
                                            << Outputs{teacherOwnStereo()} << false << 0u << 0u;
}

void TestMixMaster::routing()
{
    QFETCH(int, login);
    QFETCH(int, mode);
    QFETCH(bool, instruments);
    QFETCH(bool, allCall);
    QFETCH(Seats, seats);
    QFETCH(Outputs, outputs);
    QFETCH(bool, teacherMic);
    QFETCH(quint32, micOne);
    QFETCH(quint32, micTwo);

    // For modes other than these, while logged in, the model warns once per entry, so one
    // ignoreMessage is queued per seat. Logged out runs as mode 7 and gives no warning.
    const bool knownMode = mode == 1 || mode == 2 || mode == 3 || mode == 4 || mode == 7;
    if (!knownMode && login == LOGIN_STATE_LOGGED_IN) {
        for (std::size_t i = 0; i < seats.size(); ++i) {
            QTest::ignoreMessage(
                QtWarningMsg,
                qPrintable(QStringLiteral("unexpected audio mode encountered: %1").arg(mode)));
        }
    }

    MIX_MASTER model;
    model.mixerStateChanged(LOGIN_STATE(login), seats, AUDIO_MODE(mode), instruments, allCall);

    // Copy over a record full of other bytes, so that any part of the routing
    // blocks the copy leaves out shows up as stray inputs.
    tavik_state record;
    fillWithPattern(record);
    model.updateTavikState(&record);

    QString mismatch;
    QVERIFY2(routesAsExpected(record, outputs, &mismatch), qPrintable(mismatch));
    // teacherMic is stored as a byte that holds 0 or 1.
    QCOMPARE(int(record.teacherMic), teacherMic ? 1 : 0);
    QCOMPARE(record.micOneMask.get(), micOne);
    QCOMPARE(record.micTwoMask.get(), micTwo);
}

// The second call must replace the first call's result, not add to it: the group talkers from the
// first call leave no trace.
void TestMixMaster::recomputesFromNothing()
{
    MIX_MASTER model;
    model.mixerStateChanged(LOGIN_STATE_LOGGED_IN, {whole(1, 2, 0), whole(2, 2, 0)},
                            AUDIO_MODE_GROUP, false, false);
    model.mixerStateChanged(LOGIN_STATE_LOGGED_IN, {whole(3, 0)}, AUDIO_MODE_LECTURE, false, false);

    tavik_state record;
    // Zeroed first, so that anything non-zero afterwards came from the model.
    record.clear();
    model.updateTavikState(&record);
    QString mismatch;
    QVERIFY2(routesAsExpected(record, Outputs{out(2, {64}, {65}), teacherOwnStereo()}, &mismatch),
             qPrintable(mismatch));
    QCOMPARE(int(record.teacherMic), 1);
    QCOMPARE(record.micOneMask.get(), 0u);
    QCOMPARE(record.micTwoMask.get(), 0u);

    // And the teacher microphone goes off again with nobody to talk to.
    model.mixerStateChanged(LOGIN_STATE_LOGGED_IN, {}, AUDIO_MODE_LECTURE, false, false);
    model.updateTavikState(&record);
    QCOMPARE(int(record.teacherMic), 0);
}

void TestMixMaster::invalidStationIsSkipped()
{
    // Station numbers come from stored stations too; one outside 1..32 must
    // neither reach the teacher's output nor write past the matrix.
    QTest::ignoreMessage(QtWarningMsg, "station number out of range, seat not routed: 0");
    QTest::ignoreMessage(QtWarningMsg, "station number out of range, seat not routed: 33");
    QTest::ignoreMessage(QtWarningMsg, "station number out of range, seat not routed: -7");

    MIX_MASTER model;
    model.mixerStateChanged(LOGIN_STATE_LOGGED_IN,
                            {whole(0, 2), whole(33, 2), whole(2, 0), whole(-7, 2)},
                            AUDIO_MODE_LECTURE, true, false);
    tavik_state record;
    record.clear();
    model.updateTavikState(&record);
    QString mismatch;
    QVERIFY2(
        routesAsExpected(record, Outputs{out(1, {2, 64}, {3, 65}), teacherOwnStereo()}, &mismatch),
        qPrintable(mismatch));
    QCOMPARE(record.micOneMask.get(), 0u);
    QCOMPARE(record.micTwoMask.get(), 0u);
}

void TestMixMaster::mixWordsAreBigEndian()
{
    MIX_MASTER model;
    model.setLeftMix(0, 33, true);  // word 1, bit 1
    model.setLeftMix(0, 64, true);  // word 2, bit 0
    model.setRightMix(5, 31, true); // word 0, bit 31
    model.setRightMix(5, 30, true);
    model.setRightMix(5, 30, false);
    model.setLeftMix(0, 66, true); // no such input
    model.setLeftMix(33, 0, true); // no such output
    model.setLeftMix(-1, 0, true); // no such output
    model.setSIMicOneEnabled(8, true);
    model.setSIMicTwoEnabled(31, true);
    model.setSIMicTwoEnabled(32, true); // no such station

    tavik_state record;
    record.clear();
    model.updateTavikState(&record);
    const auto* raw = reinterpret_cast<const char*>(&record);
    // Each output channel takes 12 bytes here: output 0's left words start at 36, and output 5's
    // right words at 432 + 12*5. The expected bytes show each word stored most significant byte
    // first.
    QCOMPARE(QByteArray(raw + 36, 12), QByteArray::fromHex("000000000000000200000001"));
    QCOMPARE(QByteArray(raw + 432 + 12 * 5, 12), QByteArray::fromHex("800000000000000000000000"));
    // Both masks follow at 848: micOne holds station 8's bit and micTwo station 31's; station 32
    // is out of range and leaves nothing.
    QCOMPARE(QByteArray(raw + 848, 8), QByteArray::fromHex("0000010080000000"));
    // Inputs 33 and 64 on the left and 31 on the right each land in a different byte, so exactly
    // three mix bytes are non-zero. Input 30 was set and cleared, and the out-of-range calls
    // changed nothing.
    int set = 0;
    for (int i = 36; i <= 827; ++i) {
        set += raw[i] != 0 ? 1 : 0;
    }
    QCOMPARE(set, 3);
}

void TestMixMaster::recordKeepsOtherBytes_data()
{
    QTest::addColumn<bool>("compute");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Seats>("seats");

    // A model that was never computed still writes all the routing bytes, with the teacher
    // microphone off.
    QTest::newRow("fresh model") << false << 0 << Seats{};
    QTest::newRow("lecture with a talker")
        << true << 1 << Seats{whole(1, 2), whole(2, 1), whole(32, 3)};
    QTest::newRow("group, split seats")
        << true << 3
        << Seats{seatA(1, 2, 0, 0), seatB(1, 2, 0, 0), seatA(32, 1, 0, 0), seatB(32, 1, 0, 3)};
}

void TestMixMaster::recordKeepsOtherBytes()
{
    QFETCH(bool, compute);
    QFETCH(int, mode);
    QFETCH(Seats, seats);

    MIX_MASTER model;
    if (compute) {
        model.mixerStateChanged(LOGIN_STATE_LOGGED_IN, seats, AUDIO_MODE(mode), false, false);
    }

    tavik_state patterned;
    fillWithPattern(patterned);
    // Kept unchanged to show which bytes outside the routing blocks must stay as they were.
    tavik_state pattern = patterned;
    model.updateTavikState(&patterned);

    // The same model copied into a zeroed record gives the value every routing byte must have,
    // since those bytes are written in full whatever was there before.
    tavik_state zeroed;
    zeroed.clear();
    model.updateTavikState(&zeroed);

    const auto* got = reinterpret_cast<const unsigned char*>(&patterned);
    const auto* before = reinterpret_cast<const unsigned char*>(&pattern);
    const auto* reference = reinterpret_cast<const unsigned char*>(&zeroed);
    for (std::size_t i = 0; i < sizeof(tavik_state); ++i) {
        if (isRoutingByte(i)) {
            // Written in full, whatever was there before.
            QVERIFY2(got[i] == reference[i], qPrintable(QStringLiteral("byte %1").arg(i)));
        } else {
            QVERIFY2(got[i] == before[i], qPrintable(QStringLiteral("byte %1 changed").arg(i)));
        }
    }
    // Both computed rows include a talking seat, so the teacher microphone byte is 1 there and 0
    // for the fresh model.
    QVERIFY(got[840] == 0 || got[840] == 1);
    QCOMPARE(int(got[840]), compute ? 1 : 0);
}

void TestMixMaster::unexpectedModeLines_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("expected");

    // Login 0 is logged in and 1 logged out, as the row names show; one warning is expected per
    // entry only for unknown modes while logged in.
    QTest::newRow("mode 0, three seats") << 0 << 0 << 3 << 3;
    QTest::newRow("mode 0, nobody listed") << 0 << 0 << 0 << 0;
    QTest::newRow("mode 5, two seats") << 0 << 5 << 2 << 2;
    QTest::newRow("mode 6, one seat") << 0 << 6 << 1 << 1;
    QTest::newRow("mode 8, four seats") << 0 << 8 << 4 << 4;
    QTest::newRow("mode 0 while logged out") << 1 << 0 << 3 << 0;
    for (int mode : {1, 2, 3, 4, 7}) {
        QTest::addRow("mode %d", mode) << 0 << mode << 3 << 0;
    }
}

void TestMixMaster::unexpectedModeLines()
{
    QFETCH(int, login);
    QFETCH(int, mode);
    QFETCH(int, entries);
    QFETCH(int, expected);

    std::list<STUDENT_STATE> seats;
    for (int i = 1; i <= entries; ++i) {
        // States cycle through i % 3, all in group 0, so every known mode has something to route.
        seats.push_back(whole(i, i % 3, 0));
    }

    QStringList lines;
    {
        RoutingLogCapture capture;
        MIX_MASTER model;
        model.mixerStateChanged(LOGIN_STATE(login), seats, AUDIO_MODE(mode), false, false);
        // Copied while the capture is still in scope; the next capture clears the shared list.
        lines = capturedLines;
    }
    const QString unexpected = QStringLiteral("unexpected audio mode encountered: %1").arg(mode);
    QCOMPARE(int(lines.count(unexpected)), expected);
    QCOMPARE(int(lines.filter(QStringLiteral("unexpected audio mode")).size()), expected);
    // One "Student: " line per entry, whatever the mode.
    QCOMPARE(int(lines.filter(QRegularExpression(QStringLiteral("^Student: "))).size()), entries);
}

void TestMixMaster::logLines_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Seats>("seats");
    QTest::addColumn<QStringList>("expected");

    // The mask line shows each stored word read as it lies in memory.
    const auto maskDigits = [](quint32 mask) {
        return QString::number(qToBigEndian(mask), 2).rightJustified(32, QLatin1Char('0'));
    };

    QTest::newRow("lecture, split seat a talking")
        << 0 << 1 << Seats{seatA(3, 2, 0)}
        << QStringList{QStringLiteral("Adjusted audio mode: 1"),
                       QStringLiteral("Student: 3, S: 1, H: 2, 0: 2, 1: 0, G: -1"),
                       QStringLiteral("enable mic 0: true, student: 2"),
                       QStringLiteral("       : ") + maskDigits(bits({2})) + QStringLiteral(",  ") +
                           maskDigits(0)};
    QTest::newRow("group, whole station grouped")
        << 0 << 3 << Seats{whole(9, 0, 4)}
        << QStringList{QStringLiteral("Adjusted audio mode: 3"),
                       QStringLiteral("Student: 9, S: 0, H: 0, 0: 0, 1: 0, G: 4"),
                       QStringLiteral("enable mic 0: true, student: 8"),
                       QStringLiteral("enable mic 1: true, student: 8"),
                       QStringLiteral("       : ") + maskDigits(bits({8})) + QStringLiteral(",  ") +
                           maskDigits(bits({8}))};
    // Logging out reports mode 7 whatever mode was passed, and no microphone is enabled, so both
    // masks print as zeros.
    QTest::newRow("logged out overrides the mode")
        << 1 << 2 << Seats{seatB(4, 1, 2, 6)}
        << QStringList{QStringLiteral("Adjusted audio mode: 7"),
                       QStringLiteral("Student: 4, S: 2, H: 2, 0: 1, 1: 2, G: 6"),
                       QStringLiteral("       : ") + maskDigits(0) + QStringLiteral(",  ") +
                           maskDigits(0)};
    // An unknown mode logs its warning after the seat's own line and before the mask line.
    QTest::newRow("mode 0") << 0 << 0 << Seats{whole(1, 2)}
                            << QStringList{
                                   QStringLiteral("Adjusted audio mode: 0"),
                                   QStringLiteral("Student: 1, S: 0, H: 2, 0: 0, 1: 0, G: -1"),
                                   QStringLiteral("unexpected audio mode encountered: 0"),
                                   QStringLiteral("       : ") + maskDigits(0) +
                                       QStringLiteral(",  ") + maskDigits(0)};
}

void TestMixMaster::logLines()
{
    QFETCH(int, login);
    QFETCH(int, mode);
    QFETCH(Seats, seats);
    QFETCH(QStringList, expected);

    QStringList lines;
    {
        RoutingLogCapture capture;
        MIX_MASTER model;
        model.mixerStateChanged(LOGIN_STATE(login), seats, AUDIO_MODE(mode), false, false);
        lines = capturedLines;
    }
    QCOMPARE(lines, expected);
}

// The model needs no application object or event loop, so the test runs without one.
QTEST_APPLESS_MAIN(TestMixMaster)
#include "tst_mixmaster.moc"
