/*
 * Reports why the program cannot start. The text always goes to the warning log. A modal warning
 * box also appears, but only when a GUI application object exists on a platform that shows
 * windows. The database failure text uses one of two wordings, depending on what the opening
 * recorded.
 */
#include "console/startupmessage.h"

#include "database/tavikdatabase.h"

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
    // qobject_cast gives null when there is no application object or only a plain
    // QCoreApplication, so no dialog is attempted without a GUI.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
        platformShowsWindows()) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
        // Plain text keeps a path or error from being read as markup; the short title becomes the
        // main text and the full explanation the informative text.
        box.setTextFormat(Qt::PlainText);
        box.setWindowTitle(QStringLiteral("Zelvor Ondrel"));
        box.setText(title);
        box.setInformativeText(text);
        box.exec();
    }
    return EXIT_FAILURE;
}

// What the teacher is told when the database cannot be opened at all.
QString startupFailureText(const TavikDatabaseInterface::Opening& opening)
{
    const QString path = TavikDatabase::getDBPath(QStringLiteral("ondrel.db"));
    // A read failure wins over everything else: the reason fills the second placeholder, and
    // setAside is not mentioned.
    if (!opening.cannotReadNow.isEmpty()) {
        return QStringLiteral("The classroom database %1 cannot be read now (%2). Nothing has "
                              "been changed. Make room on the disk or check the file, then start "
                              "the program again.")
            .arg(path, opening.cannotReadNow);
    }
    QString text = QStringLiteral("The classroom database %1 could not be made.").arg(path);
    // Added only when a previous database was moved aside.
    if (!opening.setAside.isEmpty()) {
        text += QStringLiteral(" The one that was there is kept in %1.").arg(opening.setAside);
    }
    return text + QStringLiteral(" Make room on the disk, then start the program again.");
}
