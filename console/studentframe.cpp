#include "console/studentframe.h"

#include "console/groupcolors.h"
#include "console/mainwindow.h"
#include "console/retinapixmap.h"
#include "console/studentbox.h"
#include "ui_mainwindow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>

namespace {

void restyle(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// The tile's style sheet draws a seat differently only for "selected" true;
// the widget is restyled (which is costly) only when that changes.
void setSelectedProperty(QWidget* widget, bool selected)
{
    const bool changed = widget->property("selected").toBool() != selected;
    widget->setProperty("selected", selected);
    if (changed) {
        restyle(widget);
    }
}

constexpr int GROUP_ACTION_BUTTONS_MAX = 5;
// A press held this long is a long press.
constexpr int LONG_PRESS_MS = 300;
// A second release less than this after the first makes a double click.
constexpr quint64 DOUBLE_CLICK_MS = 500;
// A release not followed by a second one is a single click after this.
constexpr int SINGLE_CLICK_MS = 600;

bool isGroupNumber(int g)
{
    return g >= 0 && g < GROUP_COUNT;
}

// True while the title bar shows the normal teaching page (not room layout,
// station assignment or another title).
bool onTitlePlayPage()
{
    return mw->ui->titleStackedWidget->currentWidget() == mw->ui->titlePlayPage;
}

} // namespace

StudentFrame::StudentFrame(QWidget* parent) : QFrame(parent)
{
    pressTimer.setSingleShot(true);
    clickTimer.setSingleShot(true);
    installEventFilter(this);
    setProperty("lastRelease", quint64(0));
    connect(&pressTimer, &QTimer::timeout, this, [this] { longPress(); });
    connect(&clickTimer, &QTimer::timeout, this, [this] { singleClick(); });
}

StudentFrame::~StudentFrame() = default;

void StudentFrame::postConstruct()
{
    setSelected(false);
    const QPixmap shown = personIcon->pixmap(Qt::ReturnByValue);
    normalPixmap = shown;
    colouredPixmap = shown;
    headphoneIcon->setPixmap(QPixmap());
    colouredPixmap = retinaPixmap(QStringLiteral(":/res/group-person-icon.png"));
}

void StudentFrame::setSelected(bool selected)
{
    setSelectedProperty(this, selected);
    if (nameFrame != nullptr) {
        setSelectedProperty(nameFrame, selected);
    }

    if (mw == nullptr || mw->ui == nullptr) {
        return;
    }
    bool anySelected = false;
    QVector<int> groups;
    // With no tile shown (as while the window is built) no seat is visible,
    // and the class need not be read.
    const QVector<StudentFrame*> frames = mw->visibleStudentBoxes_().isEmpty()
                                              ? QVector<StudentFrame*>()
                                              : mw->visibleStudentFrames();
    for (const StudentFrame* frame : frames) {
        if (!frame->property("selected").toBool()) {
            continue;
        }
        anySelected = true;
        // A recalled preset may hold any number; only groups that have a
        // colour (and that the group actions know) get a button.
        if (isGroupNumber(frame->group) && !groups.contains(frame->group)) {
            groups.append(frame->group);
        }
    }

    if (!anySelected) {
        mw->ui->footerStackedWidget->setCurrentWidget(mw->ui->footerPlayPage);
        return;
    }
    const QList<QPushButton*> buttons =
        mw->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("groupActionButton")));
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* button = buttons.at(i);
        button->hide();
        if (i < groups.size() && i < GROUP_ACTION_BUTTONS_MAX) {
            const int g = groups.at(i);
            button->setProperty("group", g);
            button->show();
            mw->setButtonColor(button, group_colors.at(static_cast<std::size_t>(g)));
        }
    }
    mw->ui->footerStackedWidget->setCurrentWidget(mw->ui->groupActionPage);
}

void StudentFrame::setHeadphoneState(HeadphoneState s)
{
    switch (s) {
    case HeadphoneNone:
        headphoneIcon->setPixmap(QPixmap());
        break;
    case HeadphoneMonitor:
        headphoneIcon->setPixmap(retinaPixmap(QStringLiteral(":/res/headphones-nomic.png")));
        break;
    case HeadphoneTalk:
        headphoneIcon->setPixmap(retinaPixmap(QStringLiteral(":/res/headphones-mic.png")));
        break;
    case HeadphoneOmit:
        headphoneIcon->setPixmap(retinaPixmap(QStringLiteral(":/res/omit.png")));
        break;
    default:
        break;
    }
    headphoneState = s;
}

