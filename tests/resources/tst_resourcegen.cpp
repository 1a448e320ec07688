#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The committed resources in res/ are exactly what the generator draws: a
// fresh run writes the same pictures, Teacher Unit image, catalogue and index,
// and res/ holds nothing else but its CMakeLists.txt.
class TestResourceGen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void committedFileMatches_data();
    void committedFileMatches();
    void nothingStaleIsCommitted();

private:
    QTemporaryDir output;
    QDir committed;
    QStringList generated;
};

static QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestResourceGen::initTestCase()
{
    const QString generator = qEnvironmentVariable("ZO_RESGEN");
    const QString source = qEnvironmentVariable("ZO_SOURCE_DIR");
    if (generator.isEmpty() || source.isEmpty()) {
        QSKIP("ZO_RESGEN and ZO_SOURCE_DIR are not set (run the test through CTest)");
    }
    QVERIFY(output.isValid());
    committed = QDir(source + QStringLiteral("/res"));

    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(generator, {output.path()});
    QVERIFY2(run.waitForStarted(), qPrintable(generator));
    QVERIFY(run.waitForFinished(120000));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             run.readAll().constData());
    generated = QDir(output.path()).entryList(QDir::Files, QDir::Name);
    QVERIFY(generated.contains(QStringLiteral("resource.qrc")));
    QVERIFY(generated.contains(QStringLiteral("firmware-tu.bin")));
}

void TestResourceGen::committedFileMatches_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : qAsConst(generated)) {
        QTest::newRow(qPrintable(name)) << name;
    }
}

void TestResourceGen::committedFileMatches()
{
    QFETCH(QString, name);
    const QString fresh = QDir(output.path()).filePath(name);
    const QString kept = committed.filePath(name);
    QVERIFY2(QFile::exists(kept), qPrintable(kept + QStringLiteral(" is not committed")));

    if (name.endsWith(QLatin1String(".png"))) {
        // Same pixels; the encoder's byte stream is not the point.
        const QImage a = QImage(fresh).convertToFormat(QImage::Format_ARGB32);
        const QImage b = QImage(kept).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!a.isNull());
        QCOMPARE(b.size(), a.size());
        QVERIFY2(a == b, qPrintable(name + QStringLiteral(" differs from a fresh drawing")));
    } else if (name.endsWith(QLatin1String(".jpg"))) {
        // Lossy: allow for a different encoder build, not a different picture.
        const QImage a = QImage(fresh).convertToFormat(QImage::Format_RGB32);
        const QImage b = QImage(kept).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!a.isNull());
        QCOMPARE(b.size(), a.size());
        qint64 sum = 0;
        for (int y = 0; y < a.height(); ++y) {
            const uchar* p = a.constScanLine(y);
            const uchar* q = b.constScanLine(y);
            for (int i = 0; i < a.width() * 4; ++i) {
                sum += qAbs(int(p[i]) - int(q[i]));
            }
        }
        const double mean = double(sum) / (double(a.width()) * a.height() * 4);
        QVERIFY2(mean < 1.0,
                 qPrintable(QStringLiteral("%1: mean difference %2").arg(name).arg(mean)));
    } else {
        QCOMPARE(readAll(kept), readAll(fresh));
    }
}

void TestResourceGen::nothingStaleIsCommitted()
{
    QStringList stale;
    const auto files = committed.entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if (name != QLatin1String("CMakeLists.txt") && !generated.contains(name)) {
            stale << name;
        }
    }
    QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("not made by the generator: ") +
                                         stale.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestResourceGen)
#include "tst_resourcegen.moc"
