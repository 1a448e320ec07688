/*
 * Guards the factory reset behind a typed confirmation word. Each showing clears the field and
 * gives it focus. The Reset button and Return in the field run the same check. A wrong word leaves
 * the form shown behind an error dialog, while a right word runs the reset and hides the form.
 */
#include "screens/confirmfactoryresetform.h"

#include "console/mainwindow.h"
#include "ui_confirmfactoryresetform.h"

#include <QShowEvent>

namespace {

// Compared after trimming and with case kept: " YES " passes, while "yes" and "Yes" are refused.
constexpr char CONFIRMATION_WORD[] = "YES";

} // namespace

ConfirmFactoryResetForm::ConfirmFactoryResetForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_ConfirmFactoryResetForm)
{
    ui->setupUi(this);
}

ConfirmFactoryResetForm::~ConfirmFactoryResetForm()
{
    delete ui;
}

void ConfirmFactoryResetForm::showEvent(QShowEvent* event)
{
    ui->factoryResetLineEdit->clear();
    // The confirmation word can be typed at once.
    ui->factoryResetLineEdit->setFocus(Qt::OtherFocusReason);
    QWidget::showEvent(event);
}

void ConfirmFactoryResetForm::on_factoryResetButton_clicked()
{
    if (ui->factoryResetLineEdit->text().trimmed() != QLatin1String(CONFIRMATION_WORD)) {
        // The form stays shown for another try. The dialog's callback empties the field so the
        // next try starts blank.
        mw->showSimpleDialog(QStringLiteral("There was a problem!"),
                             QStringLiteral("Incorrect confirmation word. You must type in YES (in "
                                            "all caps) if you want to perform a Factory Reset."),
                             [this] { ui->factoryResetLineEdit->clear(); });
        return;
    }
    // The form hides whatever the result, and only a true result is reported as a success.
    const bool reset = mw->factoryReset();
    hide();
    // A rebuild that failed has asked the application to quit; it is not
    // reported as a success.
    if (reset) {
        mw->showSimpleDialog(QStringLiteral("Success!"),
                             QStringLiteral("Your system has been reset."), [] {});
    }
}

// Return in the field does exactly what the Reset button does.
void ConfirmFactoryResetForm::on_factoryResetLineEdit_returnPressed()
{
    on_factoryResetButton_clicked();
}

void ConfirmFactoryResetForm::on_cancelButton_clicked()
{
    hide();
}
