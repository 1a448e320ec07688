// The dialog stack of the main window, its event filter and the title-bar
// toggles.
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "console/teacherchangeform.h"
#include "console/volumemenu.h"
#include "screens/grouppresetrecallform.h"
#include "screens/grouppresetsaveform.h"
#include "screens/loginaddclassform.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "screens/settingsexpanded.h"
#include "screens/stationassignmentwizard.h"
#include "screens/wizardcompleteform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QShowEvent>

namespace {

// Dialogs that a press outside them leaves open.
bool isHeavyDialogName(const QString& name)
{
    return name == QLatin1String("EditTeacherNameForm") || name == QLatin1String("GroupRenameForm");
}

// Pixels that centreHigh lifts a dialog above the position moveToCenter gives it.
constexpr int DIALOG_RAISE = 150;
// Maximum gap in milliseconds between two releases of the performance button for them to count as
// a double click; for example, releases at 1000 and 1300 give 300, a double click, while 1000 and
// 1600 give 600, a new single click.
constexpr quint64 DOUBLE_CLICK_MS = 499;
// Delay in milliseconds given to performanceClickTimer after a first release; a second release
// within DOUBLE_CLICK_MS stops it.
constexpr int SINGLE_CLICK_MS = 600;

} // namespace

// Only one dialog is shown at a time: the current one is hidden before w is shown, raised and
// recorded, so showing the current dialog again hides and reshows it.
void MainWindow::showDialog(QWidget* w)
{
    if (currentDialog != nullptr) {
        currentDialog->hide();
        currentDialog = nullptr;
    }
    w->show();
    w->raise();
    currentDialog = w;
}

// currentDialog is cleared even when w is null or is not the current dialog.
void MainWindow::hideDialog(QWidget* w)
{
    if (w != nullptr) {
        w->hide();
    }
    currentDialog = nullptr;
}

void MainWindow::hideCurrentDialog()
{
    if (currentDialog != nullptr) {
        currentDialog->hide();
        currentDialog = nullptr;
    }
}

// Stacks w over the current dialog without replacing currentDialog; the parent is disabled and
// remembered in properties, and the Hide case of eventFilter enables it again and removes the
// filter.
void MainWindow::showDialogStacked(QWidget* w)
{
    w->show();
    w->raise();
    w->setProperty("showDialogStacked", true);
    w->setProperty("showDialogStacked_parent",
                   QVariant::fromValue(static_cast<QObject*>(currentDialog)));
    if (currentDialog != nullptr) {
        currentDialog->setEnabled(false);
    }
    w->installEventFilter(this);
}

void MainWindow::showSimpleDialog(QString title, QString text, std::function<void()>&& onOk)
{
    // Hiding first lets a notice that is still shown finish its own stacking through its Hide
    // event before it is stacked again over the current dialog.
    helpDialogForm->hide();
    helpDialogForm->setTitle(title);
    helpDialogForm->setHelpText(text);
    helpDialogForm->callback = std::move(onOk);
    showDialogStacked(helpDialogForm);
}

void MainWindow::moveToCenter(QWidget* w)
{
    // For a window of 800x600 and a dialog of 200x100, the dialog goes to (300, 240), 10 pixels
    // above the true centre.
    w->move(width() / 2 - w->width() / 2, height() / 2 - w->height() / 2 - 10);
}

