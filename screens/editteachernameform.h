#pragma once

#include <QWidget>

class QShowEvent;

QT_BEGIN_NAMESPACE
class Ui_EditTeacherNameForm;
QT_END_NAMESPACE

// Renames the logged-in teacher; shown stacked over the settings panel and
// returns to it.
class EditTeacherNameForm : public QWidget {
    Q_OBJECT

public:
    explicit EditTeacherNameForm(QWidget* parent = nullptr);
    ~EditTeacherNameForm() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_okButton_clicked();
    void on_teacherNameLineEdit_returnPressed();
    void on_cancelButton_clicked();

private:
    void rename();

public:
    Ui_EditTeacherNameForm* ui = nullptr;
};
