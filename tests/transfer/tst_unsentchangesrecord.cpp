#include "link/crc32.h"
#include "link/unsentchanges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <functional>

Q_DECLARE_METATYPE(ImageStamp)
Q_DECLARE_METATYPE(FileIdentity)
Q_DECLARE_METATYPE(FileFingerprint)
using Images = QVector<ImageStamp>;
Q_DECLARE_METATYPE(Images)

// How QCOMPARE shows a stamp and a list of them.
QString stampText(const ImageStamp& stamp)
{
    return QStringLiteral("{crc %1, length %2}")
        .arg(stamp.crc, 8, 16, QLatin1Char('0'))
        .arg(stamp.length);
}

char* toString(const ImageStamp& stamp)
{
    return QTest::toString(stampText(stamp));
}

char* toString(const Images& images)
{
    QStringList texts;
    for (const ImageStamp& image : images) {
        texts.append(stampText(image));
    }
    return QTest::toString(QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

// The record of changes the Teacher Unit has not got: its file, which must
// read back as written or else as "unsent", and the rules by which the
// exports and imports change it.
class TestUnsentChanges : public QObject {
    Q_OBJECT

private slots:
    void init();

    void missingFileIsNothingUnsent();
    void encodeDecodeRoundTrip_data();
    void encodeDecodeRoundTrip();
    void earlierLayouts_data();
    void earlierLayouts();
    void unreadableFileCountsAsUnsent_data();
    void unreadableFileCountsAsUnsent();
    void stateRules_data();
    void stateRules();
    void ownImages();
    void databaseFile_data();
    void databaseFile();
    void keptForDemo();
    void importCutShort_data();
    void importCutShort();
    void importNoteEnds();
    void fileIdentity();
    void fileFingerprint();
    void databaseWithItsLog_data();
    void databaseWithItsLog();
    void writeCutShort_data();
    void writeCutShort();
    void writtenAgainUntilStored_data();
    void writtenAgainUntilStored();

private:
    QString recordPath() const { return dir->filePath(QLatin1String(UnsentChanges::FILE_NAME)); }

    std::unique_ptr<QTemporaryDir> dir;
};

namespace {

constexpr ImageStamp IMAGE_A{0x1234abcdu, 8192};
constexpr ImageStamp IMAGE_B{0x0badf00du, 12288};
constexpr ImageStamp IMAGE_C{0xcafe0001u, 8192};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A record body with a check that fits it.
QByteArray withCheck(const QByteArray& body)
{
    const auto check =
        zo::crc32(zo::crc32(0, nullptr, 0),
                  reinterpret_cast<const unsigned char*>(body.constData()), unsigned(body.size()));
    return body + "check " + QByteArray::number(quint32(check)) + '\n';
}

UnsentChanges::State stateOf(bool unsent, ImageStamp exchanged, const Images& attempted,
                             FileIdentity file = FileIdentity())
{
    UnsentChanges::State state;
    state.unsent = unsent;
    state.exchanged = exchanged;
    state.attempted = attempted;
    state.file = file;
    return state;
}

// A record of an earlier layout (1 or 2) as the versions before wrote it:
// padded with blanks to their 256 bytes.
QByteArray earlierRecord(int layout, const UnsentChanges::State& state)
{
    const auto stamp = [](ImageStamp image) {
        return QByteArray::number(image.crc) + ' ' + QByteArray::number(image.length);
    };
    QByteArray body = "zelvor-unsent-changes " + QByteArray::number(layout) + '\n';
    body += QByteArray("unsent ") + (state.unsent ? '1' : '0') + '\n';
    body += "exchanged " + stamp(state.exchanged) + '\n';
    body += "attempted " +
            stamp(state.attempted.isEmpty() ? state.exchanged : state.attempted.last()) + '\n';
    if (layout == 2) {
        body += "file " + QByteArray::number(state.file.device) + ' ' +
                QByteArray::number(state.file.inode) + '\n';
    }
    QByteArray content = withCheck(body);
    content += QByteArray(256 - content.size() - 1, ' ');
    return content + '\n';
}

// `count` distinct images, the first of them `first`.
Images imagesFrom(quint32 first, int count)
{
    Images images;
    for (int i = 0; i < count; ++i) {
        images.append(ImageStamp{first + quint32(i), 4096u * quint32(i + 1)});
    }
    return images;
}

} // namespace

void TestUnsentChanges::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestUnsentChanges::missingFileIsNothingUnsent()
{
    UnsentChanges record(recordPath());
    record.load();

    QVERIFY(!record.isUnsent());
    QVERIFY(!record.exchanged().isKnown());
    QVERIFY(record.attempted().isEmpty());
    QVERIFY(!record.keptForDemo().isKnown());
    // Made at once, at its full size, so that a later update fits in place
    // when the disk has filled up meanwhile.
    QVERIFY(record.isStored());
    QCOMPARE(QFileInfo(recordPath()).size(), qint64(UnsentChanges::FILE_SIZE));
}

void TestUnsentChanges::encodeDecodeRoundTrip_data()
{
    QTest::addColumn<bool>("unsent");
    QTest::addColumn<ImageStamp>("exchanged");
    QTest::addColumn<Images>("attempted");
    QTest::addColumn<FileIdentity>("file");
    QTest::addColumn<FileFingerprint>("left");
    QTest::addColumn<FileIdentity>("kept");
    QTest::newRow("nothing known") << false << ImageStamp() << Images() << FileIdentity()
                                   << FileFingerprint() << FileIdentity();
    QTest::newRow("unsent, two images")
        << true << IMAGE_A << Images{IMAGE_B} << FileIdentity{7, 1001} << FileFingerprint()
        << FileIdentity();
    QTest::newRow("every image begun that is kept, largest values")
        << true << ImageStamp{0xffffffffu, 0xffffffffu}
        << Images(UnsentChanges::MAX_ATTEMPTED, ImageStamp{0xffffffffu, 0xffffffffu})
        << FileIdentity{~quint64(0), ~quint64(0)} << FileFingerprint{~quint64(0), 0xffffffffu}
        << FileIdentity{~quint64(0), ~quint64(0)};
    QTest::newRow("left as it was, demo mode's database kept")
        << true << IMAGE_A << Images{IMAGE_B, IMAGE_C} << FileIdentity{7, 1001}
        << FileFingerprint{8192, 0x12345678u} << FileIdentity{7, 1002};
}

void TestUnsentChanges::encodeDecodeRoundTrip()
{
    QFETCH(bool, unsent);
    QFETCH(ImageStamp, exchanged);
    QFETCH(Images, attempted);
    QFETCH(FileIdentity, file);
    QFETCH(FileFingerprint, left);
    QFETCH(FileIdentity, kept);
    UnsentChanges::State state = stateOf(unsent, exchanged, attempted, file);
    state.left = left;
    state.kept = kept;

    const QByteArray content = UnsentChanges::encode(state);
    QCOMPARE(content.size(), UnsentChanges::FILE_SIZE);
    UnsentChanges::State read;
    read.unsent = !unsent;
    QVERIFY(UnsentChanges::decode(content, &read));
    QCOMPARE(read.unsent, unsent);
    QCOMPARE(read.exchanged, exchanged);
    QCOMPARE(read.attempted, attempted);
    QVERIFY(read.file == file);
    QVERIFY(read.left == left);
    QVERIFY(read.kept == kept);

    // And from the file.
    QVERIFY(writeFile(recordPath(), content));
    UnsentChanges record(recordPath());
    record.load();
    QCOMPARE(record.isUnsent(), unsent);
    QCOMPARE(record.exchanged(), exchanged);
    QCOMPARE(record.attempted(), attempted);
    QVERIFY(record.keptForDemo() == kept);
}

void TestUnsentChanges::earlierLayouts_data()
{
    // Records that earlier versions of the program wrote: read, with what
    // they did not hold unknown.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("unsent");
    QTest::addColumn<ImageStamp>("exchanged");
    QTest::addColumn<Images>("attempted");
    QTest::addColumn<FileIdentity>("file");
    QTest::newRow("the first layout, an export begun")
        << withCheck("zelvor-unsent-changes 1\nunsent 1\nexchanged 305441741 8192\nattempted "
                     "195948557 12288\n")
        << true << IMAGE_A << Images{IMAGE_B} << FileIdentity();
    QTest::newRow("the second layout, everything sent")
        << withCheck("zelvor-unsent-changes 2\nunsent 0\nexchanged 305441741 8192\nattempted "
                     "305441741 8192\nfile 7 1001\n")
        << false << IMAGE_A << Images() << FileIdentity{7, 1001};
    QTest::newRow("the third layout, two images begun")
        << withCheck("zelvor-unsent-changes 3\nunsent 1\nexchanged 305441741 8192\nattempted "
                     "195948557 12288 3405643777 8192\nfile 7 1001\nleft 0 0\nkept 0 0\n")
        << true << IMAGE_A << Images{IMAGE_B, IMAGE_C} << FileIdentity{7, 1001};
}

void TestUnsentChanges::earlierLayouts()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, unsent);
    QFETCH(ImageStamp, exchanged);
    QFETCH(Images, attempted);
    QFETCH(FileIdentity, file);
    UnsentChanges::State read;
    QVERIFY(UnsentChanges::decode(content, &read));
    QCOMPARE(read.unsent, unsent);
    QCOMPARE(read.exchanged, exchanged);
    QCOMPARE(read.attempted, attempted);
    QVERIFY(read.file == file);
    QVERIFY(!read.left.isKnown());
    QVERIFY(!read.kept.isKnown());
}

