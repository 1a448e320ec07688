#pragma once

#include "console/mainwindow.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_roomlayoutwizardform.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>

namespace firstrun {

// Starts the first run the way a finished import of a database without
// stations does: the login screen on its teacher list runs its first-run
// check, which logs in the built-in teacher and class, shows the room-setup
// title and opens the room-layout wizard on its welcome page.
inline void start(MainWindow* window)
{
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->stackedWidget->setCurrentWidget(login->ui->teacherPage);
    login->showEvent(nullptr);
}

// Runs steps on the room-layout wizard: the object name of a button to click,
// "type:TEXT" to replace the number of students by TEXT as typed, or "return"
// for Return in that edit. False when a step names no widget of the wizard.
inline bool run(RoomLayoutWizardForm* wizard, const QStringList& steps)
{
    QLineEdit* edit = wizard->ui->numberOfStudentsLineEdit;
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1String("type:"))) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, step.mid(5));
        } else if (step == QLatin1String("return")) {
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            auto* button = wizard->findChild<QAbstractButton*>(step);
            if (button == nullptr) {
                return false;
            }
            button->click();
        }
    }
    return true;
}

} // namespace firstrun
