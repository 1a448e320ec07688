#include "filler.h"
#include "link/unsentchanges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

// The record of unsent changes on a disk that has filled up since it was
// made: a change must still reach the file, or the next start would take the
// unit's older copy over it. The file system is a small one of the test's
// own (zo_add_qtest's SMALL_FS), filled to its last byte and emptied again.
class TestUnsentFullDisk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void changeNotedOnAFullDisk();

private:
    // Fills the file system to its last byte with one file; true when the
    // last write was refused for want of space.

    QString smallFs;
};

namespace {

// The largest file system this test fills: it must never be a real disk.
constexpr qint64 MOST_BYTES = 64 * 1024 * 1024;

constexpr ImageStamp IMAGE_A{0x1234abcdu, 8192};

} // namespace

void TestUnsentFullDisk::initTestCase()
{
    smallFs = QFileInfo(qEnvironmentVariable("ZO_SMALL_FS")).canonicalFilePath();
    QVERIFY2(!smallFs.isEmpty(), "run with the small file system of zo_add_qtest's SMALL_FS");
    const QStorageInfo storage(smallFs);
    QVERIFY2(storage.isValid() && storage.rootPath() == smallFs &&
                 storage.bytesTotal() <= MOST_BYTES,
             qPrintable(smallFs + QStringLiteral(" is not a small file system of its own")));
}

void TestUnsentFullDisk::cleanup()
{
    Filler(smallFs).empty();
}

void TestUnsentFullDisk::changeNotedOnAFullDisk()
{
    QTemporaryDir dir(smallFs + QStringLiteral("/data-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QLatin1String(UnsentChanges::FILE_NAME));
    UnsentChanges record(path);
    // Made at the first start, while there is room, and brought up to date
    // by an export that completed.
    record.load();
    record.noteChange();
    record.noteSending(IMAGE_A);
    record.noteSent(IMAGE_A, record.changeCount());
    QVERIFY(!record.isUnsent());

    const Filler filler(smallFs);
    QVERIFY(filler.fill());
    // No new file can be written whole: the record cannot be replaced by one.
    {
        QFile probe(dir.filePath(QStringLiteral("probe")));
        const bool written =
            probe.open(QIODevice::WriteOnly) &&
            probe.write(QByteArray(UnsentChanges::FILE_SIZE, 'x')) == UnsentChanges::FILE_SIZE &&
            probe.flush();
        QVERIFY(!written);
        probe.close();
        probe.remove();
    }

    record.noteChange();

    QVERIFY(record.isStored());
    // The file holds the whole new record: changes unsent, and the image last
    // exchanged still known, by which the next pairing recognises the unit's
    // copy as one this computer made.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    file.close();
    UnsentChanges::State state;
    QVERIFY2(UnsentChanges::decode(content, &state),
             qPrintable(QStringLiteral("the record file holds %1 bytes").arg(content.size())));
    QVERIFY(state.unsent);
    QVERIFY(state.exchanged == IMAGE_A);
    // As the next start reads it, the disk still full.
    UnsentChanges next(path);
    next.load();
    QVERIFY(next.isUnsent());
    QCOMPARE(next.exchanged(), IMAGE_A);
    // Nothing is left beside it of the copy that could not be written.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QLatin1String(UnsentChanges::FILE_NAME)});
}

QTEST_GUILESS_MAIN(TestUnsentFullDisk)
#include "tst_unsentfulldisk.moc"
