#include "console/startupmessage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdlib>

bool platformShowsWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int tellStartupProblem(const QString& title, const QString& text)
{
    qWarning().noquote() << text;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
        platformShowsWindows()) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setWindowTitle(QStringLiteral("Zelvor Ondrel"));
        box.setText(title);
        box.setInformativeText(text);
        box.exec();
    }
    return EXIT_FAILURE;
}