void TestUnsentChanges::unreadableFileCountsAsUnsent_data()
{
    // Each stands for a record of "all sent, image A exchanged": read
    // naively, it would let the unit's copy replace the database.
    const QByteArray whole = UnsentChanges::encode(stateOf(false, IMAGE_A, {}));
    QTest::addColumn<QByteArray>("content");
    QByteArray damaged = UnsentChanges::encode(stateOf(true, IMAGE_A, {}));
    damaged.replace("unsent 1", "unsent 0");
    QTest::newRow("damaged") << damaged;
    QTest::newRow("torn in the body") << whole.left(30);
    QTest::newRow("torn in the check") << whole.left(whole.indexOf("check ") + 8);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("foreign text") << QByteArray("[General]\nunsent=0\n");
    QTest::newRow("a later format")
        << withCheck("zelvor-unsent-changes 4\nunsent 0\nexchanged 305441741 8192\nattempted\n"
                     "file 1 2\nleft 0 0\nkept 0 0\n");
    QTest::newRow("without its file line") << withCheck("zelvor-unsent-changes 2\nunsent 0\n"
                                                        "exchanged 305441741 8192\nattempted "
                                                        "305441741 8192\n");
    QTest::newRow("more images begun than are kept")
        << withCheck("zelvor-unsent-changes 3\nunsent 0\nexchanged 305441741 8192\nattempted" +
                     QByteArray(" 1 1").repeated(UnsentChanges::MAX_ATTEMPTED + 1) +
                     "\nfile 1 2\nleft 0 0\nkept 0 0\n");
    QTest::newRow("an image begun without its length")
        << withCheck("zelvor-unsent-changes 3\nunsent 0\nexchanged 305441741 8192\nattempted "
                     "195948557\nfile 1 2\nleft 0 0\nkept 0 0\n");
}

