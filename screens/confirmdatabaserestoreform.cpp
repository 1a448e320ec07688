#include "screens/confirmdatabaserestoreform.h"

#include "console/filedialogs.h"
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/regularfile.h"
#include "database/databasereplacement.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "link/fileidentity.h"
#include "ui_confirmdatabaserestoreform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char DATABASE_FILE[] = "ondrel.db";
constexpr char DONE_TITLE[] = "Restore Done";
constexpr char REFUSED_TITLE[] = "Restore Refused";
constexpr char PROBLEM_TITLE[] = "There was a problem!";

// What stopped a restore, as a message says it.
QString failureCause(const QString& reason)
{
    return reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))
               ? QStringLiteral("the disk is full")
               : QStringLiteral("the file could not be written");
}

// The database file's bytes; false when it cannot be read whole.
bool readWhole(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

ConfirmDatabaseRestoreForm::ConfirmDatabaseRestoreForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_ConfirmDatabaseRestoreForm)
{
    ui->setupUi(this);
}

ConfirmDatabaseRestoreForm::~ConfirmDatabaseRestoreForm()
{
    delete ui;
}

void ConfirmDatabaseRestoreForm::on_restoreButton_clicked()
{
    const QString path = FileDialogs::getOpenFileName(this, QStringLiteral("Restore Backup"));
    if (!path.isEmpty()) {
        restoreFrom(path);
    }
    hide();
}

QString ConfirmDatabaseRestoreForm::refusedText(const QString& path, const QString& cause)
{
    // Shortened in the messages when long.
    return QStringLiteral("%1 was not restored. %2 Nothing was changed.")
        .arg(HelpDialogForm::outside(QFileInfo(path).fileName()), cause);
}

QString ConfirmDatabaseRestoreForm::sideFileCause(const QString& sideFile)
{
    const QString suffix = sideFile.mid(sideFile.lastIndexOf(QLatin1Char('-')));
    return QStringLiteral("Part of it may be in the \u201c%1\u201d file beside it. Restore a copy "
                          "made with Database Backup.")
        .arg(suffix);
}

QString ConfirmDatabaseRestoreForm::notAFileCause()
{
    return QStringLiteral("It is a folder, a pipe or a device, not a file.");
}

