#include "link/resendtimer.h"

#include <QList>
#include <QtTest>
#include <cmath>

// The wait of a file transfer for the unit's answer: RFC 6298's estimate of
// the measured answer times, doubled at each resend, between a floor and a
// ceiling.
class TestResendTimer : public QObject {
    Q_OBJECT

private slots:
    void firstWait();
    void estimate_data();
    void estimate();
    void backOff_data();
    void backOff();
    void measurementEndsBackOff();
    void newTransferKeepsEstimate();
};

void TestResendTimer::firstWait()
{
    ResendTimer timer;
    QVERIFY(!timer.hasEstimate());
    QCOMPARE(timer.timeoutMs(), 1000);
    QCOMPARE(timer.measurementCount(), 0);
    // Under a lower ceiling, the ceiling.
    QCOMPARE(timer.timeoutMs(400), 400);
    // Never above the timer's own ceiling.
    QCOMPARE(timer.timeoutMs(100000), 1000);
}

void TestResendTimer::estimate_data()
{
    QTest::addColumn<QList<int>>("samples");
    QTest::addColumn<double>("smoothed");
    QTest::addColumn<double>("variation");
    QTest::addColumn<int>("wait");

    // The first measurement R: SRTT = R, RTTVAR = R / 2, wait SRTT + 4 RTTVAR.
    QTest::newRow("one answer of 100 ms") << QList<int>{100} << 100.0 << 50.0 << 300;
    // Then RTTVAR = 3/4 RTTVAR + 1/4 |SRTT - R|, SRTT = 7/8 SRTT + 1/8 R.
    QTest::newRow("100 ms, then 120 ms") << QList<int>{100, 120} << 102.5 << 42.5 << 273;
    QTest::newRow("100 ms, then 20 ms") << QList<int>{100, 20} << 90.0 << 57.5 << 320;
    // A link of well under a millisecond: the floor.
    QTest::newRow("answers within the clock's tick") << QList<int>{0, 1, 0, 0, 1} << 0.208740234375
                                                     << 0.36962890625 << int(ResendTimer::FLOOR_MS);
    // The variation dies away by a quarter with each answer like the others.
    QTest::newRow("a steady 200 ms") << QList<int>{200, 200, 200, 200, 200, 200, 200, 200} << 200.0
                                     << 100 * std::pow(0.75, 7) << 254;
    // A slow unit: its wait follows, up to the ceiling.
    QTest::newRow("answers of 2 s")
        << QList<int>{2000} << 2000.0 << 1000.0 << int(ResendTimer::CEILING_MS);
}

void TestResendTimer::estimate()
{
    QFETCH(QList<int>, samples);
    QFETCH(double, smoothed);
    QFETCH(double, variation);
    QFETCH(int, wait);
    ResendTimer timer;
    for (const int sample : samples) {
        timer.measured(sample);
    }
    QVERIFY(timer.hasEstimate());
    QCOMPARE(timer.measurementCount(), samples.size());
    QCOMPARE(timer.smoothedMs(), smoothed);
    QCOMPARE(timer.variationMs(), variation);
    QCOMPARE(timer.timeoutMs(), wait);
}

void TestResendTimer::backOff_data()
{
    QTest::addColumn<int>("measuredMs"); // -1: nothing measured yet
    QTest::addColumn<int>("ceilingMs");
    QTest::addColumn<QList<int>>("waits"); // before the first resend, then after each

    QTest::newRow("first transfer")
        << -1 << int(ResendTimer::CEILING_MS) << QList<int>{1000, 2000, 3000, 3000};
    QTest::newRow("on a fast link")
        << 0 << int(ResendTimer::CEILING_MS) << QList<int>{250, 500, 1000, 2000, 3000, 3000, 3000};
    QTest::newRow("a lower ceiling") << 0 << 400 << QList<int>{250, 400, 400};
    QTest::newRow("a slow link") << 100 << int(ResendTimer::CEILING_MS)
                                 << QList<int>{300, 600, 1200, 2400, 3000};
}

void TestResendTimer::backOff()
{
    QFETCH(int, measuredMs);
    QFETCH(int, ceilingMs);
    QFETCH(QList<int>, waits);
    ResendTimer timer;
    if (measuredMs >= 0) {
        timer.measured(measuredMs);
    }
    for (int i = 0; i < waits.size(); ++i) {
        QCOMPARE(timer.timeoutMs(ceilingMs), waits.at(i));
        timer.backOff();
    }
    // However often: never beyond the ceiling.
    for (int i = 0; i < 40; ++i) {
        timer.backOff();
    }
    QCOMPARE(timer.timeoutMs(ceilingMs), waits.last());
}

void TestResendTimer::measurementEndsBackOff()
{
    ResendTimer timer;
    timer.measured(0);
    timer.backOff();
    timer.backOff();
    QCOMPARE(timer.timeoutMs(), 1000);
    QCOMPARE(timer.backOffCount(), 2);
    // The next packet goes once and is answered: the wait is the estimate's.
    timer.measured(1);
    QCOMPARE(timer.backOffCount(), 0);
    QCOMPARE(timer.timeoutMs(), ResendTimer::FLOOR_MS);
}

void TestResendTimer::newTransferKeepsEstimate()
{
    ResendTimer timer;
    timer.measured(100);
    timer.backOff();
    QCOMPARE(timer.timeoutMs(), 600);
    timer.clearBackOff();
    QCOMPARE(timer.timeoutMs(), 300);
    QCOMPARE(timer.smoothedMs(), 100.0);
    QCOMPARE(timer.measurementCount(), 1);
}

QTEST_APPLESS_MAIN(TestResendTimer)
#include "tst_resendtimer.moc"