void TestUnsentChanges::unreadableFileCountsAsUnsent()
{
    QFETCH(QByteArray, content);
    UnsentChanges::State read;
    QVERIFY(!UnsentChanges::decode(content, &read));
    QVERIFY(writeFile(recordPath(), content));

    UnsentChanges record(recordPath());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
    record.load();

    QVERIFY(record.isUnsent());
    QVERIFY(!record.exchanged().isKnown());
    QVERIFY(record.attempted().isEmpty());
    QVERIFY(!record.isOwnImage(IMAGE_A));
    QVERIFY(!record.knowsImages());

    // Written anew as a whole record of what was concluded.
    UnsentChanges again(recordPath());
    again.load();
    QVERIFY(again.isUnsent());
    QVERIFY(!again.exchanged().isKnown());
    QCOMPARE(QFileInfo(recordPath()).size(), qint64(UnsentChanges::FILE_SIZE));
}

void TestUnsentChanges::stateRules_data()
{
    // Steps: "change"; "sending X", a copy made now and its export begun;
    // "sent X", the unit acknowledged the copy of the last "sending";
    // "taken X", the unit's image X replaced the database.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("unsent");
    QTest::addColumn<ImageStamp>("exchanged");
    QTest::addColumn<Images>("attempted");

    QTest::newRow("a change") << "change" << true << ImageStamp() << Images();
    QTest::newRow("an export begun")
        << "change; sending A" << true << ImageStamp() << Images{IMAGE_A};
    QTest::newRow("an export completed")
        << "change; sending A; sent A" << false << IMAGE_A << Images();
    QTest::newRow("a change after the copy was made")
        << "change; sending A; change; sent A" << true << IMAGE_A << Images();
    QTest::newRow("the next export completed")
        << "change; sending A; change; sent A; sending B; sent B" << false << IMAGE_B << Images();
    QTest::newRow("an export begun after one completed")
        << "change; sending A; sent A; change; sending B" << true << IMAGE_A << Images{IMAGE_B};
    // Neither acknowledged: the unit may hold either whole.
    QTest::newRow("an export superseded by the next")
        << "change; sending A; change; sending B" << true << ImageStamp()
        << Images{IMAGE_A, IMAGE_B};
    QTest::newRow("the same image begun again") << "change; sending A; sending B; sending A" << true
                                                << ImageStamp() << Images{IMAGE_B, IMAGE_A};
    QTest::newRow("the unit's copy taken") << "change; taken B" << false << IMAGE_B << Images();
    QTest::newRow("taken during an export")
        << "change; sending A; change; taken B" << false << IMAGE_B << Images();
    QTest::newRow("the database made anew")
        << "change; sending A; sent A; change; anew" << false << ImageStamp() << Images();
    QTest::newRow("nothing known of the database")
        << "change; sending A; sent A; unknown" << true << ImageStamp() << Images();
}

