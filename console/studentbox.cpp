/*
 * Builds one station tile from its designer form and keeps its parts in step: the three seat
 * frames get their tile and icon pointers, each name edit feeds its elided label, and Return walks
 * the name edits across visible tiles. Status marks go on all six frames, but frames on hidden
 * stack pages are queued in unstyledFrames and restyled by restyleShownPage when the stacked
 * widget switches. While movable, press, move and release on the two main frames drag the tile,
 * sharing the press positions between those events.
 */
#include "console/studentbox.h"

#include "console/elidedlabel.h"
#include "console/focuseventfilter.h"
#include "console/mainwindow.h"
#include "console/studentframe.h"
#include "console/tiledrag.h"
#include "database/tavikdatabaseinterface.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"

#include <QDebug>
#include <QMouseEvent>
#include <QStyle>

namespace {

// Unpolish then polish makes the style sheet re-read dynamic properties such as the status flags;
// setting a property alone does not repaint with new selectors.
void restyle(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

StudentBox::StudentBox(int stationId, QWidget* parent)
    : QWidget(parent), ui(new Ui_StudentBox), stationId(stationId)
{
    ui->setupUi(this);

    ui->deleteButtonSplit->hide();
    ui->portNumber->hide();
    ui->portNumberSplit_0->hide();
    ui->portNumberSplit_1->hide();

    // All of these report gestures to the log, but eventFilter drags only for studentFrame and
    // studentFrameSplit.
    QWidget* const watched[] = {ui->headphoneLabel,        ui->headphoneLabelSplit_0,
                                ui->headphoneLabelSplit_1, ui->studentFrame,
                                ui->studentFrameSplit,     ui->studentBoxFrameSplit_0,
                                ui->studentBoxFrameSplit_1};
    for (QWidget* widget : watched) {
        widget->installEventFilter(this);
    }
    ui->studentNameEdit->installEventFilter(new FocusEventFilter(this));

    // One row per seat frame: its icon, name label and headphone label, whether it is half size,
    // and its seat number.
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
    // postConstruct reads personIcon and headphoneIcon, and setSelected reads nameFrame, so every
    // frame's pointers are set in the loop above before any frame runs it.
    for (const Seat& seat : seats) {
        seat.frame->postConstruct();
    }
    for (const Seat& seat : seats) {
        seat.frame->seat = seat.seat;
    }

    // The labels mirror the edits as the teacher types.
    connect(ui->studentNameEdit, &QLineEdit::textChanged, ui->studentNameLabel,
            &ElidedLabel::setText);
    connect(ui->studentNameEditSplit_0, &QLineEdit::textChanged, ui->studentNameLabelSplit_0,
            &ElidedLabel::setText);
    connect(ui->studentNameEditSplit_1, &QLineEdit::textChanged, ui->studentNameLabelSplit_1,
            &ElidedLabel::setText);
    ui->studentNameEdit->setAttribute(Qt::WA_MacShowFocusRect, false);

    // Flushes the restyles that setStatus deferred for frames on the page now shown.
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this,
            &StudentBox::restyleShownPage);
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
    // The seat frames ignore double clicks while movable, so dragging a tile never changes
    // headphones.
    ui->studentFrame->movable = value;
    ui->studentBoxFrameSplit_0->movable = value;
    ui->studentBoxFrameSplit_1->movable = value;
}

void StudentBox::setStatus(const char* property, bool value)
{
    // Restyling is the dear part of a mark (the unit's datagrams mark every
    // tile), so a frame whose value stays is left alone, and the frames of
    // the pages not shown (four of the six) are restyled only when their page
    // is shown: until then they cannot be seen.
    QFrame* const frames[] = {
        ui->studentFrame,         ui->studentBoxFrameSplit_0,      ui->studentBoxFrameSplit_1,
        ui->studentBoxFrameSetup, ui->studentBoxFrameSetupSplit_0, ui->studentBoxFrameSetupSplit_1};
    const QWidget* const shown = ui->stackedWidget->currentWidget();
    for (QFrame* frame : frames) {
        const QVariant old = frame->property(property);
        frame->setProperty(property, value);
        // On the first call the property is unset (an invalid QVariant, not Bool), so the frame is
        // always restyled or queued then. A repeated setStatus("greenStatus", true) touches no
        // frame.
        if (old.userType() == QMetaType::Bool && old.toBool() == value) {
            continue;
        }
        if (shown->isAncestorOf(frame)) {
            restyle(frame);
        } else if (!unstyledFrames.contains(frame)) {
            unstyledFrames.append(frame);
        }
    }
    if (mw != nullptr) {
        mw->hideOrShowClearCallsButton();
    }
}

void StudentBox::restyleShownPage()
{
    // Runs as the stacked widget switches, before the page is painted.
    const QWidget* const shown = ui->stackedWidget->currentWidget();
    // erase returns the next element, so the loop advances only when nothing was removed; frames
    // on still-hidden pages stay queued.
    for (auto it = unstyledFrames.begin(); it != unstyledFrames.end();) {
        if (shown->isAncestorOf(*it)) {
            restyle(*it);
            it = unstyledFrames.erase(it);
        } else {
            ++it;
        }
    }
}

void StudentBox::save(TavikDatabaseInterface* db)
{
    // Coordinates are relative to the tile's parent page.
    db->updateStation(stationId, x(), y());
}

bool StudentBox::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Gesture || type == QEvent::GestureOverride) {
        qDebug() << "StudentBox: gesture event" << type << "on" << watched->objectName();
    }
    // Events pass through unchanged in every branch, so the seat frame's own click handling still
    // sees them.
    if (!movable || (watched != ui->studentFrame && watched != ui->studentFrameSplit)) {
        return QWidget::eventFilter(watched, event);
    }

    if (type == QEvent::MouseButtonPress) {
        // The pointer's place in the frame and the tile's start are kept for the moves and the
        // release that follow; raise keeps the dragged tile above the others.
        pressPosition = static_cast<QMouseEvent*>(event)->localPos();
        pressTilePosition = pos();
        raise();
    } else if (type == QEvent::MouseMove) {
        // The frame moves with the tile, so its coordinates of the pointer
        // change by what the tile still has to move.
        const QPointF delta = static_cast<QMouseEvent*>(event)->localPos() - pressPosition;
        // When no place is returned the tile stays where it is.
        const std::optional<QPoint> place =
            tiledrag::target(pos(), size(), delta, mw->ui->onlyPage->size());
        if (place) {
            move(*place);
        }
    } else if (type == QEvent::MouseButtonRelease) {
        // Tiles may overlap, but one must not hide another completely.
        const QVector<StudentBox*> boxes = mw->visibleStudentBoxes_();
        for (const StudentBox* other : boxes) {
            // Only an identical rectangle counts as hidden: a tile one pixel off stays, while an
            // exact cover sends this tile back to where the press began.
            if (other != this && other->geometry() == geometry()) {
                move(pressTilePosition);
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StudentBox::mouseMoveEvent(QMouseEvent* event)
{
    Q_UNUSED(event)
}

void StudentBox::setNextStudentNameEditFocus()
{
    QVector<QLineEdit*> edits;
    // A split tile contributes two edits, a whole one one. With a split tile and then a whole tile
    // the list is [Split_0, Split_1, whole], and Return in Split_1 (index 1) focuses the whole
    // tile's edit.
    const QVector<StudentBox*> boxes = mw->visibleStudentBoxes_();
    for (const StudentBox* box : boxes) {
        if (box->split) {
            edits.append(box->ui->studentNameEditSplit_0);
            edits.append(box->ui->studentNameEditSplit_1);
        } else {
            edits.append(box->ui->studentNameEdit);
        }
    }
    const int at = edits.indexOf(qobject_cast<QLineEdit*>(sender()));
    // An unknown or null sender gives -1, and the last edit has no successor; focus does not wrap
    // around.
    if (at >= 0 && at + 1 < edits.size()) {
        edits.at(at + 1)->setFocus();
    }
}

// Connected by name through setupUi's slot auto-connection.
void StudentBox::on_studentNameEdit_returnPressed()
{
    setNextStudentNameEditFocus();
}

void StudentBox::on_studentNameEditSplit_0_returnPressed()
{
    setNextStudentNameEditFocus();
}

void StudentBox::on_studentNameEditSplit_1_returnPressed()
{
    setNextStudentNameEditFocus();
}
