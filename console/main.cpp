#include "console/mainwindow.h"
#include "console/startup.h"
#include "console/startupmessage.h"

#include <QApplication>
#include <QDebug>
#include <QUdpSocket>

int main(int argc, char* argv[])
{
    followDesktopScale(argc, argv);
    QApplication app(argc, argv);
    // Only one copy runs on a computer, and a second one touches nothing:
    // the port is claimed before anything reads or writes the data
    // directory (the database, the record of unsent changes, the kept files,
    // the desktop entry).
    QUdpSocket* controlSocket = MainWindow::claimControlPort(&app);
    if (controlSocket == nullptr) {
        return tellStartupProblem(QStringLiteral("Zelvor Ondrel Is Already Running"),
                                  QStringLiteral("Zelvor Ondrel is already running on this "
                                                 "computer. Use the window that is open."));
    }
    prepareApplication();

    int result = 0;
    {
        MainWindow window(nullptr, controlSocket);
        if (!window.startupFailure.isEmpty()) {
            // Nothing was read or written: the teacher is told why.
            result = tellStartupProblem(QStringLiteral("Cannot Open the Database"),
                                        window.startupFailure);
        } else {
            window.resize(window.minimumSize());
            window.show();
            result = app.exec();
        }
        qDebug().nospace() << "exit called: " << result;
    }
    // A database that could not be opened ends the loop with a failure
    // status; whoever started the program should see it.
    return result;
}