void TestUnsentChanges::stateRules()
{
    QFETCH(QString, steps);
    QFETCH(bool, unsent);
    QFETCH(ImageStamp, exchanged);
    QFETCH(Images, attempted);
    const QMap<QString, ImageStamp> images{{"A", IMAGE_A}, {"B", IMAGE_B}};

    UnsentChanges record(recordPath());
    record.load();
    quint64 changeCountAtCopy = 0;
    for (const QString& step : steps.split(QStringLiteral("; "))) {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString action = words.at(0);
        const ImageStamp image = images.value(words.value(1));
        if (action == "change") {
            const quint64 before = record.changeCount();
            record.noteChange();
            QCOMPARE(record.changeCount(), before + 1);
            QVERIFY(record.isUnsent());
        } else if (action == "sending") {
            changeCountAtCopy = record.changeCount();
            record.noteSending(image);
        } else if (action == "sent") {
            record.noteSent(image, changeCountAtCopy);
        } else if (action == "taken") {
            record.noteTaken(image);
        } else if (action == "anew") {
            record.noteMadeAnew(FileIdentity{1, 2});
        } else if (action == "unknown") {
            record.noteNothingKnown();
        } else {
            QFAIL(qPrintable(step));
        }
    }

    QVERIFY(record.isStored());
    QCOMPARE(record.isUnsent(), unsent);
    QCOMPARE(record.exchanged(), exchanged);
    QCOMPARE(record.attempted(), attempted);

    // As the next start finds it.
    UnsentChanges next(recordPath());
    next.load();
    QCOMPARE(next.isUnsent(), unsent);
    QCOMPARE(next.exchanged(), exchanged);
    QCOMPARE(next.attempted(), attempted);
    QCOMPARE(next.changeCount(), quint64(0));
}

void TestUnsentChanges::ownImages()
{
    UnsentChanges record(recordPath());
    record.load();
    // Nothing exchanged yet: the zero stamp is nobody's image.
    QVERIFY(!record.isOwnImage(ImageStamp()));
    QVERIFY(!record.isOwnImage(IMAGE_A));
    QVERIFY(!record.knowsImages());

    record.noteChange();
    record.noteSending(IMAGE_A);
    record.noteSent(IMAGE_A, record.changeCount());
    record.noteChange();
    record.noteSending(IMAGE_B);
    // B's last acknowledgement may be lost while the unit keeps it; C
    // supersedes it and is refused.
    record.noteChange();
    record.noteSending(IMAGE_C);

    QVERIFY(record.knowsImages());
    QVERIFY(record.isOwnImage(IMAGE_A)); // exchanged
    QVERIFY(record.isOwnImage(IMAGE_B)); // begun, superseded
    QVERIFY(record.isOwnImage(IMAGE_C)); // begun last
    QVERIFY(!record.isOwnImage(ImageStamp{0x0badcafeu, 8192}));
    // The same check value of another length is another image.
    QVERIFY(!record.isOwnImage(ImageStamp{IMAGE_A.crc, IMAGE_A.length + 1}));
    QVERIFY(!record.isOwnImage(ImageStamp()));

    // Only the last ones begun are remembered.
    for (const ImageStamp& image : imagesFrom(1, UnsentChanges::MAX_ATTEMPTED)) {
        record.noteSending(image);
    }
    QVERIFY(!record.isOwnImage(IMAGE_B));
    QVERIFY(record.isOwnImage(IMAGE_A));
    QVERIFY(record.isOwnImage(imagesFrom(1, 1).first()));
    UnsentChanges next(recordPath());
    next.load();
    QCOMPARE(next.attempted(), imagesFrom(1, UnsentChanges::MAX_ATTEMPTED));
}

