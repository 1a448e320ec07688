#pragma once

#include <QPoint>
#include <QPointF>
#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_StudentBox;
QT_END_NAMESPACE

// The tile of one student station in the room: the station's port and names,
// its three seat frames, and its presence and call marks.
class StudentBox : public QWidget {
    Q_OBJECT

public:
    StudentBox(int stationId, QWidget* parent);
    ~StudentBox() override;

    // The split play page when true, else the whole-station play page.
    void setSplit(bool s);
    // Sets a boolean status property ("greenStatus" or "yellowStatus") on all
    // six frames of the tile and restyles them.
    void setStatus(const char* property, bool value);

public slots:
    void setMovable(bool value);

public:
    Ui_StudentBox* ui = nullptr;
    int stationId = 0;
    int port = 0;
    bool split = false;
    bool movable = false;
    QPointF pressPosition;
    QPoint pressTilePosition;
};
