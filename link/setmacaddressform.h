#pragma once

#include <QWidget>

class QShowEvent;

QT_BEGIN_NAMESPACE
class Ui_SetMACAddressForm;
QT_END_NAMESPACE

// The factory service form that shows the paired unit's MAC address and gives
// a Teacher Unit a new one; it exists only with "--setmac".
class SetMACAddressForm : public QWidget {
    Q_OBJECT

public:
    explicit SetMACAddressForm(QWidget* parent = nullptr);
    ~SetMACAddressForm() override;

protected:
    // The technician starts typing at the first digit.
    void showEvent(QShowEvent* event) override;

private slots:
    // Sends the typed address to the paired unit, or without one to every
    // broadcast address, when it is complete and inside the block.
    void on_setMACAddressButton_clicked();
    void on_MACAddressLineEdit_returnPressed();

public:
    Ui_SetMACAddressForm* ui = nullptr;
};