void TestUnsentChanges::databaseFile_data()
{
    // A record of "changes unsent, image A exchanged and B begun" beside the
    // database file `found` when the record is read, which holds `bytes`.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<FileIdentity>("found");
    QTest::addColumn<FileFingerprint>("bytes");
    QTest::addColumn<bool>("believed");
    QTest::addColumn<FileIdentity>("file");
    const FileIdentity written{7, 1001};
    const FileIdentity other{7, 2002};
    const FileFingerprint asLeft{8192, 0x1111u};
    UnsentChanges::State state = stateOf(true, IMAGE_A, {IMAGE_B}, written);
    const QByteArray record = UnsentChanges::encode(state);
    state.left = asLeft;
    const QByteArray left = UnsentChanges::encode(state);
    QTest::newRow("the file it was written for")
        << record << written << FileFingerprint() << true << written;
    QTest::newRow("another file in its place")
        << record << other << FileFingerprint() << false << other;
    QTest::newRow("the file not known now")
        << record << FileIdentity() << FileFingerprint() << true << written;
    QTest::newRow("the file as this program left it")
        << left << written << asLeft << true << written;
    // A copy over it by hand keeps the file's identity.
    QTest::newRow("the file with other bytes than it was left with")
        << left << written << FileFingerprint{8192, 0x2222u} << false << written;
    QTest::newRow("the file's bytes not known now")
        << left << written << FileFingerprint() << true << written;
    QTest::newRow("a record of the first layout")
        << withCheck("zelvor-unsent-changes 1\nunsent 1\nexchanged 305441741 8192\nattempted "
                     "195948557 12288\n")
        << other << FileFingerprint() << true << other;
}

void TestUnsentChanges::databaseFile()
{
    QFETCH(QByteArray, content);
    QFETCH(FileIdentity, found);
    QFETCH(FileFingerprint, bytes);
    QFETCH(bool, believed);
    QFETCH(FileIdentity, file);
    QVERIFY(writeFile(recordPath(), content));

    UnsentChanges record(recordPath());
    if (!believed) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("not the one that the record")));
    }
    record.load(found, bytes);
    // Believed: what it says stands. Not: changes unsent, and no image of
    // the unit's is known to be this file's, so none is sent over it.
    QVERIFY(record.isUnsent());
    QCOMPARE(record.exchanged(), believed ? IMAGE_A : ImageStamp());
    QCOMPARE(record.attempted(), believed ? Images{IMAGE_B} : Images());
    QVERIFY(record.file() == file);
    // The file is open from now on: how it was left no longer holds.
    QVERIFY(!record.left().isKnown());

    // The file it speaks for from now on, as the next start reads it.
    UnsentChanges next(recordPath());
    next.load(file);
    QVERIFY(next.isUnsent());
    QCOMPARE(next.exchanged(), record.exchanged());
    QVERIFY(next.file() == file);

    // This program's own replacement of the file moves the record with it.
    const FileIdentity replaced{8, 3003};
    next.noteReplaced(replaced);
    UnsentChanges after(recordPath());
    after.load(replaced);
    QCOMPARE(after.exchanged(), record.exchanged());
    QVERIFY(after.file() == replaced);
}

void TestUnsentChanges::keptForDemo()
{
    UnsentChanges record(recordPath());
    record.load(FileIdentity{7, 1001});
    record.noteChange();
    record.noteSending(IMAGE_A);
    record.noteKeptForDemo(FileIdentity{7, 1002});
    UnsentChanges::State state;
    QVERIFY(UnsentChanges::peek(recordPath(), &state));
    QVERIFY(state.kept == (FileIdentity{7, 1002}));

    // Back in place: the record speaks for it, images and all.
    record.noteBackFromDemo(FileIdentity{7, 1002});
    QVERIFY(UnsentChanges::peek(recordPath(), &state));
    QVERIFY(!state.kept.isKnown());
    QVERIFY(state.file == (FileIdentity{7, 1002}));
    QVERIFY(state.unsent);
    QCOMPARE(state.attempted, Images{IMAGE_A});

    // Not back: nothing known, and the kept file no longer named.
    record.noteKeptForDemo(FileIdentity{7, 1003});
    record.noteDemoLost();
    QVERIFY(UnsentChanges::peek(recordPath(), &state));
    QVERIFY(!state.kept.isKnown());
    QVERIFY(state.unsent);
    QVERIFY(!state.exchanged.isKnown());
    QVERIFY(state.attempted.isEmpty());

    // A new database has nothing kept for it.
    record.noteKeptForDemo(FileIdentity{7, 1004});
    record.noteMadeAnew(FileIdentity{7, 1005});
    QVERIFY(UnsentChanges::peek(recordPath(), &state));
    QVERIFY(!state.kept.isKnown());
    QVERIFY(!state.unsent);
}

