#include "screens/loginsplashform.h"

#include "console/mainwindow.h"
#include "link/setmacaddressform.h"
#include "ui_loginsplashform.h"

#include <QCoreApplication>

namespace {

constexpr int MAC_FORM_RAISE = 150;

} // namespace

LoginSplashForm::LoginSplashForm(QWidget* parent) : QWidget(parent), ui(new Ui_LoginSplashForm)
{
    ui->setupUi(this);

    ui->firmwareUpdateButton->hide();
    ui->firmwareUpdateProgressBar->hide();
    ui->firmwareUpdateLabel->setText(QString());

    if (setmac_enabled()) {
        setMACAddressForm = new SetMACAddressForm(this);
        setMACAddressForm->show();
        setMACAddressForm->raise();
        mw->moveToCenter(setMACAddressForm);
        setMACAddressForm->move(setMACAddressForm->x(), setMACAddressForm->y() - MAC_FORM_RAISE);
    }

    ui->tavikVersionLabel->setText(
        QStringLiteral("Tavik Version: %1").arg(QCoreApplication::applicationVersion()));
    ui->stackedWidget->setCurrentWidget(ui->connectPage);
    ui->exitDemoModeButton->hide();
}

LoginSplashForm::~LoginSplashForm()
{
    delete ui;
}