void ConfirmDatabaseRestoreForm::restoreFrom(const QString& path)
{
    TavikDatabaseInterface& db = *mw->db;
    // Shortened in the messages when long.
    const QString name = HelpDialogForm::outside(QFileInfo(path).fileName());
    const QString databasePath = TavikDatabase::getDBPath(QLatin1String(DATABASE_FILE));
    bool closed = false;
    const auto reopen = [&db] {
        if (!db.initializeDatabase()) {
            qWarning() << "restore: the database cannot be opened again; quitting";
            QCoreApplication::exit(EXIT_FAILURE);
            return false;
        }
        return true;
    };
    // A file that no restore takes is refused; nothing was changed, and the
    // database is open as it was.
    const auto refuse = [&](const QString& cause, const QString& reason) {
        qDebug() << "not a valid database -- refusing to restore backup";
        qDebug().noquote() << "restore:" << path << "was refused:" << reason;
        if (!closed || reopen()) {
            tell(QLatin1String(REFUSED_TITLE), refusedText(path, cause));
        }
    };

    // The database itself chosen: closed first, so that the open database
    // writes its log back into its file, which is then read as it stands.
    const FileIdentity chosenFile = FileIdentity::of(path);
    if (chosenFile.isKnown() && chosenFile == FileIdentity::of(databasePath)) {
        db.closeDatabase();
        closed = true;
    }
    // What is checked is what is restored: the file's bytes, read once. Part
    // of the database in a log or journal beside it would be left out, and
    // a log that another database left there cannot be told from its own.
    const QString sideFile = sideFileHoldingPart(path);
    if (!sideFile.isEmpty()) {
        refuse(sideFileCause(sideFile),
               QStringLiteral("%1 beside it may hold part of it").arg(sideFile));
        return;
    }
    QByteArray restored;
    QString error;
    switch (RegularFile::read(path, &restored, &error)) {
    case RegularFile::Result::Read:
        break;
    case RegularFile::Result::NotAFile:
        refuse(notAFileCause(), error);
        return;
    case RegularFile::Result::TooLarge: {
        // No database of this program is anywhere near that size.
        BackupCheck tooLarge;
        tooLarge.refusal = BackupCheck::Refusal::NotADatabase;
        refuse(tooLarge.teacherText(), error);
        return;
    }
    case RegularFile::Result::Failed: {
        BackupCheck unreadable;
        unreadable.refusal = BackupCheck::Refusal::Unreadable;
        refuse(unreadable.teacherText(), QStringLiteral("cannot read it: %1").arg(error));
        return;
    }
    }

    // Staged beside the database and checked there, while the database
    // is still in use.
    DatabaseReplacement replacement(databasePath);
    if (!replacement.stage(restored)) {
        if (replacement.state() == DatabaseReplacement::State::Refused) {
            refuse(replacement.check().teacherText(), replacement.reason());
            return;
        }
        qWarning().noquote() << "restore: the database was not replaced; the old one stays:"
                             << replacement.reason();
        if (!closed || reopen()) {
            tell(QLatin1String(PROBLEM_TITLE),
                 QStringLiteral("%1 could not be restored: %2. Nothing was changed.")
                     .arg(name, failureCause(replacement.reason())));
        }
        return;
    }
    if (!closed) {
        db.closeDatabase();
        closed = true;
    }

    QByteArray previous;
    qDebug().noquote() << "restore: copying" << path << "to" << databasePath;
    if (!readWhole(databasePath, &previous, &error) || !replacement.commit()) {
        // The database in use stays as it was, and open; the unit keeps its copy.
        const QString reason = replacement.state() == DatabaseReplacement::State::Failed
                                   ? replacement.reason()
                                   : QStringLiteral("cannot keep %1: %2").arg(databasePath, error);
        qWarning().noquote() << "restore: the database was not replaced; the old one stays:"
                             << reason;
        replacement.discard();
        if (reopen()) {
            tell(QLatin1String(PROBLEM_TITLE),
                 QStringLiteral("%1 could not be restored: %2. Nothing was changed.")
                     .arg(name, failureCause(reason)));
        }
        return;
    }
    qDebug() << "copy successful";

    if (!db.initializeDatabase()) {
        // Nothing half-built is kept or sent: the database that was in use
        // goes back in place before the program ends.
        qWarning() << "restore: the restored database cannot be opened; the old one goes back "
                      "and the application quits";
        db.closeDatabase();
        DatabaseReplacement putBack(databasePath);
        if (!putBack.stage(previous) || !putBack.commit()) {
            qWarning().noquote() << "restore: the old database could not be put back:"
                                 << putBack.reason();
        }
        QCoreApplication::exit(EXIT_FAILURE);
        return;
    }
    // What was told of the database that was in use is told no more.
    mw->noticesOutdatedBy(MainWindow::NoticeEvent::DatabaseReplaced);
    // A whole new file: the unit must get it, however long that takes.
    mw->noteDatabaseChanged();
    mw->exportDatabaseToTU();
    tell(QLatin1String(DONE_TITLE),
         mw->demoMode ? QStringLiteral("The database was restored from %1.").arg(name)
                      : QStringLiteral("The database was restored from %1. The Teacher Unit "
                                       "gets it too.")
                            .arg(name));
}

void ConfirmDatabaseRestoreForm::tell(const QString& title, const QString& text)
{
    mw->showSimpleDialog(title, text, [] {});
}

void ConfirmDatabaseRestoreForm::on_cancelButton_clicked()
{
    hide();
}
