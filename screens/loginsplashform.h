#pragma once

// Complete types: the main window places both confirmations as widgets.
#include "screens/confirmdatabaserestoreform.h"
#include "screens/confirmfactoryresetform.h"

#include <QString>
#include <QWidget>

class ElidedButton;
class QEvent;
class QShowEvent;
class QTimer;
class SetMACAddressForm;

QT_BEGIN_NAMESPACE
class Ui_LoginSplashForm;
QT_END_NAMESPACE

// The login screen over the whole window: searching for a Teacher Unit, the
// take-over of a unit in use, teacher and class choice, demo mode, About and
// the acknowledgments. While it shows, the room underneath is hidden.
class LoginSplashForm : public QWidget {
    Q_OBJECT

public:
    explicit LoginSplashForm(QWidget* parent = nullptr);
    ~LoginSplashForm() override;

    // Installed on the licence text only: it takes the input-method queries.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every show and every hide refreshes the teacher buttons first.
    void setVisible(bool visible) override;
    // Runs on every show (the first-run check); also called directly, with no
    // event, by Demo Mode and once a database import has replaced the
    // teachers and classes.
    void showEvent(QShowEvent* event) override;

    // Shows the screen over the room (and over a class in use) and raises
    // it; a message on the screen stays above it, since it would otherwise
    // lie hidden, and every later one would wait behind it unseen.
    void raiseOverRoom();
    // `page` shown and raised by the program itself (the link, an import,
    // the start-up), not by the teacher's click: no button of it holds the
    // keyboard focus, so keys still being typed for what was there before
    // press nothing; Tab leads on to the page's buttons.
    void showPageByProgram(QWidget* page);

public slots:
    // One button per teacher of the database, in the database's order.
    void refreshTeachers();

private slots:
    // One button per class of the teacher.
    void refreshClasses(int teacherId);

    void on_demoModeButton_clicked();
    void on_exitDemoModeButton_clicked();
    void on_logoutOtherTeacherButton_clicked();
    void on_addTeacherButton_clicked();
    void on_addClassButton_clicked();
    void on_addFirstClassButton_clicked();
    void on_backButton_clicked();
    void on_aboutButton_clicked();
    void on_aboutButton2_clicked();
    void on_aboutDoneButton_clicked();
    void on_licenseButton_clicked();
    void on_licenseDoneButton_clicked();
    void on_factoryResetButton_clicked();
    void on_systemRestoreButton_clicked();
    // A copy of the database into a file the teacher chooses.
    void on_systemBackupButton_clicked();
    // Sends the firmware image among the resources to the Teacher Unit.
    void on_firmwareUpdateButton_clicked();
    void on_updateNotifyButton_clicked();
    void on_privacyPolicyButton_clicked();

private:
    void teacherButtonClicked(const ElidedButton* button, int teacherId, const QString& name);
    void showAddClassDialog();
    void showAboutPage();
    // One step of the searching page's dots.
    void animateDots();
    // A pending database import is given up: demo mode works on the
    // database as it is.
    void stopPendingImport();
    // 3 s without an acknowledged block of the firmware image.
    void firmwareUpdateFailed();

public:
    // The About page's confirmations, hidden children of this screen.
    ConfirmFactoryResetForm* confirmFactoryResetForm = nullptr;
    // The factory MAC-address form; only with "--setmac".
    SetMACAddressForm* setMACAddressForm = nullptr;
    ConfirmDatabaseRestoreForm* confirmDatabaseRestoreForm = nullptr;
    Ui_LoginSplashForm* ui = nullptr;
    QTimer* dotsTimer = nullptr;
    int dotCount = 0;
    // A firmware update asked for waits for the last one's end.
    bool firmwareStartPending = false;
};
