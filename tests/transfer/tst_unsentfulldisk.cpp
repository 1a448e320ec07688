#include "filler.h"
#include "link/crc32.h"
#include "link/unsentchanges.h"
#include "readonlyfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <sys/resource.h>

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
    void everyRecordOnAFullDisk_data();
    void everyRecordOnAFullDisk();
    void failedWritesNeverLookSafer();

private:
    // Fills the file system to its last byte with one file; true when the
    // last write was refused for want of space.

    QString smallFs;
};

namespace {

// The largest file system this test fills: it must never be a real disk.
constexpr qint64 MOST_BYTES = 64 * 1024 * 1024;

constexpr ImageStamp IMAGE_A{0x1234abcdu, 8192};
constexpr ImageStamp IMAGE_B{0x0badf00du, 12288};
constexpr FileIdentity DATABASE{7, 1001};

QByteArray withCheck(const QByteArray& body)
{
    const auto check =
        zo::crc32(zo::crc32(0, nullptr, 0),
                  reinterpret_cast<const unsigned char*>(body.constData()), unsigned(body.size()));
    return body + "check " + QByteArray::number(quint32(check)) + '\n';
}

// "Nothing unsent, image A exchanged" as each version wrote it: the first
// two layouts in their 256 bytes, today's in 512.
QByteArray recordOfLayout(int layout)
{
    if (layout == 3) {
        UnsentChanges::State state;
        state.exchanged = IMAGE_A;
        state.file = DATABASE;
        return UnsentChanges::encode(state);
    }
    QByteArray body = "zelvor-unsent-changes " + QByteArray::number(layout) +
                      "\nunsent 0\nexchanged 305441741 8192\nattempted 305441741 8192\n";
    if (layout == 2) {
        body += "file 7 1001\n";
    }
    const QByteArray content = withCheck(body);
    return content + QByteArray(256 - content.size() - 1, ' ') + '\n';
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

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

void TestUnsentFullDisk::everyRecordOnAFullDisk_data()
{
    // The record file as the first start after an upgrade finds it, the disk
    // full by then: each layout an earlier version wrote, today's, none at
    // all (nothing to overwrite), and one that cannot be written. `reason`:
    // the system's words the log gives when it cannot be stored.
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a 256-byte record of the first layout") << 1 << false << true << QString();
    QTest::newRow("a 256-byte record of the second layout") << 2 << false << true << QString();
    QTest::newRow("today's 512-byte record") << 3 << false << true << QString();
    QTest::newRow("no record") << 0 << false << false << systemWords(ENOSPC);
    QTest::newRow("a record nobody can write") << 3 << true << false << systemWords(EROFS);
}

void TestUnsentFullDisk::everyRecordOnAFullDisk()
{
    QFETCH(int, layout);
    QFETCH(bool, readOnly);
    QFETCH(bool, stored);
    QFETCH(QString, reason);
    QTemporaryDir dir(smallFs + QStringLiteral("/data-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QLatin1String(UnsentChanges::FILE_NAME));
    if (layout != 0) {
        QVERIFY(writeFile(path, recordOfLayout(layout)));
    }
    std::unique_ptr<ReadOnlyFile> locked;
    if (readOnly) {
        locked = std::make_unique<ReadOnlyFile>(path);
        QVERIFY2(locked->isReadOnly(), qPrintable(locked->failure()));
    }
    Filler filler(smallFs);
    QVERIFY(filler.fill());

    UnsentChanges record(path);
    int noted = 0;
    record.setNotedObserver([&noted] { ++noted; });
    if (!stored) {
        // The system's own words, not an unknown error.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("could not be written: .*") +
                                                QRegularExpression::escape(reason)));
    }
    // The first start: the record is brought to today's layout at once, in
    // the room it holds.
    record.load(DATABASE);
    QCOMPARE(record.isStored(), stored);
    QVERIFY(!record.isUnsent());
    if (stored) {
        QCOMPARE(QFileInfo(path).size(), qint64(UnsentChanges::FILE_SIZE));
        UnsentChanges::State state;
        QVERIFY(UnsentChanges::peek(path, &state));
        QCOMPARE(state.exchanged, IMAGE_A);
    }

    // A teacher's change.
    record.noteChange();
    QCOMPARE(record.isStored(), stored);
    QCOMPARE(record.isUnsentNoted(), stored);
    UnsentChanges::State state;
    const bool read = UnsentChanges::peek(path, &state);
    QCOMPARE(read, layout != 0);
    if (read) {
        // What the next start reads: the change, or (not stored) the record
        // as it was, which the teacher was told could not note it.
        QCOMPARE(state.unsent, stored);
        QCOMPARE(state.exchanged, IMAGE_A);
    }

    // Room again, and writable: the next change stores it.
    locked.reset();
    filler.empty();
    if (!stored) {
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("is written again")));
    }
    record.noteChange();
    QVERIFY(record.isStored());
    QVERIFY(record.isUnsentNoted());
    QCOMPARE(noted, stored ? 0 : 1);
    QVERIFY(UnsentChanges::peek(path, &state));
    QVERIFY(state.unsent);
    QCOMPARE(state.exchanged, layout != 0 ? IMAGE_A : ImageStamp());
    QCOMPARE(QFileInfo(path).size(), qint64(UnsentChanges::FILE_SIZE));
    // Nothing is left beside it of the copies that could not be written.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QLatin1String(UnsentChanges::FILE_NAME)});
}

