/*
 * Runs a stage, check and commit sequence. stage() writes the candidate and stageFile() takes an
 * existing one; both end in checkStaged(), which sets Staged or Refused. commit() acts only from
 * Staged, and the state field decides what commit(), discard() and the destructor do.
 */
#include "database/databasereplacement.h"

#include "database/replacedatabasefile.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

DatabaseReplacement::DatabaseReplacement(QString databasePath)
    : databasePath(std::move(databasePath))
{
}

DatabaseReplacement::~DatabaseReplacement()
{
    // Refused and Failed have already removed a written candidate and Replaced has moved it, so
    // only Staged can leave a file behind.
    if (current == State::Staged) {
        discard();
    }
}

bool DatabaseReplacement::stage(const QByteArray& content)
{
    candidate = databaseReplacementPath(databasePath);
    candidateWritten = true;
    QString error;
    if (!writeDatabaseReplacement(candidate, content, &error)) {
        current = State::Failed;
        why = error;
        return false;
    }
    return checkStaged();
}

bool DatabaseReplacement::stageFile(const QString& source)
{
    candidate = source;
    candidateWritten = false;
    if (!QFileInfo(source).isFile()) {
        current = State::Failed;
        why = QStringLiteral("%1 is not there").arg(source);
        return false;
    }
    return checkStaged();
}

bool DatabaseReplacement::checkStaged()
{
    checked = checkBackupFile(candidate);
    if (!checked.accepted()) {
        why = checked.reason;
        // A file given to stageFile() belongs to the caller and is never removed here.
        if (candidateWritten) {
            QFile::remove(candidate);
        }
        current = State::Refused;
        return false;
    }
    current = State::Staged;
    return true;
}

bool DatabaseReplacement::commit()
{
    if (current != State::Staged) {
        return false;
    }
    QString error;
    if (!moveDatabaseFileOver(candidate, databasePath, &error)) {
        why = error;
        if (candidateWritten) {
            QFile::remove(candidate);
        }
        current = State::Failed;
        return false;
    }
    current = State::Replaced;
    return true;
}

void DatabaseReplacement::discard()
{
    if (current == State::Staged && candidateWritten) {
        QFile::remove(candidate);
    }
    // Other states stay as they are, so state() still reports a refusal, failure or replacement
    // after discard().
    if (current == State::Staged) {
        current = State::None;
    }
}
