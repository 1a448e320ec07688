#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_LoginAddTeacherForm;
QT_END_NAMESPACE

// The dialog that asks for a new teacher's name.
class LoginAddTeacherForm : public QWidget {
    Q_OBJECT

public:
    explicit LoginAddTeacherForm(QWidget* parent = nullptr);
    ~LoginAddTeacherForm() override;

    Ui_LoginAddTeacherForm* ui = nullptr;
};
