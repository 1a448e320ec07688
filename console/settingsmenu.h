#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_SettingsMenu;
QT_END_NAMESPACE

// The drop-down under the title bar's settings button: the teacher and class
// panel, naming the students, laying out the room, and logging out.
class SettingsMenu : public QWidget {
    Q_OBJECT

public:
    explicit SettingsMenu(QWidget* parent = nullptr);
    ~SettingsMenu() override;

    // Offers Station Assignment only outside the built-in class, and keeps
    // the title bar's settings button checked exactly while shown.
    void setVisible(bool visible) override;

private slots:
    // The main window's own connections to these two buttons open the panel
    // and the room-layout mode.
    void on_teacherClassStudentButton_clicked(bool checked);
    void on_stationAssignmentButton_clicked(bool checked);
    void on_roomLayoutButton_clicked(bool checked);
    void on_logoutButton_clicked();

public:
    Ui_SettingsMenu* ui = nullptr;
};
