// Groups formed by hand on the footer's group-action page, selections, and
// the students' calls.
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"

#include <QPushButton>
#include <algorithm>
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
    clearAllSelections();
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
    // Deselecting a seat restyles it and looks over the whole room for the
    // footer, so only the selected seats are deselected; the footer then
    // shows what deselecting every seat leaves, the play page (whenever a
    // seat is visible at all).
    const QVector<StudentFrame*> frames = visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        if (frame->property("selected").toBool()) {
            frame->setSelected(false);
        }
    }
    if (!frames.isEmpty()) {
        ui->footerStackedWidget->setCurrentWidget(ui->footerPlayPage);
    }
}

void MainWindow::clearAllYellowStatus()
{
    // Restyling a tile's six frames is the dear part, so only calling tiles
    // are cleared (a tile's call is marked on all its frames at once); the
    // Clear Calls button then goes as clearing every tile would leave it.
    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        if (box->ui->studentFrame->property("yellowStatus").toBool()) {
            box->setStatus("yellowStatus", false);
        }
    }
    if (!boxes.isEmpty()) {
        ui->clearCallsButton->hide();
    }
}

void MainWindow::hideOrShowClearCallsButton()
{
    // Every presence and call mark of the unit's datagrams comes here; the
    // seats (and the class they are read for) are looked at only while some
    // visible tile calls, since the button stays hidden otherwise. A tile's
    // call is marked on all its frames at once, so its whole-station frame
    // tells. The button is shown or hidden once, without hiding it first.
    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    const bool someTileCalls = std::any_of(boxes.begin(), boxes.end(), [](const StudentBox* box) {
        return box->ui->studentFrame->property("yellowStatus").toBool();
    });
    bool calling = false;
    if (someTileCalls) {
        const QVector<StudentFrame*> frames = visibleStudentFrames();
        calling = std::any_of(frames.begin(), frames.end(), [](const StudentFrame* frame) {
            return frame->property("yellowStatus").toBool();
        });
    }
    ui->clearCallsButton->setVisible(calling);
}

void MainWindow::on_clearCallsButton_clicked()
{
    clearAllYellowStatus();
    mixerStateChanged();
}
