#include "console/studentframe.h"

#include "console/groupcolors.h"
#include "console/mainwindow.h"
#include "console/retinapixmap.h"
#include "ui_mainwindow.h"

#include <QLabel>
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

constexpr int GROUP_ACTION_BUTTONS_MAX = 5;

} // namespace

StudentFrame::StudentFrame(QWidget* parent) : QFrame(parent)
{
    pressTimer.setSingleShot(true);
    clickTimer.setSingleShot(true);
    setProperty("lastRelease", quint64(0));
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
    setProperty("selected", selected);
    restyle(this);
    if (nameFrame != nullptr) {
        nameFrame->setProperty("selected", selected);
        restyle(nameFrame);
    }

    if (mw == nullptr || mw->ui == nullptr) {
        return;
    }
    bool anySelected = false;
    QVector<int> groups;
    const QVector<StudentFrame*> frames = mw->visibleStudentFrames();
    for (const StudentFrame* frame : frames) {
        if (!frame->property("selected").toBool()) {
            continue;
        }
        anySelected = true;
        if (frame->group != -1 && !groups.contains(frame->group)) {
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
            if (g >= 0 && g < GROUP_COUNT) {
                mw->setButtonColor(button, group_colors.at(static_cast<std::size_t>(g)));
            }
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
    } else if (g >= 0 && g < GROUP_COUNT) {
        setStudentColor(group_colors.at(static_cast<std::size_t>(g)));
    }
}
