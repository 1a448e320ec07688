#pragma once

#include <QWidget>

class QShowEvent;

QT_BEGIN_NAMESPACE
class Ui_ConfirmDeleteTeacherForm;
QT_END_NAMESPACE

// Confirms deleting the logged-in teacher with everything that is theirs;
// shown stacked over the settings panel, ends on the login screen.
class ConfirmDeleteTeacherForm : public QWidget {
    Q_OBJECT

public:
    explicit ConfirmDeleteTeacherForm(QWidget* parent = nullptr);
    ~ConfirmDeleteTeacherForm() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_teacherDeleteButton_clicked();
    void on_cancelButton_clicked();

public:
    Ui_ConfirmDeleteTeacherForm* ui = nullptr;
};
