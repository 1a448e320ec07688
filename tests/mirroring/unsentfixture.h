#pragma once

#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "database/tavikdatabase.h"
#include "refusingdatabase.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "ui_helpdialogform.h"
#include "ui_loginaddteacherform.h"
#include "ui_loginsplashform.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A window over a database of its own that pairs for real with the simulated
// unit, for the tests of changes the unit has not got: the unit's databases,
// what the unit and the window hold, the files kept and the notices told.
// The tests that use it run in the namespaces of zo-netns-run --unit.
class UnsentFixture : public WindowFixture {
public:
    // Bounds for waits; they only keep a broken run from hanging.
    static constexpr int IMPORT_WAIT_MS = 15000;
    // A transfer is given up 10 s after the unit stopped answering, the
    // pairing 20 s after its last confirmation.
    static constexpr int GIVE_UP_WAIT_MS = 20000;
    static constexpr int PAIRING_WAIT_MS = 40000;
    // Unsent changes go again within a minute of the cause going away.
    static constexpr int RESEND_WAIT_MS = 60000;
    static constexpr const char* NOTICE_TITLE = "Not Yet on the Teacher Unit";
    static constexpr const char* KEPT_TITLE = "Changes Kept in a File";
    // The teacher of the unit's first database.
    static constexpr const char* SCHOOL_TEACHER = "Ms Unit";

    // A fresh data directory, a window over it with a RefusingDatabase, shown,
    // and a simulator not yet started; false when any of it failed.
    bool setUpUnsent()
    {
        // Without blanks: the simulator's commands take a path as one word.
        temp =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-unsent-XXXXXX"));
        if (!temp->isValid() || !makeWindow()) {
            return false;
        }
        database = replaceDatabase<RefusingDatabase>();
        if (database == nullptr || !showWindow()) {
            return false;
        }
        unit = std::make_unique<UnitSimulator>();
        return true;
    }

    void tearDownUnsent()
    {
        unit.reset();
        database = nullptr;
        stopWindow();
        temp.reset();
        QSqlDatabase::removeDatabase(QStringLiteral("unit-copy"));
    }