void TestUnsentChanges::importCutShort_data()
{
    // A record that says an import kept this computer's changes in `kept`
    // and was about to put the unit's image B, staged as `candidate`, in the
    // place of the database `written`; read beside the database `found`.
    QTest::addColumn<FileIdentity>("found");
    QTest::addColumn<int>("outcome");
    using Outcome = UnsentChanges::InterruptedImport::Outcome;
    QTest::newRow("the unit's copy in place") << FileIdentity{7, 3003} << int(Outcome::Taken);
    QTest::newRow("the database of before") << FileIdentity{7, 1001} << int(Outcome::NotTaken);
    QTest::newRow("another file") << FileIdentity{7, 4004} << int(Outcome::Unknown);
    QTest::newRow("the file not known now") << FileIdentity() << int(Outcome::Unknown);
}

void TestUnsentChanges::importCutShort()
{
    QFETCH(FileIdentity, found);
    QFETCH(int, outcome);
    using Outcome = UnsentChanges::InterruptedImport::Outcome;
    const FileIdentity written{7, 1001};
    const FileIdentity kept{7, 2002};
    const FileIdentity candidate{7, 3003};
    {
        UnsentChanges record(recordPath());
        record.load(written);
        record.noteChange();
        record.noteSending(IMAGE_A);
        QCOMPARE(int(record.takeInterruptedImport().outcome), int(Outcome::None));
        record.noteImporting(kept, candidate, IMAGE_B, true);
        QVERIFY(record.isStored());
        // Stopped here, as by a kill.
    }

    UnsentChanges next(recordPath());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("import was cut short")));
    if (outcome == int(Outcome::Unknown) && found.isKnown()) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("not the one that the record")));
    }
    next.load(found);
    const UnsentChanges::InterruptedImport import = next.takeInterruptedImport();
    QCOMPARE(int(import.outcome), outcome);
    QVERIFY(import.kept == kept);
    QVERIFY(import.another);
    // Told once.
    QCOMPARE(int(next.takeInterruptedImport().outcome), int(Outcome::None));
    if (outcome == int(Outcome::Taken)) {
        // As the import would have left it: the unit's copy in use, nothing
        // unsent (the changes are in the kept file).
        QVERIFY(!next.isUnsent());
        QCOMPARE(next.exchanged(), IMAGE_B);
        QVERIFY(next.attempted().isEmpty());
        QVERIFY(next.file() == candidate);
    } else {
        // The changes still count as unsent here.
        QVERIFY(next.isUnsent());
    }
    // The note is gone from the file: a later start tells nothing again.
    UnsentChanges::State state;
    QVERIFY(UnsentChanges::peek(recordPath(), &state));
    QVERIFY(!state.importing.isKnown());
}

void TestUnsentChanges::importNoteEnds()
{
    using Outcome = UnsentChanges::InterruptedImport::Outcome;
    const FileIdentity written{7, 1001};
    const FileIdentity kept{~quint64(0), ~quint64(0)};
    const FileIdentity candidate{~quint64(0), ~quint64(0) - 1};
    const ImageStamp largest{0xffffffffu, 0xffffffffu};
    UnsentChanges record(recordPath());
    record.load(written);
    record.noteChange();
    UnsentChanges::State state;

    // Every way the import ends clears the note; with the largest values
    // it still fits the record's size.
    const QList<std::function<void()>> ends = {
        [&record, largest] { record.noteTaken(largest); },
        [&record] { record.noteImportGivenUp(); },
        [&record, written] { record.noteMadeAnew(written); },
    };
    for (const auto& end : ends) {
        record.noteImporting(kept, candidate, largest, false);
        QVERIFY(UnsentChanges::peek(recordPath(), &state));
        QCOMPARE(QFileInfo(recordPath()).size(), qint64(UnsentChanges::FILE_SIZE));
        QVERIFY(state.importing.kept == kept);
        QVERIFY(state.importing.candidate == candidate);
        QCOMPARE(state.importing.image, largest);
        QVERIFY(!state.importing.another);
        end();
        QVERIFY(UnsentChanges::peek(recordPath(), &state));
        QVERIFY(!state.importing.isKnown());
        UnsentChanges next(recordPath());
        next.load(written);
        QCOMPARE(int(next.takeInterruptedImport().outcome), int(Outcome::None));
    }
}

