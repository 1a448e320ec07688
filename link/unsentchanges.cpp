#include "link/unsentchanges.h"

#include "link/crc32.h"
#include "link/durablefile.h"
#include "link/tftppacket.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <utility>

namespace {

constexpr char MAGIC_LINE[] = "zelvor-unsent-changes 4";
// Records of earlier layouts: the first names no database file, the second
// no more than one image begun, nothing of how the file was left and no
// database kept for demo mode, the third no import under way.
constexpr char FIRST_MAGIC_LINE[] = "zelvor-unsent-changes 1";
constexpr char SECOND_MAGIC_LINE[] = "zelvor-unsent-changes 2";
constexpr char THIRD_MAGIC_LINE[] = "zelvor-unsent-changes 3";
constexpr char CHECK_KEY[] = "check ";
// Where a new record is written before it is renamed over the old one.
constexpr char NEW_SUFFIX[] = ".new";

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

// "KEY A B" with two unsigned numbers.
bool parsePair(const QByteArray& line, const char* key, quint64* a, quint64* b)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 3 || words.at(0) != key) {
        return false;
    }
    bool aOk = false;
    bool bOk = false;
    *a = words.at(1).toULongLong(&aOk);
    *b = words.at(2).toULongLong(&bOk);
    return aOk && bOk;
}

bool parseIdentity(const QByteArray& line, const char* key, FileIdentity* file)
{
    return parsePair(line, key, &file->device, &file->inode);
}

QByteArray identityLine(const char* key, FileIdentity file)
{
    return QByteArray(key) + ' ' + QByteArray::number(file.device) + ' ' +
           QByteArray::number(file.inode) + '\n';
}

// "attempted" and the stamps of the images begun, oldest first.
QByteArray attemptedLine(const QVector<ImageStamp>& images)
{
    QByteArray line("attempted");
    for (const ImageStamp& image : images) {
        line += ' ' + QByteArray::number(image.crc) + ' ' + QByteArray::number(image.length);
    }
    return line + '\n';
}

bool parseAttempted(const QByteArray& line, QVector<ImageStamp>* images)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.isEmpty() || words.at(0) != "attempted" || words.size() % 2 != 1 ||
        words.size() > 1 + 2 * UnsentChanges::MAX_ATTEMPTED) {
        return false;
    }
    images->clear();
    for (int i = 1; i + 1 < words.size(); i += 2) {
        bool crcOk = false;
        bool lengthOk = false;
        const ImageStamp image{words.at(i).toUInt(&crcOk), words.at(i + 1).toUInt(&lengthOk)};
        if (!crcOk || !lengthOk || !image.isKnown()) {
            return false;
        }
        images->append(image);
    }
    return true;
}

// "import", the kept file's identity, the candidate's number on the same
// device (both lie beside the database), the image's stamp and whether it is
// another computer's: within the record's size with every value at its
// largest.
QByteArray importLine(const UnsentChanges::PendingImport& import)
{
    QByteArray line("import");
    for (const quint64 value : {import.kept.device, import.kept.inode, import.candidate.inode,
                                quint64(import.image.crc), quint64(import.image.length)}) {
        line += ' ' + QByteArray::number(value);
    }
    return line + ' ' + (import.another ? '1' : '0') + '\n';
}

bool parseImport(const QByteArray& line, UnsentChanges::PendingImport* import)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 7 || words.at(0) != "import" ||
        (words.at(6) != "0" && words.at(6) != "1")) {
        return false;
    }
    quint64 values[5] = {};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        values[i] = words.at(i + 1).toULongLong(&ok);
        if (!ok) {
            return false;
        }
    }
    if (values[3] > 0xffffffffu || values[4] > 0xffffffffu) {
        return false;
    }
    import->kept = {values[0], values[1]};
    import->candidate = {values[0], values[2]};
    import->image = {quint32(values[3]), quint32(values[4])};
    import->another = words.at(6) == "1";
    // None noted, or a whole note.
    return !import->kept.isKnown() || (import->candidate.isKnown() && import->image.isKnown());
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
    return unitImage.isKnown() &&
           (unitImage == state.exchanged || state.attempted.contains(unitImage));
}