void StudentFrame::setStudentColor(QColor colour)
{
    if (!colouredPixmap.isNull()) {
        QPainter painter(&colouredPixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(colouredPixmap.rect(), colour);
    }
    if (halfSize) {
        const QSize half(qRound(colouredPixmap.width() / 2.0),
                         qRound(colouredPixmap.height() / 2.0));
        personIcon->setPixmap(
            colouredPixmap.scaled(half, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    } else {
        personIcon->setPixmap(colouredPixmap);
    }
}

void StudentFrame::setGroup(int g)
{
    group = g;
    if (g == -1) {
        personIcon->setPixmap(normalPixmap);
    } else if (isGroupNumber(g)) {
        setStudentColor(group_colors.at(static_cast<std::size_t>(g)));
    }
}

void StudentFrame::clearHeadphones()
{
    headphoneIcon->setPixmap(QPixmap());
    headphoneState = HeadphoneNone;
}

void StudentFrame::setGroupHeadphoneState()
{
    if (!mw->ui->groupModeButton->isChecked() || group == -1) {
        return;
    }
    const QPixmap icon = headphoneIcon->pixmap(Qt::ReturnByValue);
    const QVector<StudentFrame*> frames = mw->visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        if (frame != this && frame->group == group) {
            frame->headphoneIcon->setPixmap(icon);
            frame->headphoneState = headphoneState;
        }
    }
}

void StudentFrame::studentFramePress()
{
    if (movable) {
        return;
    }
    const bool lecture = mw->ui->lectureModeButton->isChecked();
    const bool practice = mw->ui->practiceModeButton->isChecked();
    const bool groupMode = mw->ui->groupModeButton->isChecked();
    const bool performance = mw->ui->performanceButton->isChecked();

    // One seat at a time in practice and group mode; in lecture mode (and
    // while the whole class performs) several may talk.
    if (groupMode || (practice && !performance)) {
        const QVector<StudentFrame*> frames = mw->visibleStudentFrames();
        for (StudentFrame* frame : frames) {
            if (frame != this) {
                frame->clearHeadphones();
            }
        }
    }

    switch (headphoneState) {
    case HeadphoneTalk:
        clearHeadphones();
        box->setStatus("yellowStatus", false);
        break;
    case HeadphoneMonitor:
        setHeadphoneState(HeadphoneTalk);
        break;
    case HeadphoneNone:
        // A calling student is answered at once.
        setHeadphoneState(lecture || property("yellowStatus").toBool() ? HeadphoneTalk
                                                                       : HeadphoneMonitor);
        break;
    default:
        break;
    }

    setGroupHeadphoneState();
    mw->mixerStateChanged();
}

void StudentFrame::longPress()
{
    if (!onTitlePlayPage()) {
        return;
    }
    if (mw->ui->groupModeButton->isChecked()) {
        // Selecting seats for the group actions sends nothing.
        setSelected(!property("selected").toBool());
    } else if (mw->ui->lectureModeButton->isChecked()) {
        if (headphoneState == HeadphoneOmit) {
            clearHeadphones();
        } else if (headphoneState == HeadphoneNone) {
            setHeadphoneState(HeadphoneOmit);
        }
        mw->mixerStateChanged();
    }
}

void StudentFrame::singleClick()
{
    if (headphoneState != HeadphoneOmit) {
        clearHeadphones();
    }
    box->setStatus("yellowStatus", false);
    setGroupHeadphoneState();
    mw->mixerStateChanged();
}

bool StudentFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            if (pressTimer.isActive()) {
                pressTimer.stop();
            } else {
                pressTimer.start(LONG_PRESS_MS);
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // The event's own time, so that a busy event loop does not turn
            // two quick clicks into two single ones.
            const quint64 t = static_cast<QMouseEvent*>(event)->timestamp();
            const quint64 last = property("lastRelease").toULongLong();
            if (t - last >= DOUBLE_CLICK_MS) {
                setProperty("lastRelease", t);
                clickTimer.start(SINGLE_CLICK_MS);
            } else {
                // The second release: no single click follows.
                studentFramePress();
                setProperty("lastRelease", quint64(0));
                if (clickTimer.isActive()) {
                    clickTimer.stop();
                }
            }
            if (pressTimer.isActive()) {
                pressTimer.stop();
            }
        }
    }
    // The tile's drag and the main window's outside-press rule see it too.
    return QFrame::eventFilter(watched, event);
}
