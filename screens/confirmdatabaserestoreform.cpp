#include "screens/confirmdatabaserestoreform.h"

#include "console/filedialogs.h"
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "database/databasereplacement.h"
#include "database/tavikdatabase.h"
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

// The file's bytes; false when it cannot be read whole.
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

void ConfirmDatabaseRestoreForm::restoreFrom(const QString& path)
{
    TavikDatabaseInterface& db = *mw->db;
    // Shortened in the messages when long.
    const QString name = HelpDialogForm::outside(QFileInfo(path).fileName());
    const QString databasePath = TavikDatabase::getDBPath(QLatin1String(DATABASE_FILE));
    // A file that no restore takes is refused before anything is touched.
    const BackupCheck chosen = checkBackupFile(path);
    if (!chosen.accepted()) {
        qDebug() << "not a valid database -- refusing to restore backup";
        qDebug().noquote() << "restore:" << path << "was refused:" << chosen.reason;
        tell(QLatin1String(REFUSED_TITLE), QStringLiteral("%1 was not restored. %2 Nothing was "
                                                          "changed.")
                                               .arg(name, chosen.teacherText()));
        return;
    }
    // Closed first: the open database writes its log back into its file, and
    // the chosen file may be that very file.
    db.closeDatabase();
    const auto reopen = [&db] {
        if (!db.initializeDatabase()) {
            qWarning() << "restore: the database cannot be opened again; quitting";
            QCoreApplication::exit(EXIT_FAILURE);
            return false;
        }
        return true;
    };

    QByteArray restored;
    QByteArray previous;
    QString error;
    DatabaseReplacement replacement(databasePath);
    if (!readWhole(path, &restored, &error)) {
        qWarning().noquote() << "restore:" << path << "cannot be read:" << error;
        if (reopen()) {
            tell(QLatin1String(PROBLEM_TITLE),
                 QStringLiteral("%1 could not be read. Nothing was changed.").arg(name));
        }
        return;
    }
    if (!replacement.stage(restored)) {
        const bool refused = replacement.state() == DatabaseReplacement::State::Refused;
        if (refused) {
            qDebug() << "not a valid database -- refusing to restore backup";
            qDebug().noquote() << "restore:" << path << "was refused:" << replacement.reason();
        } else {
            qWarning().noquote() << "restore: the database was not replaced; the old one stays:"
                                 << replacement.reason();
        }
        if (reopen()) {
            tell(QLatin1String(refused ? REFUSED_TITLE : PROBLEM_TITLE),
                 refused ? QStringLiteral("%1 was not restored. %2 Nothing was changed.")
                               .arg(name, replacement.check().teacherText())
                         : QStringLiteral("%1 could not be restored: %2. Nothing was changed.")
                               .arg(name, failureCause(replacement.reason())));
        }
        return;
    }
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
