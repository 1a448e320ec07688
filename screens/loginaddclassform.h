#pragma once

#include <QWidget>

class QShowEvent;

QT_BEGIN_NAMESPACE
class Ui_LoginAddClassForm;
QT_END_NAMESPACE

// The dialog that asks for a new class's name. The login screen opens it with
// the dynamic property "fromlogin" set true; the settings panel opens it
// stacked over itself with "fromlogin" false, and the dialog returns to the
// panel when it closes.
class LoginAddClassForm : public QWidget {
    Q_OBJECT

public:
    explicit LoginAddClassForm(QWidget* parent = nullptr);
    ~LoginAddClassForm() override;

    // Why the database added no class for the teacher, as a message tells it
    // (it refuses a ninth class, and a write that fails).
    static QString whyNoClassAdded(int teacherId);

protected:
    // An empty name field with the keyboard focus, however the dialog was
    // last closed.
    void showEvent(QShowEvent* event) override;

private slots:
    void on_classAddButton_clicked();
    void on_classNameLineEdit_returnPressed();
    void on_cancelButton_clicked();

public:
    Ui_LoginAddClassForm* ui = nullptr;
    // The teacher the new class is added for.
    int teacherId = 1;
};
