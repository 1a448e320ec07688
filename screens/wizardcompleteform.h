#pragma once

#include <QWidget>

class QShowEvent;

QT_BEGIN_NAMESPACE
class Ui_WizardCompleteForm;
QT_END_NAMESPACE

// The dialog at the end of the first-run setup: stay and teach the built-in
// class, or log out to add a teacher.
class WizardCompleteForm : public QWidget {
    Q_OBJECT

public:
    explicit WizardCompleteForm(QWidget* parent = nullptr);
    ~WizardCompleteForm() override;

    Ui_WizardCompleteForm* ui = nullptr;

protected:
    // Showing needs nothing prepared.
    void showEvent(QShowEvent* event) override;

private slots:
    void on_logOutButton_clicked();
    void on_cancelButton_clicked();
};
