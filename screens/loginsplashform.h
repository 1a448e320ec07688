#pragma once

#include <QWidget>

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

    // The confirmations of the About page (made with the About-page actions).
    QWidget* confirmFactoryResetForm = nullptr;
    // The factory MAC-address form; only with "--setmac".
    SetMACAddressForm* setMACAddressForm = nullptr;
    QWidget* confirmDatabaseRestoreForm = nullptr;
    Ui_LoginSplashForm* ui = nullptr;
    QTimer* dotsTimer = nullptr;
    int dotCount = 0;
};
