#pragma once

#include <QWidget>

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

    Ui_SetMACAddressForm* ui = nullptr;
};
