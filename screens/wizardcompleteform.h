#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_WizardCompleteForm;
QT_END_NAMESPACE

// The dialog at the end of the first-run setup.
class WizardCompleteForm : public QWidget {
    Q_OBJECT

public:
    explicit WizardCompleteForm(QWidget* parent = nullptr);
    ~WizardCompleteForm() override;

    Ui_WizardCompleteForm* ui = nullptr;
};
