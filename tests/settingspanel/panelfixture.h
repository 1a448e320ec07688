#pragma once

// Test programs that include this header include "ui_loginsplashform.h",
// "ui_settingsexpanded.h" and "ui_settingsmenu.h" themselves too, so that
// their own form headers are generated.

#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "database/tavikdatabase.h"
#include "room.h"
#include "screens/loginsplashform.h"
#include "screens/settingsexpanded.h"
#include "ui_loginsplashform.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"
#include "windowfixture.h"

#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QVariant>

// The program's database, counting the exports' copies and the batches.
class CountingDatabase : public TavikDatabase {
public:
    bool backupDatabaseToFile(QString path) const override
    {
        ++backups;
        return TavikDatabase::backupDatabaseToFile(path);
    }
    void startTransaction() override
    {
        ++starts;
        TavikDatabase::startTransaction();
    }
    bool commitTransaction() override
    {
        ++commits;
        if (failCommit && commits > commitsBeforeFailing) {
            // As a commit the engine refused: the transaction stays open.
            return false;
        }
        return TavikDatabase::commitTransaction();
    }
    bool rollbackTransaction() override
    {
        ++rollbacks;
        return TavikDatabase::rollbackTransaction();
    }

    mutable int backups = 0;
    int starts = 0;
    int commits = 0;
    int rollbacks = 0;
    bool failCommit = false;
    // With failCommit: the commits counted up to this number still go through.
    int commitsBeforeFailing = 0;
};

// A main window in a data directory of its own, its database counted, shown
// and active, and the way a teacher logs in and opens the settings panel.
class PanelFixture : public WindowFixture {
public:
    bool setUp()
    {
        if (!makeWindow()) {
            return false;
        }
        database = replaceDatabase<CountingDatabase>();
        return database != nullptr && showWindowActive();
    }

    void tearDown()
    {
        database = nullptr;
        stopWindow();
    }

    TavikDatabaseInterface& db() const { return *window->db; }
    SettingsExpanded* panel() const { return window->settingsExpanded; }
    Ui_SettingsExpanded* ui() const { return window->settingsExpanded->ui; }
    LoginSplashForm* login() const { return window->loginSplashForm; }

    // A new teacher's id.
    int addTeacher(const QString& name) const { return room::addTeacher(db(), name); }

    int teacherId(const QString& name) const { return room::teacherId(db(), name); }

    // The class of the teacher with that name; 0 when there is none.
    int classId(int teacher, const QString& name) const
    {
        int id = 0;
        db().forEachClass(teacher, [&id, &name](const Class& theClass) {
            if (theClass.name == name && id == 0) {
                id = theClass.id;
            }
        });
        return id;
    }

    // The teacher's and the class's buttons on the login screen, clicked.
    bool logIn(const QString& teacher, const QString& className) const
    {
        login()->refreshTeachers();
        return room::logInByName(*window, teacher, className);
    }

    // Settings > Teacher and Class.
    bool openPanel() const
    {
        window->settingsMenu->ui->teacherClassStudentButton->click();
        return panel()->isVisible() && window->currentDialog == panel();
    }

    // One number from the database.
    static int count(const QString& statement)
    {
        QSqlQuery query;
        return query.exec(statement) && query.next() ? query.value(0).toInt() : -1;
    }

    CountingDatabase* database = nullptr;
};
