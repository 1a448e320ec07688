#include "screens/confirmdatabaserestoreform.h"

#include "console/filedialogs.h"
#include "console/mainwindow.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "link/replacedatabasefile.h"
#include "ui_confirmdatabaserestoreform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <cstdlib>

namespace {

constexpr char DATABASE_FILE[] = "ondrel.db";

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
    QString reason;
    if (!probeBackupFile(path, &reason)) {
        qDebug() << "not a valid database -- refusing to restore backup";
        qDebug().noquote() << "restore:" << path << "was refused:" << reason;
        return;
    }

    TavikDatabaseInterface& db = *mw->db;
    const QString databasePath = TavikDatabase::getDBPath(QLatin1String(DATABASE_FILE));
    // Closed first: the open database writes its log back into its file, and
    // the chosen file may be that very file.
    db.closeDatabase();
    qDebug().noquote() << "restore: copying" << path << "to" << databasePath;

    QByteArray restored;
    QByteArray previous;
    QString error;
    bool replaced = false;
    if (!readWhole(path, &restored, &error)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, error);
    } else if (!readWhole(databasePath, &previous, &error)) {
        error = QStringLiteral("cannot keep %1: %2").arg(databasePath, error);
    } else {
        replaced = replaceDatabaseFile(databasePath, restored, &error);
    }
    if (!replaced) {
        // The database in use stays as it was, and open; the unit keeps its copy.
        qWarning().noquote() << "restore: the database was not replaced; the old one stays:"
                             << error;
        if (!db.initializeDatabase()) {
            qWarning() << "restore: the database cannot be opened again; quitting";
            QCoreApplication::exit(EXIT_FAILURE);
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
        if (!replaceDatabaseFile(databasePath, previous, &error)) {
            qWarning().noquote() << "restore: the old database could not be put back:" << error;
        }
        QCoreApplication::exit(EXIT_FAILURE);
        return;
    }
    // A whole new file: the unit must get it, however long that takes.
    mw->noteDatabaseChanged();
    mw->exportDatabaseToTU();
}

void ConfirmDatabaseRestoreForm::on_cancelButton_clicked()
{
    hide();
}
