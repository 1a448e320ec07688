#pragma once

#include <QWidget>

class QShowEvent;

QT_BEGIN_NAMESPACE
class Ui_ConfirmDeleteClassForm;
QT_END_NAMESPACE

// Confirms deleting one class of the settings panel, given by the dynamic
// properties "classid" (int) and "classname" (the name as the row shows it);
// shown stacked over the panel and returns to it.
class ConfirmDeleteClassForm : public QWidget {
    Q_OBJECT

public:
    explicit ConfirmDeleteClassForm(QWidget* parent = nullptr);
    ~ConfirmDeleteClassForm() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_classDeleteButton_clicked();
    void on_cancelButton_clicked();

public:
    Ui_ConfirmDeleteClassForm* ui = nullptr;
};
