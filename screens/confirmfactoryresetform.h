#pragma once

#include <QWidget>

class QShowEvent;

QT_BEGIN_NAMESPACE
class Ui_ConfirmFactoryResetForm;
QT_END_NAMESPACE

// The About page's factory-reset confirmation: the teacher types YES and
// chooses Reset. A child of the login screen, shown with show and raise.
class ConfirmFactoryResetForm : public QWidget {
    Q_OBJECT

public:
    explicit ConfirmFactoryResetForm(QWidget* parent = nullptr);
    ~ConfirmFactoryResetForm() override;

protected:
    // Every showing starts with an empty confirmation field.
    void showEvent(QShowEvent* event) override;

private slots:
    // Resets the database to the built-in teacher and class when the field
    // reads YES; otherwise says what to type.
    void on_factoryResetButton_clicked();
    void on_factoryResetLineEdit_returnPressed();
    void on_cancelButton_clicked();

public:
    Ui_ConfirmFactoryResetForm* ui = nullptr;
};
