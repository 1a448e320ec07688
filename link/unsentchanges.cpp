#include "link/unsentchanges.h"

#include "link/crc32.h"
#include "link/tftppacket.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <utility>

#include <unistd.h>

namespace {

constexpr char MAGIC_LINE[] = "zelvor-unsent-changes 2";
// Records of the first layout name no database file.
constexpr char FIRST_MAGIC_LINE[] = "zelvor-unsent-changes 1";
constexpr char CHECK_KEY[] = "check ";

quint32 checkOf(const QByteArray& body)
{
    return quint32(zo::crc32(zo::crc32(0, nullptr, 0),
                             reinterpret_cast<const unsigned char*>(body.constData()),
                             unsigned(body.size())));
}

QByteArray stampLine(const char* key, ImageStamp stamp)
{
    return QByteArray(key) + ' ' + QByteArray::number(stamp.crc) + ' ' +
           QByteArray::number(stamp.length) + '\n';
}

bool parseStamp(const QByteArray& line, const char* key, ImageStamp* stamp)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 3 || words.at(0) != key) {
        return false;
    }
    bool crcOk = false;
    bool lengthOk = false;
    stamp->crc = words.at(1).toUInt(&crcOk);
    stamp->length = words.at(2).toUInt(&lengthOk);
    return crcOk && lengthOk;
}

bool parseFile(const QByteArray& line, FileIdentity* file)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 3 || words.at(0) != "file") {
        return false;
    }
    bool deviceOk = false;
    bool inodeOk = false;
    file->device = words.at(1).toULongLong(&deviceOk);
    file->inode = words.at(2).toULongLong(&inodeOk);
    return deviceOk && inodeOk;
}

} // namespace

ImageStamp ImageStamp::of(const QByteArray& image)
{
    if (image.size() < DATABASE_IMAGE_HEADER_SIZE) {
        return {};
    }
    return {databaseImageStoredCrc(image), databaseImageLength(image)};
}

UnsentChanges::UnsentChanges(QString path) : filePath(std::move(path)) {}

bool UnsentChanges::isOwnImage(ImageStamp unitImage) const
{
    return unitImage.isKnown() && (unitImage == lastExchanged || unitImage == lastAttempted);
}

void UnsentChanges::load(FileIdentity database)
{
    databaseFile = database;
    if (filePath.isEmpty()) {
        return;
    }
    QFile file(filePath);
    if (!file.exists()) {
        unsent = false;
        lastExchanged = {};
        lastAttempted = {};
        save();
        return;
    }
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) {
        content = file.read(FILE_SIZE * 2);
    }
    FileIdentity recorded;
    if (!decode(content, &unsent, &lastExchanged, &lastAttempted, &recorded)) {
        // Whatever it held, a change may be waiting: the next pairing keeps
        // this computer's database as a file before it takes the unit's.
        qWarning().noquote() << "unsent changes: the record" << filePath
                             << "cannot be read; the changes of this computer count as not yet "
                                "sent to the Teacher Unit";
        noteNothingKnown();
        return;
    }
    if (!database.isKnown()) {
        databaseFile = recorded;
        return;
    }
    if (recorded.isKnown() && recorded != database) {
        // Another file was put in place of the one the record was written
        // for: nothing of it is known to be on the unit, nor that the unit
        // has all of it.
        qWarning().noquote() << "unsent changes: the database file is not the one that the "
                                "record"
                             << filePath
                             << "was written for; its changes count as not yet sent to the "
                                "Teacher Unit";
        noteNothingKnown();
        return;
    }
    if (!recorded.isKnown()) {
        save();
    }
}

void UnsentChanges::noteChange()
{
    ++changes;
    if (unsent) {
        return;
    }
    unsent = true;
    save();
}

void UnsentChanges::noteSending(ImageStamp image)
{
    if (image == lastAttempted) {
        return;
    }
    lastAttempted = image;
    save();
}

void UnsentChanges::noteSent(ImageStamp image, quint64 changeCountAtCopy)
{
    lastExchanged = image;
    lastAttempted = image;
    if (changes == changeCountAtCopy) {
        unsent = false;
    }
    save();
}

void UnsentChanges::noteTaken(ImageStamp image)
{
    lastExchanged = image;
    lastAttempted = image;
    unsent = false;
    save();
}

void UnsentChanges::noteMadeAnew(FileIdentity database)
{
    unsent = false;
    lastExchanged = {};
    lastAttempted = {};
    databaseFile = database;
    save();
}