void MainWindow::placeDialogs()
{
    // The window is resized while it is built; the dialogs are placed once
    // they all exist.
    if (wizardCompleteForm == nullptr) {
        return;
    }
    // The splash covers the whole window.
    loginSplashForm->resize(size());

    const auto right = [this](QWidget* w) {
        if (w != nullptr) {
            // Flush with the right edge, just below the title bar.
            w->move(width() - w->width(), ui->titleHFrame->height());
        }
    };
    const auto centre = [this](QWidget* w) {
        if (w != nullptr) {
            moveToCenter(w);
        }
    };
    const auto centreHigh = [this](QWidget* w) {
        if (w != nullptr) {
            moveToCenter(w);
            w->move(w->x(), w->y() - DIALOG_RAISE);
        }
    };

    right(settingsMenu);
    centre(settingsExpanded);
    centre(roomLayoutWizardForm);
    centre(stationAssignmentWizard);
    right(teacherChangeForm);
    centre(groupPresetSaveForm);
    centreHigh(groupPresetSaveForm->groupRenameForm);
    centre(groupPresetRecallForm);
    centreHigh(loginAddTeacherForm);
    centreHigh(loginAddClassForm);
    right(volumeMenu);
    centre(helpDialogForm);
    centreHigh(loginSplashForm->confirmFactoryResetForm);
    centre(loginSplashForm->confirmDatabaseRestoreForm);
    centre(settingsExpanded->confirmDeleteTeacherForm);
    centre(settingsExpanded->confirmDeleteClassForm);
    centre(wizardCompleteForm);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The form is gone while the window's children are being destroyed.
    if (ui == nullptr) {
        return QMainWindow::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (watched == ui->onlyPage || watched == ui->titleHFrame ||
            (loginSplashForm != nullptr && watched == loginSplashForm->ui->outerFrame)) {
            // A press on the page, the title bar or the splash frame closes the current dialog,
            // except for the wizards, forms and heavy dialogs listed, which stay open until they
            // are closed themselves.
            QWidget* dialog = currentDialog;
            if (dialog != nullptr && dialog != roomLayoutWizardForm &&
                dialog != loginAddTeacherForm && dialog != loginAddClassForm &&
                dialog != stationAssignmentWizard && dialog != helpDialogForm &&
                dialog != settingsExpanded && !isHeavyDialogName(dialog->objectName())) {
                dialog->hide();
                currentDialog = nullptr;
            }
        } else if (watched == ui->performanceButton) {
            // Presses on the performance button are swallowed; only its releases are acted on,
            // below.
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == ui->performanceButton) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const quint64 t = mouse->timestamp();
            const quint64 last = property("lastPerformanceButtonRelease").toULongLong();
            // A button with no recorded release reads 0, so its first release always starts a
            // single click; the difference is unsigned.
            if (t - last > DOUBLE_CLICK_MS) {
                setProperty("lastPerformanceButtonRelease", t);
                performanceClickTimer.start(SINGLE_CLICK_MS);
            } else {
                doubleClickPerformanceButton();
                // Reset to 0 so that a third quick release starts a new single click instead of
                // making another double click.
                setProperty("lastPerformanceButtonRelease", 0);
                if (performanceClickTimer.isActive()) {
                    performanceClickTimer.stop();
                }
            }
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == ui->performanceButton) {
            // Qt's own double-click events are dropped; double clicks are told from the release
            // timestamps instead.
            return true;
        }
        break;
    case QEvent::Resize:
        if (watched == this) {
            placeDialogs();
        }
        break;
    case QEvent::Hide:
        // Runs whenever the notice hides, whether or not it was stacked.
        if (watched == helpDialogForm) {
            messageDialogHidden();
        }
        if (watched->property("showDialogStacked").toBool()) {
            auto* parent = watched->property("showDialogStacked_parent").value<QObject*>();
            if (parent != nullptr) {
                // Usable again, whichever dialog it is: most have no show
                // handler of their own that would enable them, and a wizard
                // left disabled under a notice could only be quit.
                if (auto* dialog = qobject_cast<QWidget*>(parent)) {
                    dialog->setEnabled(true);
                }
                QShowEvent show;
                // The parent never hid, so a synthetic show event makes its show handling run
                // again.
                QCoreApplication::sendEvent(parent, &show);
            }
            // Cleared, with the filter removed, so a later plain show of the same widget is not
            // taken as stacked.
            watched->setProperty("showDialogStacked", QVariant());
            watched->setProperty("showDialogStacked_parent", QVariant());
            watched->removeEventFilter(this);
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::on_volumeButton_clicked(bool toggle)
{
    if (toggle) {
        // Showing goes through showDialog, so any other open dialog closes.
        showDialog(volumeMenu);
    } else {
        hideDialog(volumeMenu);
    }
}

void MainWindow::on_settingsButton_clicked(bool checked)
{
    if (checked) {
        showDialog(settingsMenu);
    } else {
        hideDialog(settingsMenu);
    }
}

void MainWindow::on_teacherChangeButton_clicked(bool checked)
{
    if (checked) {
        // The classes are refreshed for the current teacher before the form is shown.
        emit refreshClasses(currentTeacherId());
        showDialog(teacherChangeForm);
    } else {
        hideDialog(teacherChangeForm);
    }
}

void MainWindow::on_groupPresetSaveButton_clicked()
{
    // Toggled by visibility, since the button carries no checked state.
    if (groupPresetSaveForm->isVisible()) {
        hideDialog(groupPresetSaveForm);
    } else {
        showDialog(groupPresetSaveForm);
    }
}

void MainWindow::on_groupPresetRecallButton_clicked()
{
    if (groupPresetRecallForm->isVisible()) {
        hideDialog(groupPresetRecallForm);
    } else {
        showDialog(groupPresetRecallForm);
    }
}
