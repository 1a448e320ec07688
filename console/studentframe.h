#pragma once

#include "link/mixmasterintf.h"

#include <QFrame>
#include <QPixmap>
#include <QTimer>

class QLabel;
class StudentBox;

// The clickable frame of one seat inside a station tile: the whole-station
// frame or one half of a split station. It carries the seat's student, port,
// group, headphone state and selection, and turns the teacher's long presses,
// single clicks and double clicks on it into changes of them.
class StudentFrame : public QFrame {
public:
    explicit StudentFrame(QWidget* parent = nullptr);
    ~StudentFrame() override;

    // Called by the tile once personIcon, nameFrame and headphoneIcon are set.
    void postConstruct();
    void setSelected(bool selected);
    void setHeadphoneState(HeadphoneState s);
    // In group mode, gives every other visible seat of this seat's group this
    // seat's headphone state and icon.
    void setGroupHeadphoneState();
    void setStudentColor(QColor colour);
    void setGroup(int g);
    // The double click: talk to or listen to the seat, or end it.
    void studentFramePress();

    // Tells presses and clicks apart; never takes an event.
    bool eventFilter(QObject* watched, QEvent* event) override;

    int studentId = 0;
    int port = 0;
    int group = -1;
    StudentBox* box = nullptr;
    QPixmap normalPixmap;
    QPixmap colouredPixmap;
    HeadphoneState headphoneState = HeadphoneNone;
    bool wasOmitted = false;
    int seat = 0;
    QLabel* personIcon = nullptr;
    QWidget* nameFrame = nullptr;
    QLabel* headphoneIcon = nullptr;
    bool halfSize = false;
    bool movable = false;
    QTimer pressTimer;
    QTimer clickTimer;

private:
    void longPress();
    void singleClick();
    // Blank headphone icon and state 0, leaving the omission mark alone.
    void clearHeadphones();
};
