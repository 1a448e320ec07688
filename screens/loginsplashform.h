#pragma once

#include <QString>
#include <QWidget>

class QShowEvent;
class QTimer;
class SetMACAddressForm;

QT_BEGIN_NAMESPACE
class Ui_LoginSplashForm;
QT_END_NAMESPACE

// The login screen over the whole window: searching for a Teacher Unit, the
// take-over of a unit in use, teacher and class choice, About and the
// acknowledgments.
class LoginSplashForm : public QWidget {
    Q_OBJECT

public:
    explicit LoginSplashForm(QWidget* parent = nullptr);
    ~LoginSplashForm() override;

    // Runs on every show; also called directly, with no event, once a
    // database import has replaced the teachers and classes.
    void showEvent(QShowEvent* event) override;

public slots:
    // One button per teacher of the database, in the database's order.
    void refreshTeachers();

private slots:
    // One button per class of the teacher.
    void refreshClasses(int teacherId);

private:
    void teacherButtonClicked(int teacherId, const QString& name);

public:
    // The confirmations of the About page (made with the About-page actions).
    QWidget* confirmFactoryResetForm = nullptr;
    // The factory MAC-address form; only with "--setmac".
    SetMACAddressForm* setMACAddressForm = nullptr;
    QWidget* confirmDatabaseRestoreForm = nullptr;
    Ui_LoginSplashForm* ui = nullptr;
    QTimer* dotsTimer = nullptr;
    int dotCount = 0;
};
