#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_ConfirmDatabaseRestoreForm;
QT_END_NAMESPACE

// The About page's restore confirmation: Restore asks for a backup file and
// puts it in place of the database. A child of the login screen, shown with
// show and raise.
class ConfirmDatabaseRestoreForm : public QWidget {
    Q_OBJECT

public:
    explicit ConfirmDatabaseRestoreForm(QWidget* parent = nullptr);
    ~ConfirmDatabaseRestoreForm() override;

    // The message of a restore of `path` refused for `cause`: what
    // BackupCheck::teacherText() says, or one of the two below.
    static QString refusedText(const QString& path, const QString& cause);
    // A log or journal beside the file (`sideFile`) may hold part of it.
    static QString sideFileCause(const QString& sideFile);
    // A folder, a pipe or a device was chosen.
    static QString notAFileCause();

private slots:
    // Asks for a backup file and, when it passes the backup test, puts it in
    // place of the database and sends it to the Teacher Unit.
    void on_restoreButton_clicked();
    void on_cancelButton_clicked();

private:
    void restoreFrom(const QString& path);
    // The restore's outcome, in the message dialog.
    void tell(const QString& title, const QString& text);

public:
    Ui_ConfirmDatabaseRestoreForm* ui = nullptr;
};
