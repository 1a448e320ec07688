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
        return tellStartupProblem(QLatin1String(ALREADY_RUNNING_TITLE),
                                  QLatin1String(ALREADY_RUNNING_TEXT));
    }
    prepareApplication();

    int result = 0;
    {
        MainWindow window(nullptr, controlSocket);
        if (!window.startupFailure.isEmpty()) {
            // Nothing was read or written: the teacher is told why.
            result = tellStartupProblem(QLatin1String(CANNOT_OPEN_TITLE), window.startupFailure);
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