// Every note that writes the record, on a record whose writes fail: the
// record knows what the file says, as the next start would read it, and
// whenever that is "nothing unsent" while changes are, it has not noted
// them (which the teacher is told at a change).
void TestUnsentFullDisk::failedWritesNeverLookSafer()
{
    QTemporaryDir dir(smallFs + QStringLiteral("/data-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QLatin1String(UnsentChanges::FILE_NAME));
    UnsentChanges record(path);
    record.load(DATABASE);
    record.noteChange();
    QVERIFY(record.isStored());

    const auto check = [&](const char* step) {
        UnsentChanges::State file;
        QVERIFY2(UnsentChanges::peek(path, &file), step);
        QVERIFY2(!record.isStored(), step);
        QVERIFY2(record.isUnsentNoted() == (file.unsent || !record.isUnsent()), step);
    };
    // A write refused part-way (a file size limit, as a quota would), its
    // record whole in the file all the same: the file says "nothing unsent"
    // now, though the write failed.
    {
        rlimit before{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
        rlimit limit = before;
        limit.rlim_cur = UnsentChanges::FILE_SIZE - 100;
        std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("could not be written: .*") +
                                                QRegularExpression::escape(systemWords(EFBIG))));
        record.noteSending(IMAGE_A);
        record.noteSent(IMAGE_A, record.changeCount());
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &before) == 0);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    check("an export completed, its write refused part-way");
    auto locked = std::make_unique<ReadOnlyFile>(path);
    QVERIFY2(locked->isReadOnly(), qPrintable(locked->failure()));
    record.noteChange();
    check("a change");
    QVERIFY(!record.isUnsentNoted());
    record.noteSending(IMAGE_B);
    check("an export begun");
    record.noteSent(IMAGE_B, record.changeCount());
    check("the export completed");
    record.noteChange();
    check("another change");
    record.noteTaken(IMAGE_A);
    check("the unit's copy taken");
    record.noteChange();
    record.noteReplaced(FileIdentity{7, 1002});
    check("the database put in place");
    record.noteNothingKnown();
    check("nothing known");
    record.noteKeptForDemo(FileIdentity{7, 1003});
    record.noteDemoLost();
    check("demo mode's database lost");
    record.noteMadeAnew(FileIdentity{7, 1004});
    check("the database made anew");
    record.noteChange();
    record.noteLeft(FileFingerprint{8192, 0x1111u});
    check("the quit");

    // The permission back: the quit's write stores what is true.
    locked.reset();
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("is written again")));
    record.storeAgain();
    QVERIFY(record.isStored());
    QVERIFY(record.isUnsentNoted());
    UnsentChanges::State file;
    QVERIFY(UnsentChanges::peek(path, &file));
    QVERIFY(file.unsent);
    QVERIFY(file.file == (FileIdentity{7, 1004}));
}

QTEST_GUILESS_MAIN(TestUnsentFullDisk)
#include "tst_unsentfulldisk.moc"