void UnsentChanges::noteReplaced(FileIdentity database)
{
    if (database == databaseFile) {
        return;
    }
    databaseFile = database;
    save();
}

void UnsentChanges::noteNothingKnown()
{
    unsent = true;
    lastExchanged = {};
    lastAttempted = {};
    save();
}

QByteArray UnsentChanges::encode(bool unsent, ImageStamp exchanged, ImageStamp attempted,
                                 FileIdentity database)
{
    QByteArray body = QByteArray(MAGIC_LINE) + '\n';
    body += QByteArray("unsent ") + (unsent ? '1' : '0') + '\n';
    body += stampLine("exchanged", exchanged);
    body += stampLine("attempted", attempted);
    body += "file " + QByteArray::number(database.device) + ' ' +
            QByteArray::number(database.inode) + '\n';
    QByteArray content = body + CHECK_KEY + QByteArray::number(checkOf(body)) + '\n';
    // Blank padding up to the fixed size, ending with a line end.
    content += QByteArray(FILE_SIZE - content.size() - 1, ' ');
    content += '\n';
    return content;
}

bool UnsentChanges::decode(const QByteArray& content, bool* unsent, ImageStamp* exchanged,
                           ImageStamp* attempted, FileIdentity* database)
{
    const int checkAt = content.indexOf(QByteArray("\n") + CHECK_KEY);
    if (checkAt < 0) {
        return false;
    }
    const QByteArray body = content.left(checkAt + 1);
    const int checkEnd = content.indexOf('\n', checkAt + 1);
    if (checkEnd < 0) {
        return false;
    }
    bool checkOk = false;
    const quint32 check = content
                              .mid(checkAt + 1 + int(qstrlen(CHECK_KEY)),
                                   checkEnd - checkAt - 1 - int(qstrlen(CHECK_KEY)))
                              .toUInt(&checkOk);
    if (!checkOk || check != checkOf(body)) {
        return false;
    }
    const QList<QByteArray> lines = body.split('\n');
    // Five lines (four in the first layout) and the empty rest after the
    // last line end.
    const bool first = lines.size() == 5 && lines.at(0) == FIRST_MAGIC_LINE;
    if (!first && (lines.size() != 6 || lines.at(0) != MAGIC_LINE)) {
        return false;
    }
    if (lines.at(1) != "unsent 0" && lines.at(1) != "unsent 1") {
        return false;
    }
    ImageStamp readExchanged;
    ImageStamp readAttempted;
    if (!parseStamp(lines.at(2), "exchanged", &readExchanged) ||
        !parseStamp(lines.at(3), "attempted", &readAttempted)) {
        return false;
    }
    FileIdentity readFile;
    if (!first && !parseFile(lines.at(4), &readFile)) {
        return false;
    }
    if (database != nullptr) {
        *database = readFile;
    }
    *unsent = lines.at(1) == "unsent 1";
    *exchanged = readExchanged;
    *attempted = readAttempted;
    return true;
}

void UnsentChanges::save()
{
    if (filePath.isEmpty()) {
        return;
    }
    const QByteArray content = encode(unsent, lastExchanged, lastAttempted, databaseFile);
    QSaveFile file(filePath);
    // Flushed before the commit: a commit whose buffered bytes found no room
    // would otherwise put an empty file in place of the record.
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush() &&
        file.commit()) {
        stored = true;
        return;
    }
    const QString error = file.errorString();
    file.cancelWriting();
    QString inPlaceError;
    if (saveInPlace(content, &inPlaceError)) {
        stored = true;
        return;
    }
    if (stored) {
        qWarning().noquote() << "unsent changes: the record" << filePath
                             << "could not be written:" << error << "/" << inPlaceError;
    }
    stored = false;
}

bool UnsentChanges::saveInPlace(const QByteArray& content, QString* error)
{
    // The file is as long as every record: overwriting it takes no new
    // blocks, so this works on a disk with no room for a new file. A write
    // cut short is caught by the check when the record is read.
    QFile file(filePath);
    if (QFileInfo(filePath).size() != FILE_SIZE || !file.open(QIODevice::ReadWrite)) {
        *error = file.exists() ? file.errorString() : QStringLiteral("no record to update");
        return false;
    }
    if (file.write(content) != content.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        *error = file.errorString();
        return false;
    }
    return true;
}
