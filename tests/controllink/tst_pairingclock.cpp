#include "link/pairingclock.h"

#include <QtTest>

// The pairing timeout's clock on a hand-driven monotonic source.
class TestPairingClock : public QObject {
    Q_OBJECT

private slots:
    void timesCountFromOne();
    void timeoutIsStrictlyMoreThanTheLimit_data();
    void timeoutIsStrictlyMoreThanTheLimit();
    void neverConfirmedHasTimedOut();
    void sourceOriginDoesNotMatter_data();
    void sourceOriginDoesNotMatter();
};

namespace {

constexpr qint64 LIMIT_MS = 20000;

// A monotonic clock that moves only when the test says so.
struct HandClock {
    qint64 ms = 0;
    PairingClock::Source source()
    {
        return [this] { return ms; };
    }
};

} // namespace

void TestPairingClock::timesCountFromOne()
{
    HandClock hand;
    hand.ms = 123456789;
    const PairingClock clock(hand.source());
    // 0 is left for "never confirmed".
    QCOMPARE(clock.now(), qint64(1));
    hand.ms += 2500;
    QCOMPARE(clock.now(), qint64(2501));
    // Since the clock's creation, for the first confirmation's log line.
    QCOMPARE(clock.since(0), qint64(2501));
}

void TestPairingClock::timeoutIsStrictlyMoreThanTheLimit_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<bool>("timedOut");
    QTest::newRow("just confirmed") << qint64(0) << false;
    QTest::newRow("one tick") << qint64(500) << false;
    QTest::newRow("19,999 ms") << qint64(19999) << false;
    QTest::newRow("20,000 ms") << qint64(20000) << false;
    QTest::newRow("20,001 ms") << qint64(20001) << true;
    QTest::newRow("90 s") << qint64(90000) << true;
}

void TestPairingClock::timeoutIsStrictlyMoreThanTheLimit()
{
    QFETCH(qint64, elapsed);
    QFETCH(bool, timedOut);
    HandClock hand;
    const PairingClock clock(hand.source());
    hand.ms += 30000; // confirmed a while after start
    const qint64 confirmed = clock.now();
    hand.ms += elapsed;
    QCOMPARE(clock.since(confirmed), elapsed);
    QCOMPARE(clock.timedOut(confirmed, LIMIT_MS), timedOut);
}

void TestPairingClock::neverConfirmedHasTimedOut()
{
    // Without any confirmation the pairing counts as timed out at once, even
    // right after start-up: a unit that pairs but does not name this
    // computer is dropped at the next tick.
    HandClock hand;
    const PairingClock clock(hand.source());
    QVERIFY(clock.timedOut(0, LIMIT_MS));
    hand.ms += 500;
    QVERIFY(clock.timedOut(0, LIMIT_MS));
    hand.ms += 60000;
    QVERIFY(clock.timedOut(0, LIMIT_MS));
}

void TestPairingClock::sourceOriginDoesNotMatter_data()
{
    QTest::addColumn<qint64>("origin");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("negative") << qint64(-5000000);
    QTest::newRow("weeks of uptime") << qint64(3000000000);
}

void TestPairingClock::sourceOriginDoesNotMatter()
{
    // Only differences of the source count, wherever it starts.
    QFETCH(qint64, origin);
    HandClock hand;
    hand.ms = origin;
    const PairingClock clock(hand.source());
    hand.ms += 700;
    const qint64 confirmed = clock.now();
    QVERIFY(confirmed != 0);
    hand.ms += LIMIT_MS;
    QVERIFY(!clock.timedOut(confirmed, LIMIT_MS));
    hand.ms += 1;
    QVERIFY(clock.timedOut(confirmed, LIMIT_MS));
}

QTEST_APPLESS_MAIN(TestPairingClock)
#include "tst_pairingclock.moc"
