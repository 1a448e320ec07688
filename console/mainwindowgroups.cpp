// Groups formed by hand on the footer's group-action page, selections, and
// the students' calls.
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "ui_mainwindow.h"

#include <QPushButton>
#include <array>

namespace {

// Group numbers the routing model and the colour table know.
constexpr int GROUP_NUMBERS = 32;

} // namespace

void MainWindow::on_groupActionGroupButton_clicked()
{
    const QVector<StudentFrame*> frames = visibleStudentFrames();
    std::array<bool, GROUP_NUMBERS> used{};
    for (const StudentFrame* frame : frames) {
        if (frame->group >= 0 && frame->group < GROUP_NUMBERS) {
            used[static_cast<std::size_t>(frame->group)] = true;
        }
    }
    int newGroup = -1;
    for (int g = 0; g < GROUP_NUMBERS && newGroup == -1; ++g) {
        if (!used[static_cast<std::size_t>(g)]) {
            newGroup = g;
        }
    }
    // With every number in use the selected seats keep their groups.
    if (newGroup != -1) {
        for (StudentFrame* frame : frames) {
            if (frame->property("selected").toBool()) {
                frame->setGroup(newGroup);
            }
        }
    }
    ungroupSoloGroups();
    on_groupSelectCancelButton_clicked();
    mixerStateChanged();
}

void MainWindow::joinSelectedFramesToGroup(QPushButton* button)
{
    const int g = button->property("group").toInt();
    const QVector<StudentFrame*> frames = visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        if (frame->property("selected").toBool()) {
            frame->setGroup(g);
            frame->setSelected(false);
        }
    }
    ungroupSoloGroups();
    on_groupSelectCancelButton_clicked();
    mixerStateChanged();
}

void MainWindow::on_groupActionUGButton_clicked()
{
    const QVector<StudentFrame*> frames = visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        if (frame->property("selected").toBool()) {
            frame->setGroup(-1);
        }
    }
    ungroupSoloGroups();
    on_groupSelectCancelButton_clicked();
    mixerStateChanged();
}

void MainWindow::on_groupActionCancelButton_clicked()
{
    on_groupSelectCancelButton_clicked();
}

void MainWindow::on_groupSelectCancelButton_clicked()
{
    const QVector<StudentFrame*> frames = visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        frame->setSelected(false);
    }
    ui->footerStackedWidget->setCurrentWidget(ui->footerPlayPage);
}

void MainWindow::ungroupSoloGroups()
{
    const QVector<StudentFrame*> frames = visibleStudentFrames();
    std::array<int, GROUP_NUMBERS> members{};
    std::array<StudentFrame*, GROUP_NUMBERS> member{};
    for (StudentFrame* frame : frames) {
        if (frame->group >= 0 && frame->group < GROUP_NUMBERS) {
            const auto g = static_cast<std::size_t>(frame->group);
            ++members[g];
            member[g] = frame;
        }
    }
    for (std::size_t g = 0; g < members.size(); ++g) {
        if (members[g] == 1) {
            member[g]->setGroup(-1);
        }
    }
}

void MainWindow::clearAllSelections()
{
    const QVector<StudentFrame*> frames = visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        frame->setSelected(false);
    }
}

void MainWindow::clearAllYellowStatus()
{
    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        box->setStatus("yellowStatus", false);
    }
}

void MainWindow::hideOrShowClearCallsButton()
{
    ui->clearCallsButton->hide();
    const QVector<StudentFrame*> frames = visibleStudentFrames();
    for (const StudentFrame* frame : frames) {
        if (frame->property("yellowStatus").toBool()) {
            ui->clearCallsButton->show();
            return;
        }
    }
}

void MainWindow::on_clearCallsButton_clicked()
{
    clearAllYellowStatus();
    mixerStateChanged();
}