bool UnsentChanges::peek(const QString& path, State* read)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    return decode(file.read(FILE_SIZE * 2), read);
}

void UnsentChanges::load(FileIdentity database, FileFingerprint found)
{
    state.file = database;
    if (filePath.isEmpty()) {
        return;
    }
    if (!QFile::exists(filePath)) {
        state = State();
        state.file = database;
        save();
        return;
    }
    State recorded;
    interrupted = InterruptedImport();
    if (!peek(filePath, &recorded)) {
        // Whatever it held, a change may be waiting: the next pairing keeps
        // this computer's database as a file before it takes the unit's.
        qWarning().noquote() << "unsent changes: the record" << filePath
                             << "cannot be read; the changes of this computer count as not yet "
                                "sent to the Teacher Unit";
        forget();
        return;
    }
    // Every road from here writes the record anew in today's layout and
    // size: one of an earlier version is replaced at the first start (in
    // place, within the block it holds, when there is no room for a new
    // file).
    state = recorded;
    if (state.importing.isKnown()) {
        // Stopped between keeping this computer's database and the record's
        // word on the unit's copy: the kept file is what the teacher is told
        // of, whichever step the stop cut.
        finishInterruptedImport(database);
        if (interrupted.outcome == InterruptedImport::Outcome::Taken) {
            return;
        }
    }
    if (!database.isKnown()) {
        state.left = {};
        save();
        return;
    }
    state.file = database;
    const bool otherFile = recorded.file.isKnown() && recorded.file != database;
    // The same file, but not as this program left it: something else wrote
    // it (a copy over it by hand keeps the file's identity).
    const bool otherBytes =
        !otherFile && recorded.left.isKnown() && found.isKnown() && recorded.left != found;
    if (otherFile || otherBytes) {
        // Nothing of it is known to be on the unit, nor that the unit has
        // all of it.
        qWarning().noquote() << "unsent changes: the database file is not the one that the "
                                "record"
                             << filePath << (otherFile ? "was written for" : "was left as")
                             << "; its changes count as not yet sent to the Teacher Unit";
        forget();
        return;
    }
    // Open from now on: a crash leaves no fingerprint to compare with.
    state.left = {};
    save();
}

void UnsentChanges::finishInterruptedImport(FileIdentity database)
{
    const PendingImport import = state.importing;
    state.importing = PendingImport();
    interrupted.kept = import.kept;
    interrupted.another = import.another;
    if (database.isKnown() && database == import.candidate) {
        // The unit's copy took the database's place: the record speaks for
        // it, as the import would have made it say.
        qWarning().noquote() << "unsent changes: an import was cut short after the Teacher "
                                "Unit's copy took the place of the database; this computer's "
                                "unsent changes are in the file it kept";
        interrupted.outcome = InterruptedImport::Outcome::Taken;
        state.file = database;
        state.exchanged = import.image;
        state.attempted.clear();
        state.unsent = false;
        state.left = {};
        save();
        return;
    }
    interrupted.outcome = database.isKnown() && database == state.file
                              ? InterruptedImport::Outcome::NotTaken
                              : InterruptedImport::Outcome::Unknown;
    qWarning().noquote() << "unsent changes: an import was cut short before the Teacher Unit's "
                            "copy took the place of the database";
}

UnsentChanges::InterruptedImport UnsentChanges::takeInterruptedImport()
{
    return std::exchange(interrupted, InterruptedImport());
}

void UnsentChanges::noteImporting(FileIdentity kept, FileIdentity candidate, ImageStamp image,
                                  bool another)
{
    state.importing = {kept, candidate, image, another};
    save();
}

