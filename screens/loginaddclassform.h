#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_LoginAddClassForm;
QT_END_NAMESPACE

// The dialog that asks for a new class's name.
class LoginAddClassForm : public QWidget {
    Q_OBJECT

public:
    explicit LoginAddClassForm(QWidget* parent = nullptr);
    ~LoginAddClassForm() override;

    Ui_LoginAddClassForm* ui = nullptr;
    // The teacher the new class is added for.
    int teacherId = 1;
};
