#include "link/crc32.h"
#include "link/unsentchanges.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(ImageStamp)
Q_DECLARE_METATYPE(FileIdentity)

// How QCOMPARE shows a stamp.
char* toString(const ImageStamp& stamp)
{
    return QTest::toString(QStringLiteral("{crc %1, length %2}")
                               .arg(stamp.crc, 8, 16, QLatin1Char('0'))
                               .arg(stamp.length));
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
    void unreadableFileCountsAsUnsent_data();
    void unreadableFileCountsAsUnsent();
    void stateRules_data();
    void stateRules();
    void ownImages();
    void databaseFile_data();
    void databaseFile();
    void fileIdentity();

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
    QVERIFY(!record.attempted().isKnown());
    // Made at once, at its full size, so that a later update fits in place
    // when the disk has filled up meanwhile.
    QVERIFY(record.isStored());
    QCOMPARE(QFileInfo(recordPath()).size(), qint64(UnsentChanges::FILE_SIZE));
}

void TestUnsentChanges::encodeDecodeRoundTrip_data()
{
    QTest::addColumn<bool>("unsent");
    QTest::addColumn<ImageStamp>("exchanged");
    QTest::addColumn<ImageStamp>("attempted");
    QTest::newRow("nothing known") << false << ImageStamp() << ImageStamp();
    QTest::newRow("unsent, two images") << true << IMAGE_A << IMAGE_B;
    QTest::newRow("largest values")
        << true << ImageStamp{0xffffffffu, 0xffffffffu} << ImageStamp{0xffffffffu, 1};
}

void TestUnsentChanges::encodeDecodeRoundTrip()
{
    QFETCH(bool, unsent);
    QFETCH(ImageStamp, exchanged);
    QFETCH(ImageStamp, attempted);

    const QByteArray content = UnsentChanges::encode(unsent, exchanged, attempted);
    QCOMPARE(content.size(), UnsentChanges::FILE_SIZE);
    bool readUnsent = !unsent;
    ImageStamp readExchanged;
    ImageStamp readAttempted;
    QVERIFY(UnsentChanges::decode(content, &readUnsent, &readExchanged, &readAttempted));
    QCOMPARE(readUnsent, unsent);
    QCOMPARE(readExchanged, exchanged);
    QCOMPARE(readAttempted, attempted);

    // And from the file.
    QVERIFY(writeFile(recordPath(), content));
    UnsentChanges record(recordPath());
    record.load();
    QCOMPARE(record.isUnsent(), unsent);
    QCOMPARE(record.exchanged(), exchanged);
    QCOMPARE(record.attempted(), attempted);
}

void TestUnsentChanges::unreadableFileCountsAsUnsent_data()
{
    // Each stands for a record of "all sent, image A exchanged": read
    // naively, it would let the unit's copy replace the database.
    const QByteArray whole = UnsentChanges::encode(false, IMAGE_A, IMAGE_A);
    QTest::addColumn<QByteArray>("content");
    QByteArray damaged = UnsentChanges::encode(true, IMAGE_A, IMAGE_A);
    damaged.replace("unsent 1", "unsent 0");
    QTest::newRow("damaged") << damaged;
    QTest::newRow("torn in the body") << whole.left(30);
    QTest::newRow("torn in the check") << whole.left(whole.indexOf("check ") + 8);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("foreign text") << QByteArray("[General]\nunsent=0\n");
    QTest::newRow("a later format") << withCheck("zelvor-unsent-changes 3\nunsent 0\nexchanged "
                                                 "305441741 8192\nattempted 305441741 8192\n"
                                                 "file 1 2\n");
    QTest::newRow("without its file line") << withCheck("zelvor-unsent-changes 2\nunsent 0\n"
                                                        "exchanged 305441741 8192\nattempted "
                                                        "305441741 8192\n");
}