void UnsentChanges::noteImportGivenUp()
{
    if (!state.importing.isKnown()) {
        return;
    }
    state.importing = PendingImport();
    save();
}

void UnsentChanges::forget()
{
    state.unsent = true;
    state.exchanged = {};
    state.attempted.clear();
    state.left = {};
    save();
}

void UnsentChanges::noteBackFromDemo(FileIdentity database)
{
    state.file = database;
    state.kept = {};
    state.left = {};
    save();
}

void UnsentChanges::noteDemoLost()
{
    // One write: a record that still named the kept file would put it back
    // at the next start, over whatever is done meanwhile.
    state.kept = {};
    forget();
}

void UnsentChanges::noteChange()
{
    ++changes;
    if (state.unsent && stored) {
        return;
    }
    state.unsent = true;
    save();
}

void UnsentChanges::storeAgain()
{
    if (!stored) {
        save();
    }
}

void UnsentChanges::noteSending(ImageStamp image)
{
    if (!state.attempted.isEmpty() && state.attempted.last() == image) {
        return;
    }
    state.attempted.removeAll(image);
    state.attempted.append(image);
    while (state.attempted.size() > MAX_ATTEMPTED) {
        state.attempted.removeFirst();
    }
    save();
}

void UnsentChanges::noteSent(ImageStamp image, quint64 changeCountAtCopy)
{
    // What was begun before is older than what the unit holds now.
    state.exchanged = image;
    state.attempted.clear();
    if (changes == changeCountAtCopy) {
        state.unsent = false;
    }
    save();
}

void UnsentChanges::noteTaken(ImageStamp image)
{
    state.exchanged = image;
    state.attempted.clear();
    state.unsent = false;
    state.importing = PendingImport();
    save();
}

void UnsentChanges::noteMadeAnew(FileIdentity database)
{
    state.unsent = false;
    state.exchanged = {};
    state.attempted.clear();
    state.file = database;
    state.left = {};
    // Nothing kept for demo mode belongs to a new database, nor an import.
    state.kept = {};
    state.importing = PendingImport();
    save();
}

void UnsentChanges::noteReplaced(FileIdentity database)
{
    if (database == state.file && !state.left.isKnown()) {
        return;
    }
    state.file = database;
    state.left = {};
    save();
}

void UnsentChanges::noteNothingKnown()
{
    forget();
}

void UnsentChanges::noteLeft(FileFingerprint fingerprint)
{
    state.left = fingerprint;
    save();
}

void UnsentChanges::noteKeptForDemo(FileIdentity kept)
{
    if (kept == state.kept) {
        return;
    }
    state.kept = kept;
    save();
}

QByteArray UnsentChanges::encode(const State& state)
{
    QByteArray body = QByteArray(MAGIC_LINE) + '\n';
    body += QByteArray("unsent ") + (state.unsent ? '1' : '0') + '\n';
    body += stampLine("exchanged", state.exchanged);
    body += attemptedLine(state.attempted.mid(qMax(0, state.attempted.size() - MAX_ATTEMPTED)));
    body += identityLine("file", state.file);
    body += "left " + QByteArray::number(state.left.size) + ' ' +
            QByteArray::number(state.left.crc) + '\n';
    body += identityLine("kept", state.kept);
    body += importLine(state.importing);
    QByteArray content = body + CHECK_KEY + QByteArray::number(checkOf(body)) + '\n';
    // Blank padding up to the fixed size, ending with a line end.
    content += QByteArray(FILE_SIZE - content.size() - 1, ' ');
    content += '\n';
    return content;
}