    // A database for the unit: the local rows, a station (so that no
    // first-run wizard opens after an import) and a teacher `teacher`; the
    // local database is not changed. Empty when it could not be made.
    QString makeUnitDatabase(const QString& teacher, const QString& name)
    {
        const QString path = tempPath(name);
        if (!window->db->backupDatabaseToFile(path)) {
            return QString();
        }
        {
            QSqlDatabase copy =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit-copy"));
            copy.setDatabaseName(path);
            if (!copy.open()) {
                return QString();
            }
            QSqlQuery query(copy);
            query.prepare(QStringLiteral("INSERT INTO teacher (name) VALUES (:name);"));
            query.bindValue(QStringLiteral(":name"), teacher);
            const bool ok =
                query.exec() &&
                query.exec(QStringLiteral("INSERT INTO student (name, class) VALUES ('Student "
                                          "1', 1), ('Student 1', 1);")) &&
                query.exec(QStringLiteral("INSERT INTO station (port, x, y, class, student_0, "
                                          "student_1) VALUES (1, 32, 16, 1, 1, 2);"));
            copy.close();
            if (!ok) {
                return QString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("unit-copy"));
        return path;
    }

    // The unit's first database: the local rows and its teacher "Ms Unit".
    QString makeSchool()
    {
        return makeUnitDatabase(QLatin1String(SCHOOL_TEACHER), QStringLiteral("unit.db"));
    }

    // The unit falls silent and the pairing times out: the searching page,
    // unpaired. False when that did not happen.
    bool unitGoesAway()
    {
        const LoginSplashForm* login = window->loginSplashForm;
        const MainWindow* w = window.get();
        return unit->commandOk(QStringLiteral("silent on")) &&
               QTest::qWaitFor(
                   [login, w] {
                       return login->ui->stackedWidget->currentWidget() == login->ui->connectPage &&
                              w->tavikState.unitAddressValue() == 0;
                   },
                   PAIRING_WAIT_MS);
    }

    // An import has put the login screen on its teacher page.
    bool importLanded() const
    {
        const LoginSplashForm* login = window->loginSplashForm;
        return window->importTimer == nullptr &&
               login->ui->stackedWidget->currentWidget() == login->ui->teacherPage;
    }

    // The window pairs with the unit, which holds `unitFile`, and takes its
    // copy; false when the import did not land.
    bool startWithUnit(const QString& unitFile, const QStringList& options = {})
    {
        if (!unit->isRunning() &&
            !unit->start(QStringList{QStringLiteral("--image"), unitFile} + options)) {
            return false;
        }
        return QTest::qWaitFor([this] { return importLanded(); }, IMPORT_WAIT_MS);
    }

    // Adds a teacher the way the login screen's "Add a Teacher" does; false
    // when the teacher was not stored.
    bool addTeacherOnTheLoginScreen(const QString& name)
    {
        window->loginSplashForm->ui->addTeacherButton->click();
        LoginAddTeacherForm* form = window->loginAddTeacherForm;
        if (!form->isVisible()) {
            return false;
        }
        form->ui->teacherNameLineEdit->setText(name);
        form->ui->teacherAddButton->click();
        return teacherNames().contains(name);
    }

    // A change that the unit does not get: the unit's file service falls
    // silent while a teacher is added on the login screen, and the export is
    // given up; the notice that says so is answered. The file service stays
    // silent ("loss 100"), or the change would go by itself. False when any
    // of it did not happen.
    bool makeUnsentChange(const QString& teacher)
    {
        if (!unit->commandOk(QStringLiteral("loss 100")) || !addTeacherOnTheLoginScreen(teacher) ||
            !window->unsentChanges.isUnsent()) {
            return false;
        }
        if (!QTest::qWaitFor([this] { return window->helpDialogForm->isVisible(); },
                             GIVE_UP_WAIT_MS)) {
            return false;
        }
        window->helpDialogForm->ui->okButton->click();
        return true;
    }

    // The first column of every row of `statement` on the unit's copy, or on
    // a database file; "no image" when the unit holds none.
    QStringList unitColumn(const QString& statement)
    {
        const QString file = tempPath(QStringLiteral("unit-now.db"));
        QFile::remove(file);
        if (!unit->dumpDatabase(tempPath(QStringLiteral("unit-now.bin")), file)) {
            return {QStringLiteral("no image")};
        }
        return columnIn(file, statement);
    }

    static QStringList columnIn(const QString& path, const QString& statement)
    {
        QStringList values;
        {
            QSqlDatabase copy =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit-copy"));
            copy.setDatabaseName(path);
            copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (copy.open()) {
                QSqlQuery query(copy);
                query.exec(statement);
                while (query.next()) {
                    values.append(query.value(0).toString());
                }
                copy.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("unit-copy"));
        return values;
    }

    // The teachers of the unit's copy, or of a database file.
    QStringList unitTeachers()
    {
        return unitColumn(QStringLiteral("SELECT name FROM teacher ORDER BY id;"));
    }
    static QStringList teachersIn(const QString& path)
    {
        return columnIn(path, QStringLiteral("SELECT name FROM teacher ORDER BY id;"));
    }

    // Gives the database file a schema version of another program; false
    // when it could not be written.
    // Runs `statements` on the database file at `path`, outside the program.
    static bool changeFile(const QString& path, const QStringList& statements)
    {
        bool done = true;
        {
            QSqlDatabase file =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit-copy"));
            file.setDatabaseName(path);
            done = file.open();
            QSqlQuery query(file);
            for (const QString& statement : statements) {
                done = done && query.exec(statement);
            }
            query.finish();
            file.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("unit-copy"));
        return done;
    }

    static bool setUserVersion(const QString& path, int version)
    {
        return changeFile(path, {QStringLiteral("PRAGMA user_version = %1;").arg(version)});
    }

    QStringList teacherNames() const
    {
        QStringList names;
        window->db->forEachTeacher([&names](const Teacher& t) { names.append(t.name); });
        return names;
    }

    QString writes() const { return unit->status(QStringLiteral("writes")); }

    // Files of the data directory whose names match `pattern`.
    QStringList filesLike(const QString& pattern) const
    {
        return QDir(dataDir()).entryList({pattern}, QDir::Files);
    }
    QStringList keptFiles() const { return filesLike(QStringLiteral("ondrel-unsent-*.db")); }
    QString dataDir() const { return QFileInfo(TavikDatabase::getDBPath(QString())).path(); }
    QString databasePath() const { return TavikDatabase::getDBPath(QStringLiteral("ondrel.db")); }
    QString tempPath(const QString& name) const { return temp->filePath(name); }

    // The message dialog shows `title` with a text that holds `part`.
    bool messageShows(const QString& title, const QString& part) const
    {
        const HelpDialogForm* message = window->helpDialogForm;
        QString text = message->ui->helpLabel->text();
        text.remove(QChar(0x200b));
        return message->isVisible() && message->ui->label_2->text() == title && text.contains(part);
    }

    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UnitSimulator> unit;
    RefusingDatabase* database = nullptr;
};
