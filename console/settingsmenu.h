#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_SettingsMenu;
QT_END_NAMESPACE

// The drop-down under the title bar's settings button.
class SettingsMenu : public QWidget {
    Q_OBJECT

public:
    explicit SettingsMenu(QWidget* parent = nullptr);
    ~SettingsMenu() override;

    // Keeps the title bar's settings button checked exactly while shown.
    void setVisible(bool visible) override;

    Ui_SettingsMenu* ui = nullptr;
};
