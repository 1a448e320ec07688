/*
 * Regroups the seats shown in the main window. Each action takes mw->visibleStudentFrames(), sets
 * every frame's group, and calls mixerStateChanged once after all of them. It then puts the
 * applied name in the title-bar label and hides the popup. The preset buttons are found by object
 * name and wired to recall in the constructor. On each showing, every button is given the id and
 * name of the class's preset at the same position. recall later reads that id back from the
 * button's "rowid" property.
 */
#include "screens/grouppresetrecallform.h"

#include "console/elidedbutton.h"
#include "console/mainwindow.h"
#include "console/studentframe.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/groupsbystride.h"
#include "ui_grouppresetrecallform.h"
#include "ui_mainwindow.h"

#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The group of a seat that is in none, and what a seat gets when the recalled preset does not list
// it.
constexpr int NO_GROUP = -1;

// In creation order, which is their order on screen from the top ("_00",
// "_02", "_01", "_03", "_04", "_05"): the k-th shows the class's k-th preset.
QList<ElidedButton*> presetButtons(const QWidget* form)
{
    return form->findChildren<ElidedButton*>(
        QRegularExpression(QStringLiteral("groupPresetButton_*")));
}

void showAppliedName(const QString& name)
{
    mw->ui->groupPresetNameLabel->setText(name);
}

} // namespace

GroupPresetRecallForm::GroupPresetRecallForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_GroupPresetRecallForm)
{
    ui->setupUi(this);
    const QList<ElidedButton*> buttons = presetButtons(this);
    for (ElidedButton* button : buttons) {
        connect(button, &QPushButton::clicked, this, [this, button] { recall(button); });
    }
}

GroupPresetRecallForm::~GroupPresetRecallForm()
{
    delete ui;
}

void GroupPresetRecallForm::setVisible(bool visible)
{
    if (visible) {
        QList<GroupPreset> presets;
        mw->db->forEachGroupPreset(mw->currentClassId(),
                                   [&presets](const GroupPreset& p) { presets.append(p); });
        const QList<ElidedButton*> buttons = presetButtons(this);
        // Stops at the shorter list: with six buttons and four presets, the last two buttons keep
        // the id and name they held before.
        for (int k = 0; k < buttons.size() && k < presets.size(); ++k) {
            ElidedButton* button = buttons.at(k);
            // This id is what recall reads back when the button is clicked.
            button->setProperty("rowid", presets.at(k).id);
            button->setName(presets.at(k).name);
        }
    }
    QWidget::setVisible(visible);
}

void GroupPresetRecallForm::on_cancelButton_clicked()
{
    mw->hideDialog(this);
}

void GroupPresetRecallForm::setGroupStride(int stride, bool shuffle)
{
    // Groups are gathered in frame order and written back by index, so element i of
    // groupsByStride's result belongs to frames.at(i).
    const QVector<StudentFrame*> frames = mw->visibleStudentFrames();
    QVector<int> groups;
    groups.reserve(frames.size());
    for (const StudentFrame* frame : frames) {
        groups.append(frame->group);
    }
    // With a null engine, groupsByStride gets no shuffle source: Duet and Quartet pass null, and
    // only Random Duet passes the engine.
    groups = groupsByStride(groups, stride, shuffle ? &groupShuffleEngine() : nullptr);
    for (int i = 0; i < frames.size(); ++i) {
        frames.at(i)->setGroup(groups.at(i));
    }
    // Called once after every seat has its group, not once per seat.
    mw->mixerStateChanged();
}

void GroupPresetRecallForm::on_duetButton_clicked()
{
    // The title bar shows the button's own text as the applied name.
    showAppliedName(ui->duetButton->text());
    mw->hideDialog(this);
    setGroupStride(2, false);
    mw->clearAllSelections();
}

void GroupPresetRecallForm::on_randomButton_clicked()
{
    showAppliedName(ui->randomButton->text());
    mw->hideDialog(this);
    setGroupStride(2, true);
    mw->clearAllSelections();
}

void GroupPresetRecallForm::on_quartetButton_clicked()
{
    showAppliedName(ui->quartetButton->text());
    mw->hideDialog(this);
    setGroupStride(4, false);
    mw->clearAllSelections();
}

void GroupPresetRecallForm::setEveryGroup(int group)
{
    const QVector<StudentFrame*> frames = mw->visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        frame->setGroup(group);
    }
    mw->mixerStateChanged();
}

void GroupPresetRecallForm::on_groupAllButton_clicked()
{
    showAppliedName(ui->groupAllButton->text());
    // Group 0 for every seat puts the whole room in one group.
    setEveryGroup(0);
    mw->hideDialog(this);
    mw->clearAllSelections();
}

void GroupPresetRecallForm::on_ungroupAllButton_clicked()
{
    // An empty name clears the title-bar label, since no grouping is applied.
    showAppliedName(QString());
    setEveryGroup(NO_GROUP);
    mw->hideDialog(this);
    mw->clearAllSelections();
}

void GroupPresetRecallForm::recall(const ElidedButton* button)
{
    // Set in setVisible. A button that no preset filled reads 0 from the unset property.
    const int presetId = button->property("rowid").toInt();
    const QVector<StudentFrame*> frames = mw->visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        int group = NO_GROUP;
        bool found = false;
        // Only the first member record found is used. If a preset listed a seat with index 1 and
        // then 3, the seat joins group 1. A seat with no record stays at NO_GROUP.
        mw->db->forEachGroupPresetStudent(frame->studentId, presetId,
                                          [&](const GroupPresetStudent& member) {
                                              if (!found) {
                                                  group = member.index;
                                                  found = true;
                                              }
                                          });
        frame->setGroup(group);
    }
    // One routing update for all seats, after the loop.
    mw->mixerStateChanged();
    // The name itself, as stored.
    showAppliedName(button->name());
    mw->hideDialog(this);
}
