#include <QProcess>
#include <QtTest>

// The demo command's options, up to where it would install and build: what
// it says of an option without its value, and that --screenshot without a
// file name takes the default file and goes on reading the options after
// it. Each case is refused before anything is installed, built or started.
class TestRunDemoOptions : public QObject {
    Q_OBJECT

private slots:
    void refusedBeforeAnythingIsDone_data();
    void refusedBeforeAnythingIsDone();
};

void TestRunDemoOptions::refusedBeforeAnythingIsDone_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");

    // An option without its value is told by name.
    for (const char* option : {"--seconds", "--unit-image", "--sim-arg"}) {
        const QString needs = QStringLiteral("run-demo: %1 needs a value").arg(option);
        QTest::addRow("%s last", option) << QStringList{QLatin1String(option)} << needs;
        QTest::addRow("%s after --headless", option)
            << QStringList{QStringLiteral("--headless"), QLatin1String(option)} << needs;
    }
    // --screenshot without a file name, last or before another option: a
    // bad --seconds after it is still read and refused.
    const QString seconds = QStringLiteral("run-demo: --seconds takes a whole number");
    QTest::newRow("--screenshot last")
        << QStringList{QStringLiteral("--seconds"), QStringLiteral("many"),
                       QStringLiteral("--screenshot")}
        << seconds;
    QTest::newRow("--screenshot before an option")
        << QStringList{QStringLiteral("--screenshot"), QStringLiteral("--seconds"),
                       QStringLiteral("many")}
        << seconds;
    QTest::newRow("--screenshot after --headless, before an option")
        << QStringList{QStringLiteral("--headless"), QStringLiteral("--screenshot"),
                       QStringLiteral("--seconds"), QStringLiteral("many")}
        << seconds;
    QTest::newRow("--screenshot with a file name")
        << QStringList{QStringLiteral("--screenshot"), QStringLiteral("shot.png"),
                       QStringLiteral("--seconds"), QStringLiteral("many")}
        << seconds;
}

void TestRunDemoOptions::refusedBeforeAnythingIsDone()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    const QString runDemo =
        qEnvironmentVariable("ZO_SOURCE_DIR") + QStringLiteral("/tools/run-demo");
    QVERIFY2(QFileInfo(runDemo).isFile(), qPrintable(runDemo));

    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.setStandardInputFile(QProcess::nullDevice());
    demo.start(QStringLiteral("bash"), QStringList{runDemo} + arguments);
    QVERIFY(demo.waitForFinished(30000));
    const QString output = QString::fromUtf8(demo.readAll());
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QVERIFY2(demo.exitCode() == 2, qPrintable(output));
    QVERIFY2(output.contains(said), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("unbound variable")), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestRunDemoOptions)
#include "tst_rundemooptions.moc"
