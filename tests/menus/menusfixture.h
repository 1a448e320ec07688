#pragma once

#include "console/mainwindow.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A main window as the program makes it, shown, over a database of its own.
// The window binds UDP 8080 and broadcasts: only in a network namespace.
struct MenusFixture {
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<MainWindow> window;

    static void initApplication()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
        QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    }

    // False when the window could not be made and shown.
    bool start()
    {
        data = std::make_unique<QTemporaryDir>();
        if (!data->isValid()) {
            return false;
        }
        qputenv("XDG_DATA_HOME", data->path().toUtf8());
        window = std::make_unique<MainWindow>();
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    void stop()
    {
        window.reset();
        data.reset();
    }

    // Every send of the record raises its sequence number by one, paired or
    // not, so the number counts the sends.
    quint32 sends() const { return window->tavikState.sequence.get(); }

    // Bytes of the control record as they go on the wire.
    QByteArray recordBytes(int offset, int length) const
    {
        return QByteArray(reinterpret_cast<const char*>(&window->tavikState) + offset, length);
    }
};
