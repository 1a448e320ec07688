#include "console/teacherchangeform.h"

#include "console/elidedbutton.h"
#include "console/mainwindow.h"
#include "console/sortbyobjectname.h"
#include "database/class.h"
#include "database/tavikdatabaseinterface.h"
#include "ui_mainwindow.h"
#include "ui_teacherchangeform.h"

#include <QFrame>
#include <QLayout>
#include <QList>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStyle>
#include <algorithm>

namespace {

// A frame's bottom border follows its "last" property.
void setLast(QFrame* frame, bool last)
{
    frame->setProperty("last", last);
    frame->style()->unpolish(frame);
    frame->style()->polish(frame);
}

} // namespace

TeacherChangeForm::TeacherChangeForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_TeacherChangeForm)
{
    ui->setupUi(this);
}

TeacherChangeForm::~TeacherChangeForm()
{
    delete ui;
}

void TeacherChangeForm::setVisible(bool visible)
{
    mw->ui->teacherChangeButton->setChecked(visible);
    QWidget::setVisible(visible);
}

void TeacherChangeForm::showEvent(QShowEvent* event)
{
    refreshClasses(mw->currentTeacherId());
    QWidget::showEvent(event);
}

void TeacherChangeForm::refreshClasses(int teacherid)
{
    QList<ElidedButton*> buttons =
        findChildren<ElidedButton*>(QRegularExpression(QStringLiteral("classLoginButton_*")));
    std::sort(buttons.begin(), buttons.end(), sortByObjectName);
    QList<QFrame*> frames =
        findChildren<QFrame*>(QRegularExpression(QStringLiteral("classFrame_*")));
    std::sort(frames.begin(), frames.end(), sortByObjectName);

    // A failed query leaves the list empty: only the header shows.
    QList<Class> classes;
    mw->db->forEachClass(teacherid, [&classes](const Class& c) { classes.append(c); });

    auto nextClass = classes.cbegin();
    QFrame* lastShown = nullptr;
    for (int i = 0; i < buttons.size() && i < frames.size(); ++i) {
        ElidedButton* button = buttons.at(i);
        QFrame* frame = frames.at(i);
        frame->hide();
        button->hide();
        if (nextClass != classes.cend()) {
            // As typed, elided where it does not fit.
            button->setName(nextClass->name);
            // One login per click, however often the list was filled. Only
            // the click is ours; the style may watch the button's other signals.
            disconnect(button, &QPushButton::clicked, nullptr, nullptr);
            const int classId = nextClass->id;
            connect(button, &QPushButton::clicked, this,
                    [this, teacherid, classId] { classButtonClicked(teacherid, classId); });
            button->show();
            frame->show();
            lastShown = frame;
            ++nextClass;
        }
        setLast(frame, false);
    }
    if (lastShown != nullptr) {
        setLast(lastShown, true);
    }
    // The fixed-size layout would shrink the drop-down to the shown rows only
    // on later passes of the event loop; inner layouts first, so that it has
    // its height before it is first painted.
    ui->classListFrame->layout()->activate();
    ui->outerFrame->layout()->activate();
    layout()->activate();
}

void TeacherChangeForm::classButtonClicked(int teacherid, int classId)
{
    mw->loginAsTeacher(teacherid, classId, false);
    // A class without students has just made the station-assignment wizard
    // the current dialog: it stays current, as after a login from the login
    // screen, so that mode changes and log-out close it.
    if (mw->currentDialog == this || mw->currentDialog == nullptr) {
        mw->hideDialog(this);
    } else {
        hide();
    }
}
