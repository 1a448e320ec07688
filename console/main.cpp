#include "console/mainwindow.h"
#include "console/startup.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    followDesktopScale(argc, argv);
    QApplication app(argc, argv);
    prepareApplication();

    int result = 0;
    {
        MainWindow window;
        window.resize(window.minimumSize());
        window.show();
        result = app.exec();
        qDebug().nospace() << "exit called: " << result;
    }
    // A database that could not be opened ends the loop with a failure
    // status; whoever started the program should see it.
    return result;
}
