/*
 * Tests DatabaseSendRule, whose hold() reports the reason a database image may not go to the
 * Teacher Unit and whose allows() says whether none applies. Each hold row starts from ready(),
 * flips the fields named by its space-separated inputs, and checks which Hold wins when several
 * apply. The settling rows check the static time test that decides whether a firmware transfer
 * ended too recently.
 */
#include "link/databasesendrule.h"

#include <QtTest>

using Hold = DatabaseSendRule::Hold;
// Registers Hold so it can be a QTest column.
Q_DECLARE_METATYPE(DatabaseSendRule::Hold)

// Whether a database image may go to the Teacher Unit: each of the rule's
// inputs in turn against a state in which an image may go.
class TestDatabaseSendRule : public QObject {
    Q_OBJECT

private slots:
    void hold_data();
    void hold();
    void settling_data();
    void settling();
};

namespace {

// Everything in place for an image to go.
DatabaseSendRule ready()
{
    // The fields not set here are left as constructed; the empty-input row relies on them giving
    // Hold::None.
    DatabaseSendRule rule;
    rule.unitPaired = true;
    rule.unitServesThisComputer = true;
    rule.unitCopySettled = true;
    return rule;
}

} // namespace

void TestDatabaseSendRule::hold_data()
{
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<Hold>("hold");

    QTest::newRow("nothing in the way") << "" << Hold::None;
    QTest::newRow("demo mode") << "demo" << Hold::DemoMode;
    QTest::newRow("no unit paired") << "unpaired" << Hold::NoUnit;
    QTest::newRow("the unit serving another controller") << "another" << Hold::UnitServesAnother;
    QTest::newRow("the unit's copy not looked at") << "unsettled" << Hold::CopyNotLookedAt;
    QTest::newRow("an import running") << "import" << Hold::ImportRunning;
    QTest::newRow("a firmware update running") << "firmware" << Hold::FirmwareRunning;
    QTest::newRow("a firmware update just ended") << "settling" << Hold::FirmwareSettling;
    // Whatever else holds, demo mode's changes never go.
    QTest::newRow("demo mode, no unit") << "demo unpaired" << Hold::DemoMode;
    // With every input set at once, demo mode still wins, so it is checked before all others.
    QTest::newRow("nothing at all")
        << "demo unpaired another unsettled import firmware settling" << Hold::DemoMode;
    // A unit just paired has not been looked at, whatever else waits.
    QTest::newRow("a new pairing during an import") << "unsettled import" << Hold::ImportRunning;
}

void TestDatabaseSendRule::hold()
{
    QFETCH(QString, inputs);
    QFETCH(Hold, hold);
    DatabaseSendRule rule = ready();
    // SkipEmptyParts turns an empty string into no inputs, so the first row tests ready()
    // unchanged.
    const QStringList set = inputs.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& input : set) {
        if (input == QLatin1String("demo")) {
            rule.demoMode = true;
        } else if (input == QLatin1String("unpaired")) {
            rule.unitPaired = false;
        } else if (input == QLatin1String("another")) {
            rule.unitServesThisComputer = false;
        } else if (input == QLatin1String("unsettled")) {
            rule.unitCopySettled = false;
        } else if (input == QLatin1String("import")) {
            rule.importRunning = true;
        } else if (input == QLatin1String("firmware")) {
            rule.firmwareRunning = true;
        } else if (input == QLatin1String("settling")) {
            rule.firmwareSettling = true;
        } else {
            // An unknown word fails the row, naming the word, rather than silently testing the
            // ready state.
            QFAIL(qPrintable(input));
        }
    }
    QCOMPARE(rule.hold(), hold);
    // allows() must agree with hold() in every row.
    QCOMPARE(rule.allows(), hold == Hold::None);
    // Every Hold named by a row must have a non-empty message.
    QVERIFY(qstrlen(DatabaseSendRule::holdText(hold)) > 0);
}

void TestDatabaseSendRule::settling_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("ended");
    QTest::addColumn<bool>("settling");
    // An end time of 0 with now at 100000 is far outside the window, so it reads as not settling.
    QTest::newRow("no firmware transfer yet") << qint64(100000) << qint64(0) << false;
    QTest::newRow("just ended") << qint64(100000) << qint64(100000) << true;
    // With ended at 100000, settling lasts while now - ended is below 3000: 2999 still counts,
    // 3000 does not.
    QTest::newRow("the last moment") << qint64(102999) << qint64(100000) << true;
    QTest::newRow("the settle time over") << qint64(103000) << qint64(100000) << false;
    QTest::newRow("long ago") << qint64(1000000) << qint64(100000) << false;
}

void TestDatabaseSendRule::settling()
{
    QFETCH(qint64, now);
    QFETCH(qint64, ended);
    QFETCH(bool, settling);
    QCOMPARE(DatabaseSendRule::settling(now, ended), settling);
}

// A QCoreApplication without a GUI is enough for these checks.
QTEST_GUILESS_MAIN(TestDatabaseSendRule)
#include "tst_databasesendrule.moc"
