#include "console/studentbox.h"

#include "console/mainwindow.h"
#include "console/studentframe.h"
#include "ui_studentbox.h"

#include <QStyle>

StudentBox::StudentBox(int stationId, QWidget* parent)
    : QWidget(parent), ui(new Ui_StudentBox), stationId(stationId)
{
    ui->setupUi(this);

    ui->deleteButtonSplit->hide();
    ui->portNumber->hide();
    ui->portNumberSplit_0->hide();
    ui->portNumberSplit_1->hide();

    struct Seat {
        StudentFrame* frame;
        QLabel* icon;
        QWidget* name;
        QLabel* headphones;
        bool half;
        int seat;
    };
    const Seat seats[] = {
        {ui->studentFrame, ui->studentIcon, ui->studentNameLabel, ui->headphoneLabel, false, 0},
        {ui->studentBoxFrameSplit_0, ui->studentIconSplit_0, ui->studentNameLabelSplit_0,
         ui->headphoneLabelSplit_0, true, 1},
        {ui->studentBoxFrameSplit_1, ui->studentIconSplit_1, ui->studentNameLabelSplit_1,
         ui->headphoneLabelSplit_1, true, 2},
    };
    for (const Seat& seat : seats) {
        seat.frame->box = this;
        seat.frame->halfSize = seat.half;
        seat.frame->personIcon = seat.icon;
        seat.frame->nameFrame = seat.name;
        seat.frame->headphoneIcon = seat.headphones;
    }
    for (const Seat& seat : seats) {
        seat.frame->postConstruct();
    }
    for (const Seat& seat : seats) {
        seat.frame->seat = seat.seat;
    }

    connect(ui->studentNameEdit, &QLineEdit::textChanged, ui->studentNameLabel, &QLabel::setText);
    connect(ui->studentNameEditSplit_0, &QLineEdit::textChanged, ui->studentNameLabelSplit_0,
            &QLabel::setText);
    connect(ui->studentNameEditSplit_1, &QLineEdit::textChanged, ui->studentNameLabelSplit_1,
            &QLabel::setText);
    ui->studentNameEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
}

StudentBox::~StudentBox()
{
    delete ui;
}

void StudentBox::setSplit(bool s)
{
    ui->stackedWidget->setCurrentWidget(s ? ui->playPageSplit : ui->playPage);
    split = s;
}

void StudentBox::setMovable(bool value)
{
    movable = value;
    ui->studentFrame->movable = value;
    ui->studentBoxFrameSplit_0->movable = value;
    ui->studentBoxFrameSplit_1->movable = value;
}

void StudentBox::setStatus(const char* property, bool value)
{
    QFrame* const frames[] = {
        ui->studentFrame,         ui->studentBoxFrameSplit_0,      ui->studentBoxFrameSplit_1,
        ui->studentBoxFrameSetup, ui->studentBoxFrameSetupSplit_0, ui->studentBoxFrameSetupSplit_1};
    for (QFrame* frame : frames) {
        frame->setProperty(property, value);
        frame->style()->unpolish(frame);
        frame->style()->polish(frame);
    }
    if (mw != nullptr) {
        mw->hideOrShowClearCallsButton();
    }
}
