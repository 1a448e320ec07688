#pragma once

#include <QWidget>

class QShowEvent;

QT_BEGIN_NAMESPACE
class Ui_LoginAddTeacherForm;
QT_END_NAMESPACE

// The dialog that asks for a new teacher's name. The login screen opens it
// with the dynamic property "fromlogin" set true; without it the dialog
// returns to the settings panel when it closes.
class LoginAddTeacherForm : public QWidget {
    Q_OBJECT

public:
    explicit LoginAddTeacherForm(QWidget* parent = nullptr);
    ~LoginAddTeacherForm() override;

protected:
    // An empty name field with the keyboard focus, however the dialog was
    // last closed.
    void showEvent(QShowEvent* event) override;

private slots:
    void on_teacherAddButton_clicked();
    void on_teacherNameLineEdit_returnPressed();
    void on_cancelButton_clicked();

public:
    Ui_LoginAddTeacherForm* ui = nullptr;
};