void TestUnsentChanges::fileIdentity()
{
    const QString path = dir->filePath(QStringLiteral("ondrel.db"));
    QVERIFY(!FileIdentity::of(path).isKnown());
    QVERIFY(writeFile(path, "first"));
    const FileIdentity first = FileIdentity::of(path);
    QVERIFY(first.isKnown());
    // Written in place, as the database engine writes: the same file.
    QVERIFY(writeFile(path, "first, and more"));
    QVERIFY(FileIdentity::of(path) == first);
    // Another file renamed into its place (the old one still kept, as a
    // file set aside is): another identity.
    const QString other = dir->filePath(QStringLiteral("other.db"));
    QVERIFY(writeFile(other, "first"));
    QVERIFY(QFile::rename(path, dir->filePath(QStringLiteral("old.db"))));
    QVERIFY(QFile::rename(other, path));
    QVERIFY(FileIdentity::of(path) != first);
}

void TestUnsentChanges::fileFingerprint()
{
    const QString path = dir->filePath(QStringLiteral("ondrel.db"));
    QVERIFY(!FileFingerprint::of(path).isKnown());
    QByteArray bytes(200000, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 13 + (i >> 8));
    }
    QVERIFY(writeFile(path, bytes));
    const FileFingerprint first = FileFingerprint::of(path);
    QVERIFY(first.isKnown());
    QCOMPARE(first.size, quint64(bytes.size()));
    QCOMPARE(first.crc, quint32(zo::crc32(zo::crc32(0, nullptr, 0),
                                          reinterpret_cast<const unsigned char*>(bytes.constData()),
                                          unsigned(bytes.size()))));
    // One byte other, in place: the same file, another fingerprint.
    const FileIdentity identity = FileIdentity::of(path);
    bytes[150000] = char(bytes.at(150000) ^ 1);
    QVERIFY(writeFile(path, bytes));
    QVERIFY(FileIdentity::of(path) == identity);
    QVERIFY(FileFingerprint::of(path) != first);
}

void TestUnsentChanges::databaseWithItsLog_data()
{
    // The database as this program left it, then found with `log` beside
    // it: its engine's log, which belongs to what the database holds.
    QTest::addColumn<bool>("withLog");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<bool>("asLeft");
    QTest::newRow("no log") << false << QByteArray() << true;
    QTest::newRow("an empty log") << true << QByteArray() << true;
    QTest::newRow("a log with changes in it") << true << QByteArray(4152, '\x5a') << false;
}

void TestUnsentChanges::databaseWithItsLog()
{
    QFETCH(bool, withLog);
    QFETCH(QByteArray, log);
    QFETCH(bool, asLeft);
    const QString database = dir->filePath(QStringLiteral("ondrel.db"));
    QVERIFY(writeFile(database, QByteArray(8192, '\x11')));
    const FileIdentity identity = FileIdentity::of(database);
    const FileFingerprint left = FileFingerprint::of(database);
    QVERIFY(FileFingerprint::ofDatabase(database) == left);
    {
        UnsentChanges record(recordPath());
        record.load(identity);
        record.noteChange();
        record.noteSending(IMAGE_A);
        record.noteSent(IMAGE_A, record.changeCount());
        record.noteLeft(left);
    }
    if (withLog) {
        QVERIFY(writeFile(database + QStringLiteral("-wal"), log));
    }
    const FileFingerprint found = FileFingerprint::ofDatabase(database);
    QVERIFY(found.isKnown());
    QCOMPARE(found == left, asLeft);

    UnsentChanges record(recordPath());
    if (!asLeft) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("was left as")));
    }
    record.load(identity, found);
    // As left: nothing unsent, the unit's copy known. Not: whatever the log
    // holds is nothing the unit is known to have.
    QCOMPARE(record.isUnsent(), !asLeft);
    QCOMPARE(record.exchanged(), asLeft ? IMAGE_A : ImageStamp());
}

