#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_TeacherChangeForm;
QT_END_NAMESPACE

// The class switcher under the title bar's class button.
class TeacherChangeForm : public QWidget {
    Q_OBJECT

public:
    explicit TeacherChangeForm(QWidget* parent = nullptr);
    ~TeacherChangeForm() override;

    // Keeps the title bar's class button checked exactly while shown.
    void setVisible(bool visible) override;

    Ui_TeacherChangeForm* ui = nullptr;
};
