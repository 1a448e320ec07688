#include "database/demodatabasekeeper.h"

#include "database/databasereplacement.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "link/durablefile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

// Where the copy is written before it takes its name, so that a copy cut
// short is never taken for it.
constexpr char PARTIAL_SUFFIX[] = ".part";
constexpr char UNSENT_STEM[] = "ondrel-unsent-";

} // namespace

DemoDatabaseKeeper::DemoDatabaseKeeper(QString databasePath, UnsentChanges& record)
    : databasePath(std::move(databasePath)), record(record)
{
}

QString DemoDatabaseKeeper::keptPath() const
{
    return QFileInfo(databasePath).absolutePath() + QLatin1Char('/') +
           QLatin1String(KEPT_FILE_NAME);
}

QString DemoDatabaseKeeper::partialPath() const
{
    return keptPath() + QLatin1String(PARTIAL_SUFFIX);
}

QString DemoDatabaseKeeper::unsentFilePath() const
{
    return TavikDatabase::datedFilePath(QFileInfo(databasePath).absolutePath() + QLatin1Char('/') +
                                        QLatin1String(UNSENT_STEM));
}

QString DemoDatabaseKeeper::keepAside()
{
    const QString aside = unsentFilePath();
    if (durablefile::renameOver(keptPath(), aside)) {
        return aside;
    }
    qWarning().noquote() << "demo mode: the database kept before demo mode could not be renamed "
                            "to"
                         << aside << "; it stays" << keptPath();
    return keptPath();
}

