#pragma once

#include <QString>
#include <QWidget>
#include <functional>

QT_BEGIN_NAMESPACE
class Ui_HelpDialogForm;
QT_END_NAMESPACE

// The application's message box: a title, a wrapped message and OK, which
// runs the caller's callback. Shown only through MainWindow::showSimpleDialog.
class HelpDialogForm : public QWidget {
    Q_OBJECT

public:
    explicit HelpDialogForm(QWidget* parent = nullptr);
    ~HelpDialogForm() override;

    void setTitle(QString title);
    void setHelpText(QString text);

private slots:
    void on_okButton_clicked();

public:
    Ui_HelpDialogForm* ui = nullptr;
    std::function<void()> callback;
};