void TestUnsentChanges::writeCutShort_data()
{
    // The file an update in place finds: each earlier layout (256 bytes)
    // and today's, all saying "nothing unsent, image A exchanged".
    QTest::addColumn<QByteArray>("old");
    UnsentChanges::State before = stateOf(false, IMAGE_A, {}, FileIdentity{7, 1001});
    QTest::newRow("the first layout") << earlierRecord(1, before);
    QTest::newRow("the second layout") << earlierRecord(2, before);
    QTest::newRow("today's layout") << UnsentChanges::encode(before);
}

// An update in place stopped after any number of its bytes (a power cut):
// the file reads as the record before, as the new one, or not at all, which
// counts as changes unsent; never as a mixture of the two.
void TestUnsentChanges::writeCutShort()
{
    QFETCH(QByteArray, old);
    UnsentChanges::State before;
    QVERIFY(UnsentChanges::decode(old, &before));
    UnsentChanges::State after = stateOf(true, IMAGE_A, {IMAGE_B}, FileIdentity{7, 1001});
    after.kept = FileIdentity{7, 1002};
    const QByteArray update = UnsentChanges::encode(after);
    const auto same = [](const UnsentChanges::State& a, const UnsentChanges::State& b) {
        return a.unsent == b.unsent && a.exchanged == b.exchanged && a.attempted == b.attempted &&
               a.file == b.file && a.left == b.left && a.kept == b.kept;
    };
    int unreadable = 0;
    for (int cut = 0; cut <= update.size(); ++cut) {
        const QByteArray file = update.left(cut) + old.mid(cut);
        UnsentChanges::State read;
        if (!UnsentChanges::decode(file, &read)) {
            ++unreadable;
            continue;
        }
        QVERIFY2(same(read, before) || same(read, after), qPrintable(QString::number(cut)));
        // Whole only once the new record's check is written.
        QVERIFY2(same(read, before) || cut > update.indexOf("check "),
                 qPrintable(QString::number(cut)));
    }
    QVERIFY(unreadable > 0);
    UnsentChanges::State read;
    QVERIFY(UnsentChanges::decode(update + old.mid(update.size()), &read));
    QVERIFY(same(read, after));
}

void TestUnsentChanges::writtenAgainUntilStored_data()
{
    // Where the record goes, and what stands there as long as it cannot be
    // written: nothing, its folder missing (nothing to overwrite, as on a
    // disk with no room for a new file), or a folder in the record's place,
    // which reads as changes unsent.
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("readsUnsent");
    QTest::addColumn<QString>("reason");
    QTest::newRow("its folder missing")
        << "folder missing" << false << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("a folder in its place")
        << "folder in place" << true << QString::fromLocal8Bit(std::strerror(EISDIR));
}

void TestUnsentChanges::writtenAgainUntilStored()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, readsUnsent);
    QFETCH(QString, reason);
    const QString folder = dir->filePath(QStringLiteral("data"));
    const QString path = folder + QLatin1Char('/') + QLatin1String(UnsentChanges::FILE_NAME);
    if (obstacle == QLatin1String("folder in place")) {
        QVERIFY(QDir().mkpath(path));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
    }
    UnsentChanges record(path);
    int noted = 0;
    record.setNotedObserver([&noted] { ++noted; });
    // The system's own words for why, not an unknown error.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("could not be written: .*") +
                                            QRegularExpression::escape(reason)));
    record.load(FileIdentity{7, 1001});
    QVERIFY(!record.isStored());

    record.noteChange();
    QVERIFY(record.isUnsent());
    QVERIFY(!record.isStored());
    // A file that cannot be read says changes unsent all the same.
    QCOMPARE(record.isUnsentNoted(), readsUnsent);
    record.noteChange();
    QVERIFY(!record.isStored());

    // Room again: the next change writes it, and says so.
    if (readsUnsent) {
        QVERIFY(QDir(path).removeRecursively());
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("is written again")));
    record.noteChange();
    QVERIFY(record.isStored());
    QVERIFY(record.isUnsentNoted());
    QCOMPARE(noted, readsUnsent ? 0 : 1);
    UnsentChanges::State state;
    QVERIFY(UnsentChanges::peek(path, &state));
    QVERIFY(state.unsent);
    QCOMPARE(QFileInfo(path).size(), qint64(UnsentChanges::FILE_SIZE));
    // Nothing left of the tries beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QLatin1String(UnsentChanges::FILE_NAME)});

    // Stored: a change changes nothing more, and the quit writes it once
    // more only when it must.
    record.noteChange();
    record.storeAgain();
    QVERIFY(record.isStored());
}

QTEST_GUILESS_MAIN(TestUnsentChanges)
#include "tst_unsentchangesrecord.moc"
