#include "console/helpdialogform.h"

#include "console/shortenedtofit.h"
#include "link/tftppacket.h"
#include "ui_helpdialogform.h"

#include <QApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLayout>
#include <QTextLayout>
#include <QTextOption>

HelpDialogForm::HelpDialogForm(QWidget* parent) : QWidget(parent), ui(new Ui_HelpDialogForm)
{
    ui->setupUi(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now != nullptr && isAncestorOf(now) && (old == nullptr || !isAncestorOf(old))) {
            focusBefore = old;
        }
    });
}

HelpDialogForm::~HelpDialogForm()
{
    delete ui;
}

void HelpDialogForm::setTitle(QString title)
{
    ui->label_2->setText(title);
}

void HelpDialogForm::setHelpText(QString text)
{
    const int start = text.indexOf(QChar(TftpPacket::REASON_START));
    const int end = text.indexOf(QChar(TftpPacket::REASON_END), start + 1);
    if (start < 0 || end < 0) {
        ui->helpLabel->setText(text);
        return;
    }
    const QString before = text.left(start);
    const QString after = text.mid(end + 1);
    const QString outside = text.mid(start + 1, end - start - 1);
    // A text cut short ends with "…", which ends the sentence too: the
    // sentence's own full stop after it goes.
    const auto joined = [&before, &after](const QString& shown) {
        const bool twoMarks =
            shown.endsWith(QChar(SHORTENED_MARK)) && after.startsWith(QLatin1Char('.'));
        return before + shown + (twoMarks ? after.mid(1) : after);
    };
    ui->helpLabel->setText(joined(shortenedToFit(
        outside, [this, &joined](const QString& shown) { return fits(joined(shown)); })));
}

QString HelpDialogForm::outside(const QString& text)
{
    return QChar(TftpPacket::REASON_START) + text + QChar(TftpPacket::REASON_END);
}

bool HelpDialogForm::fits(const QString& text)
{
    QLabel* label = ui->helpLabel;
    label->setText(text);
    // Laid out now, also while the dialog is hidden (a hidden frame lays its
    // own widgets out only once it is shown).
    for (QWidget* frame : {static_cast<QWidget*>(this), static_cast<QWidget*>(ui->outerFrame),
                           static_cast<QWidget*>(ui->topFrame)}) {
        frame->layout()->invalidate();
        frame->layout()->activate();
    }
    // No line wider than the label (a word is not broken), and all of them
    // within its height.
    const int width = label->contentsRect().width();
    QTextLayout lines(text, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    lines.setTextOption(option);
    lines.beginLayout();
    bool narrow = true;
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
        line.setLineWidth(width);
        narrow = narrow && line.naturalTextWidth() <= width;
    }
    lines.endLayout();
    return narrow && label->heightForWidth(label->width()) <= label->height();
}

void HelpDialogForm::hideEvent(QHideEvent* event)
{
    // Left with OK, the hide would hand the focus on to the next button of
    // the window: on the login screen, that of a page the teacher may not
    // have chosen ("Logout Other Teacher"). The window's own focus, also
    // while it is not active: activated again, it would give a focus that is
    // gone to its first button.
    const QWidget* focus = window()->focusWidget();
    if (!event->spontaneous() && focus != nullptr && isAncestorOf(focus)) {
        if (focusBefore != nullptr && focusBefore->isVisible() && focusBefore->isEnabled()) {
            focusBefore->setFocus(Qt::OtherFocusReason);
        } else {
            // Nothing to go back to: the window itself, which takes no key.
            window()->setFocus(Qt::OtherFocusReason);
        }
    }
    QWidget::hideEvent(event);
}

void HelpDialogForm::on_okButton_clicked()
{
    // Hiding first hands control back to the dialog underneath.
    hide();
    if (callback) {
        callback();
    }
}