QString DemoDatabaseKeeper::findKeptAside(FileIdentity kept) const
{
    const QDir directory(QFileInfo(databasePath).absolutePath());
    const QStringList names = directory.entryList(
        {QLatin1String(UNSENT_STEM) + QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = directory.filePath(name);
        if (FileIdentity::of(path) == kept) {
            return path;
        }
    }
    return QString();
}

DemoDatabaseKeeper::Keep
DemoDatabaseKeeper::keep(const std::function<bool(const QString& path)>& copyTo, QString* reason)
{
    if (!record.isUnsent()) {
        // Nothing the unit lacks: what demo mode changes here is replaced by
        // the unit's copy at the next pairing.
        return Keep::Nothing;
    }
    const auto notKept = [this, reason](const QString& why) {
        if (reason != nullptr) {
            *reason = why;
        }
        // Demo mode goes on over the database itself; the unit never gets
        // it unseen: at the next pairing it is kept in a file, and the
        // unit's copy taken.
        record.noteDemoLost();
        return Keep::NotKept;
    };
    if (QFileInfo::exists(keptPath())) {
        // Left by a put-back that failed: never put back now, so it goes
        // aside first.
        if (!step("aside")) {
            return Keep::Stopped;
        }
        if (keepAside() == keptPath()) {
            return notKept(QStringLiteral("an earlier kept database is in the way"));
        }
    }
    const QString partial = partialPath();
    TavikDatabase::removeDatabaseFile(partial);
    if (!step("copy")) {
        return Keep::Stopped;
    }
    QString why = QStringLiteral("the copy failed");
    if (!copyTo(partial) || !probeBackupFile(partial, &why)) {
        TavikDatabase::removeDatabaseFile(partial);
        return notKept(why);
    }
    // What its engine left beside the copy is not part of it.
    QFile::remove(partial + QStringLiteral("-journal"));
    if (!step("name")) {
        return Keep::Stopped;
    }
    // Named before it takes its name: a start that finds the record naming
    // it and the rename not done knows that demo mode never began.
    record.noteKeptForDemo(FileIdentity::of(partial));
    if (!step("rename")) {
        return Keep::Stopped;
    }
    if (!durablefile::renameOver(partial, keptPath())) {
        TavikDatabase::removeDatabaseFile(partial);
        return notKept(QStringLiteral("the copy could not be renamed"));
    }
    return Keep::Kept;
}

DemoDatabaseKeeper::Outcome DemoDatabaseKeeper::putBack()
{
    Outcome outcome;
    const FileIdentity kept = record.keptForDemo();
    if (!kept.isKnown() || FileIdentity::of(keptPath()) != kept) {
        // None kept, or only a stale one (which the next start keeps aside).
        return outcome;
    }
    DatabaseReplacement replacement(databasePath);
    if (!step("check")) {
        outcome.kind = Outcome::Kind::Stopped;
        return outcome;
    }
    const bool staged = replacement.stageFile(keptPath());
    if (staged && !step("move")) {
        outcome.kind = Outcome::Kind::Stopped;
        return outcome;
    }
    if (staged && replacement.commit()) {
        if (!step("record")) {
            outcome.kind = Outcome::Kind::Stopped;
            return outcome;
        }
        record.noteBackFromDemo(FileIdentity::of(databasePath));
        outcome.kind = Outcome::Kind::PutBack;
        return outcome;
    }
    outcome.reason = replacement.reason();
    // The record first: once it no longer names the kept file, no later
    // start puts that file back over what is done from now on.
    if (!step("forget")) {
        outcome.kind = Outcome::Kind::Stopped;
        return outcome;
    }
    record.noteDemoLost();
    if (!step("aside")) {
        outcome.kind = Outcome::Kind::Stopped;
        return outcome;
    }
    outcome.kind = Outcome::Kind::KeptAside;
    outcome.path = keepAside();
    return outcome;
}

bool DemoDatabaseKeeper::resetInDemo(const std::function<bool()>& reset, QString* keptAside)
{
    keptAside->clear();
    if (QFileInfo::exists(keptPath())) {
        if (!step("aside")) {
            return false;
        }
        *keptAside = keepAside();
    }
    if (!step("reset") || !reset()) {
        return false;
    }
    if (!step("record")) {
        return false;
    }
    // The reset's database is demo mode's: it holds nothing for the unit.
    record.noteMadeAnew(FileIdentity::of(databasePath));
    return true;
}

DemoDatabaseKeeper::Outcome DemoDatabaseKeeper::recoverBeforeOpening()
{
    Outcome outcome;
    UnsentChanges::State recorded;
    const FileIdentity kept =
        UnsentChanges::peek(record.path(), &recorded) ? recorded.kept : FileIdentity();
    const bool partialThere = QFileInfo::exists(partialPath());
    if (kept.isKnown()) {
        if (FileIdentity::of(databasePath) == kept) {
            // Put back, and stopped before the record said so.
            if (partialThere) {
                TavikDatabase::removeDatabaseFile(partialPath());
            }
            outcome.kind = Outcome::Kind::PutBack;
            return outcome;
        }
        if (FileIdentity::of(keptPath()) == kept) {
            qWarning().noquote() << "start-up: the program ended in demo mode; the database "
                                    "kept when demo mode began goes back in place:"
                                 << keptPath();
            DatabaseReplacement replacement(databasePath);
            if (replacement.stageFile(keptPath()) && replacement.commit()) {
                outcome.kind = Outcome::Kind::PutBack;
                return outcome;
            }
            outcome.reason = replacement.reason();
            qWarning().noquote() << "start-up: the database kept before demo mode could not be "
                                    "put back:"
                                 << outcome.reason;
            outcome.kind = Outcome::Kind::KeptAside;
            outcome.path = keepAside();
            return outcome;
        }
        if (FileIdentity::of(partialPath()) == kept) {
            // The copy never took its name: demo mode never began, and the
            // database in use is the one to keep.
            TavikDatabase::removeDatabaseFile(partialPath());
            outcome.kind = Outcome::Kind::Undone;
            return outcome;
        }
        qWarning() << "start-up: the database kept before demo mode is not where the record "
                      "says; the database in use counts as unknown";
        outcome.kind = Outcome::Kind::LostTrack;
        outcome.path = findKeptAside(kept);
    }
    // Nothing kept that is live: whatever is there is stale.
    if (partialThere) {
        TavikDatabase::removeDatabaseFile(partialPath());
    }
    if (QFileInfo::exists(keptPath())) {
        qWarning().noquote() << "start-up: a database kept before demo mode that is no longer "
                                "live is kept aside:"
                             << keptPath();
        const QString aside = keepAside();
        if (outcome.kind != Outcome::Kind::LostTrack || outcome.path.isEmpty()) {
            outcome.path = aside;
        }
        if (outcome.kind == Outcome::Kind::Nothing) {
            outcome.kind = Outcome::Kind::KeptAside;
        }
    }
    return outcome;
}

void DemoDatabaseKeeper::loadRecord(const Outcome& recovery, FileIdentity database,
                                    FileFingerprint found)
{
    switch (recovery.kind) {
    case Outcome::Kind::PutBack:
        // This program put the file there itself: the record speaks for it.
        record.load();
        record.noteBackFromDemo(database);
        return;
    case Outcome::Kind::KeptAside:
    case Outcome::Kind::LostTrack:
        // The database in use may hold what demo mode changed: it must
        // never go to the unit as this computer's work.
        record.load(database, found);
        record.noteDemoLost();
        return;
    case Outcome::Kind::Undone:
        record.load(database, found);
        record.noteKeptForDemo(FileIdentity());
        return;
    case Outcome::Kind::Nothing:
    case Outcome::Kind::Stopped:
        record.load(database, found);
        return;
    }
}
