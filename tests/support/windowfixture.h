#pragma once

#include "console/mainwindow.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/settingsexpanded.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A main window as the program makes it, over a database in a data directory
// of its own: a fresh one for every case. The window binds UDP 8080 and
// broadcasts, so the tests that use this run in a network namespace.
class WindowFixture {
public:
    // The names the program gives itself, which also name its data
    // directory; for initTestCase.
    static void nameApplication()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
        QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    }

    // A fresh data directory, made from `pathTemplate` when one is given (a
    // path without blanks, for the simulator's commands), and a window over
    // it, not yet shown. False when the directory could not be made.
    bool makeWindow(const QString& pathTemplate = QString())
    {
        data = pathTemplate.isEmpty() ? std::make_unique<QTemporaryDir>()
                                      : std::make_unique<QTemporaryDir>(pathTemplate);
        if (!data->isValid()) {
            return false;
        }
        qputenv("XDG_DATA_HOME", data->path().toUtf8());
        window = std::make_unique<MainWindow>();
        return true;
    }

    // The window's database replaced by a fresh `Database` (the program's own
    // database class, observed or with a fault) on the same file, which the
    // settings panel then uses too. Null when it could not be opened.
    template <typename Database> Database* replaceDatabase()
    {
        window->db->closeDatabase();
        auto replacement = std::make_unique<Database>();
        Database* database = replacement.get();
        window->db = std::move(replacement);
        if (!window->db->initializeDatabase()) {
            return nullptr;
        }
        window->settingsExpanded->db = window->db.get();
        window->watchDatabaseChanges();
        return database;
    }

    // What a case stored before it starts the unit counts as what the unit
    // holds already (it gives the unit the same database): nothing unsent.
    void forgetUnsentChanges() { window->unsentChanges.noteTaken(ImageStamp()); }

    // The window shown; false when it was not exposed.
    bool showWindow()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // The window shown and made active, for the cases that type into it;
    // false when it did not become active.
    bool showWindowActive()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    // makeWindow() and showWindow(): the usual start of a case.
    bool startWindow() { return makeWindow() && showWindow(); }

    // The window closed before its data directory goes.
    void stopWindow()
    {
        window.reset();
        data.reset();
    }

    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<MainWindow> window;
};
