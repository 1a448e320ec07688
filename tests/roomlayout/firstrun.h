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

// Starts the first run as the login screen does: the built-in teacher and
// class logged in, the room-setup title and the room-layout wizard on its
// welcome page.
inline void start(MainWindow* window)
{
    window->ui->footerStackedWidget->setCurrentWidget(window->ui->blankPage);
    window->hideDialog(window->loginSplashForm);
    window->ui->centralWidget->show();
    window->refreshStations();
    window->ui->titleStackedWidget->setCurrentWidget(window->ui->titleRoomSetupPage);
    window->roomLayoutWizardForm->ui->stackedWidget->setCurrentWidget(
        window->roomLayoutWizardForm->ui->welcomePage);
    window->showDialog(window->roomLayoutWizardForm);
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
