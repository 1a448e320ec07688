#pragma once

#include <QPoint>
#include <QPointF>
#include <QVector>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QFrame;
class Ui_StudentBox;
QT_END_NAMESPACE

class TavikDatabaseInterface;

// The tile of one student station in the room: the station's port and names,
// its three seat frames, and its presence and call marks. While the room
// layout is edited it can be dragged; in station assignment Return moves from
// one name edit to the next.
class StudentBox : public QWidget {
    Q_OBJECT

public:
    StudentBox(int stationId, QWidget* parent);
    ~StudentBox() override;

    // The split play page when true, else the whole-station play page.
    void setSplit(bool s);
    // Sets a boolean status property ("greenStatus" or "yellowStatus") on all
    // six frames of the tile. A frame is restyled only when its value
    // changes, and a frame on a page not shown only when its page is shown.
    void setStatus(const char* property, bool value);
    // Stores the tile's place in the room as its station's position.
    void save(TavikDatabaseInterface* db);
    // Gives the keyboard focus to the name edit after the one that sent the
    // Return, in the order of the visible tiles.
    void setNextStudentNameEditFocus();

    // The drag of the tile; never takes an event.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void setMovable(bool value);

protected:
    // Moves that reach the tile itself stop here instead of going on to the
    // room.
    void mouseMoveEvent(QMouseEvent* event) override;

private slots:
    void on_studentNameEdit_returnPressed();
    void on_studentNameEditSplit_0_returnPressed();
    void on_studentNameEditSplit_1_returnPressed();

private:
    // Restyles the frames of the page just shown whose status changed while
    // it was not shown.
    void restyleShownPage();

    // Frames whose status changed while their page was not shown.
    QVector<QFrame*> unstyledFrames;

public:
    Ui_StudentBox* ui = nullptr;
    int stationId = 0;
    int port = 0;
    bool split = false;
    bool movable = false;
    QPointF pressPosition;
    QPoint pressTilePosition;
};
