#pragma once

#include <QWidget>

class QShowEvent;

QT_BEGIN_NAMESPACE
class Ui_RoomLayoutWizardForm;
QT_END_NAMESPACE

// The first-run wizard that sets up the room of the built-in class: how many
// stations, whole or split, which headsets; then it has the room laid out on a
// grid and hands over to the main window's room-layout mode.
class RoomLayoutWizardForm : public QWidget {
    Q_OBJECT

public:
    explicit RoomLayoutWizardForm(QWidget* parent = nullptr);
    ~RoomLayoutWizardForm() override;

    // The station-setup choices for n stations: n whole or 2n split seats.
    void setStationTextForNumberOfStudents(int n);

    Ui_RoomLayoutWizardForm* ui = nullptr;

signals:
    // 0: the stations the Teacher Unit reports present; n: stations 1 to n.
    void layoutRoomAutomatically(int numStations);

protected:
    // Every showing starts with an empty number of students.
    void showEvent(QShowEvent* event) override;

private slots:
    void on_welcomePageNextButton_clicked();
    void on_studentInterfacesBackButton_clicked();
    void on_studentInterfacesYesButton_clicked();
    void on_studentInterfacesNoButton_clicked();
    void on_studentInterfacesTroubleshootingNextButton_clicked();
    void on_numberOfStudentsLineEdit_returnPressed();
    void on_studentInterfacesTroubleshootingBackButton_clicked();
    void on_stationSetupBackButton_clicked();
    void on_stationSetupsplitNextButton_clicked();
    void on_microphoneSelectionBackButton_clicked();
    void on_microphoneSelectionNextButton_clicked();
    void on_roomLayoutBackButton_clicked();
    void on_roomLayoutModeButton_clicked();
};