bool UnsentChanges::decode(const QByteArray& content, State* decoded)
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
    // Each layout's lines and the empty rest after the last line end.
    int layout = 0;
    if (lines.size() == 5 && lines.at(0) == FIRST_MAGIC_LINE) {
        layout = 1;
    } else if (lines.size() == 6 && lines.at(0) == SECOND_MAGIC_LINE) {
        layout = 2;
    } else if (lines.size() == 8 && lines.at(0) == THIRD_MAGIC_LINE) {
        layout = 3;
    } else if (lines.size() == 9 && lines.at(0) == MAGIC_LINE) {
        layout = 4;
    } else {
        return false;
    }
    if (lines.at(1) != "unsent 0" && lines.at(1) != "unsent 1") {
        return false;
    }
    State read;
    read.unsent = lines.at(1) == "unsent 1";
    if (!parseStamp(lines.at(2), "exchanged", &read.exchanged)) {
        return false;
    }
    if (layout < 3) {
        ImageStamp attempted;
        if (!parseStamp(lines.at(3), "attempted", &attempted)) {
            return false;
        }
        if (attempted.isKnown() && attempted != read.exchanged) {
            read.attempted.append(attempted);
        }
    } else if (!parseAttempted(lines.at(3), &read.attempted)) {
        return false;
    }
    if (layout >= 2 && !parseIdentity(lines.at(4), "file", &read.file)) {
        return false;
    }
    if (layout >= 3) {
        quint64 crc = 0;
        if (!parsePair(lines.at(5), "left", &read.left.size, &crc) || crc > 0xffffffffu ||
            !parseIdentity(lines.at(6), "kept", &read.kept)) {
            return false;
        }
        read.left.crc = quint32(crc);
    }
    if (layout >= 4 && !parseImport(lines.at(7), &read.importing)) {
        return false;
    }
    *decoded = read;
    return true;
}

void UnsentChanges::save()
{
    if (filePath.isEmpty()) {
        return;
    }
    const QByteArray content = encode(state);
    QString error;
    QString inPlaceError;
    if (saveReplacing(content, &error) || saveInPlace(content, &inPlaceError)) {
        if (!stored) {
            qInfo().noquote() << "unsent changes: the record" << filePath << "is written again";
        }
        stored = true;
        fileSaysUnsent = state.unsent;
        tellNoted();
        return;
    }
    if (stored) {
        qWarning().noquote() << "unsent changes: the record" << filePath
                             << "could not be written:" << error << "/" << inPlaceError;
    }
    stored = false;
    // What the file holds now (the record before, or one cut short, or even
    // the new one whole), as the next start would read it.
    fileSaysUnsent = fileReadsUnsent();
    tellNoted();
}

bool UnsentChanges::fileReadsUnsent() const
{
    if (!QFile::exists(filePath)) {
        return false;
    }
    State read;
    return !peek(filePath, &read) || read.unsent;
}

void UnsentChanges::tellNoted()
{
    const bool noted = isUnsentNoted();
    const bool cameTrue = noted && !wasNoted;
    wasNoted = noted;
    if (cameTrue && notedObserver) {
        notedObserver();
    }
}

bool UnsentChanges::saveReplacing(const QByteArray& content, QString* error) const
{
    // Synced before the rename: a record renamed into place with its bytes
    // still unwritten would be lost with a power cut, and the old one too.
    const QString temporary = filePath + QLatin1String(NEW_SUFFIX);
    if (!durablefile::writeSynced(temporary, content, true, error)) {
        QFile::remove(temporary);
        return false;
    }
    if (!durablefile::renameOver(temporary, filePath)) {
        *error = durablefile::systemError();
        QFile::remove(temporary);
        return false;
    }
    // The rename itself made durable; the record is whole either way.
    durablefile::syncDirectory(QFileInfo(filePath).absolutePath());
    return true;
}

bool UnsentChanges::saveInPlace(const QByteArray& content, QString* error) const
{
    // Over the file this program wrote before, from its start, whatever its
    // layout: today's record is as long as the file, or (from an earlier
    // version) longer but within the block of the disk that the file holds
    // already, so this works on a disk with no room for a new file. A write
    // cut short is caught by the check when the record is read. Nothing to
    // overwrite: no record is made here.
    return durablefile::writeSynced(filePath, content, false, error);
}
