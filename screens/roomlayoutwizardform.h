#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_RoomLayoutWizardForm;
QT_END_NAMESPACE

// The first-run wizard that sets up the room of the built-in class.
class RoomLayoutWizardForm : public QWidget {
    Q_OBJECT

public:
    explicit RoomLayoutWizardForm(QWidget* parent = nullptr);
    ~RoomLayoutWizardForm() override;

    Ui_RoomLayoutWizardForm* ui = nullptr;

signals:
    // 0: the stations the Teacher Unit reports present; n: stations 1 to n.
    void layoutRoomAutomatically(int numStations);
};
