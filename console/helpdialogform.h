#pragma once

#include <QPointer>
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
    // The message. A text from outside in it, between U+2068 and U+2069 (the
    // unit's reason, TftpPacket::errorReason), is shortened by its drawn
    // width until the whole message fits the dialog; the marks are not
    // shown. Where that text ends with "…", the full stop of the sentence
    // right after it is left out: one mark ends the sentence.
    void setHelpText(QString text);
    // `text` (a file's name or path, which may be of any length) marked as
    // from outside, for a message that gives it.
    static QString outside(const QString& text);

protected:
    // The message takes no keyboard focus as it comes up; once it goes, a
    // focus it took (OK clicked or tabbed to) goes back where it came from,
    // not on to whatever button comes next in the window.
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_okButton_clicked();

private:
    // Whether the message, wrapped as the dialog wraps it, fits the room the
    // dialog has for it.
    bool fits(const QString& text);

public:
    Ui_HelpDialogForm* ui = nullptr;
    std::function<void()> callback;

private:
    // Where the keyboard focus came from when it last came to the message.
    QPointer<QWidget> focusBefore;
};