void TestUnsentChanges::unreadableFileCountsAsUnsent()
{
    QFETCH(QByteArray, content);
    bool unsent = false;
    ImageStamp exchanged;
    ImageStamp attempted;
    QVERIFY(!UnsentChanges::decode(content, &unsent, &exchanged, &attempted));
    QVERIFY(writeFile(recordPath(), content));

    UnsentChanges record(recordPath());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
    record.load();

    QVERIFY(record.isUnsent());
    QVERIFY(!record.exchanged().isKnown());
    QVERIFY(!record.attempted().isKnown());
    QVERIFY(!record.isOwnImage(IMAGE_A));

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
    QTest::addColumn<ImageStamp>("attempted");

    QTest::newRow("a change") << "change" << true << ImageStamp() << ImageStamp();
    QTest::newRow("an export begun") << "change; sending A" << true << ImageStamp() << IMAGE_A;
    QTest::newRow("an export completed")
        << "change; sending A; sent A" << false << IMAGE_A << IMAGE_A;
    QTest::newRow("a change after the copy was made")
        << "change; sending A; change; sent A" << true << IMAGE_A << IMAGE_A;
    QTest::newRow("the next export completed")
        << "change; sending A; change; sent A; sending B; sent B" << false << IMAGE_B << IMAGE_B;
    QTest::newRow("an export begun after one completed")
        << "change; sending A; sent A; change; sending B" << true << IMAGE_A << IMAGE_B;
    QTest::newRow("the unit's copy taken") << "change; taken B" << false << IMAGE_B << IMAGE_B;
    QTest::newRow("taken during an export")
        << "change; sending A; change; taken B" << false << IMAGE_B << IMAGE_B;
    QTest::newRow("the database made anew")
        << "change; sending A; sent A; change; anew" << false << ImageStamp() << ImageStamp();
    QTest::newRow("nothing known of the database")
        << "change; sending A; sent A; unknown" << true << ImageStamp() << ImageStamp();
}

void TestUnsentChanges::stateRules()
{
    QFETCH(QString, steps);
    QFETCH(bool, unsent);
    QFETCH(ImageStamp, exchanged);
    QFETCH(ImageStamp, attempted);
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

    record.noteChange();
    record.noteSending(IMAGE_A);
    record.noteSent(IMAGE_A, record.changeCount());
    record.noteChange();
    record.noteSending(IMAGE_B);

    QVERIFY(record.isOwnImage(IMAGE_A)); // exchanged
    QVERIFY(record.isOwnImage(IMAGE_B)); // attempted
    QVERIFY(!record.isOwnImage(IMAGE_C));
    // The same check value of another length is another image.
    QVERIFY(!record.isOwnImage(ImageStamp{IMAGE_A.crc, IMAGE_A.length + 1}));
    QVERIFY(!record.isOwnImage(ImageStamp()));
}

void TestUnsentChanges::databaseFile_data()
{
    // A record of "changes unsent, image A exchanged and B begun" beside the
    // database file `found` when the record is read.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<FileIdentity>("found");
    QTest::addColumn<bool>("believed");
    QTest::addColumn<FileIdentity>("file");
    const FileIdentity written{7, 1001};
    const FileIdentity other{7, 2002};
    const QByteArray record = UnsentChanges::encode(true, IMAGE_A, IMAGE_B, written);
    QTest::newRow("the file it was written for") << record << written << true << written;
    QTest::newRow("another file in its place") << record << other << false << other;
    QTest::newRow("the file not known now") << record << FileIdentity() << true << written;
    QTest::newRow("a record of the first layout")
        << withCheck("zelvor-unsent-changes 1\nunsent 1\nexchanged 305441741 8192\nattempted "
                     "195948557 12288\n")
        << other << true << other;
}

void TestUnsentChanges::databaseFile()
{
    QFETCH(QByteArray, content);
    QFETCH(FileIdentity, found);
    QFETCH(bool, believed);
    QFETCH(FileIdentity, file);
    QVERIFY(writeFile(recordPath(), content));

    UnsentChanges record(recordPath());
    if (!believed) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("not the one that the record")));
    }
    record.load(found);
    // Believed: what it says stands. Not: changes unsent, and no image of
    // the unit's is known to be this file's, so none is sent over it.
    QVERIFY(record.isUnsent());
    QCOMPARE(record.exchanged(), believed ? IMAGE_A : ImageStamp());
    QCOMPARE(record.attempted(), believed ? IMAGE_B : ImageStamp());
    QVERIFY(record.file() == file);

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

QTEST_GUILESS_MAIN(TestUnsentChanges)
#include "tst_unsentchangesrecord.moc"
