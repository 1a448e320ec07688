#pragma once

#include <QWidget>
#include <memory>

class QPushButton;
class QShowEvent;
class QSlider;
class TONE_STATE;

QT_BEGIN_NAMESPACE
class Ui_VolumeMenu;
QT_END_NAMESPACE

// The drop-down under the title bar's volume button: headset, room and record
// volume, and the keyboard sounds. Every change the teacher makes goes
// straight into the control record and out to the unit; the routing is not
// computed again.
class VolumeMenu : public QWidget {
    Q_OBJECT

public:
    explicit VolumeMenu(QWidget* parent = nullptr);
    ~VolumeMenu() override;

    // Sets the slider without emitting its change signal (nothing is sent)
    // and shows its mute icon exactly when the slider ends at 0.
    void setVolumeWithBlockedSignal(QSlider* slider, unsigned int value, QPushButton* muteIcon);

    // Keeps the title bar's volume button checked exactly while shown, and
    // opens and leaves the menu on its Volume page with the stored sound
    // selected.
    void setVisible(bool visible) override;

protected:
    // Also the hand-back when a message stacked over the menu hides, by
    // whatever road: the menu is usable again once no message lies over it.
    void showEvent(QShowEvent* event) override;

private slots:
    void on_headsetSlider_valueChanged(int position);
    void on_roomSlider_valueChanged(int value);
    void on_recordSlider_valueChanged(int value);
    void on_volumeButton_clicked();
    void on_soundsButton_clicked();
    void on_listWidget_currentRowChanged(int currentRow);

private:
    // The list shows the stored sound, selected and scrolled into view.
    void selectStoredTone();
    // The state machine of the header buttons, made on first use.
    TONE_STATE& currentState();

public:
    Ui_VolumeMenu* ui = nullptr;
    // The notice about the keyboards comes with the first Sounds click of
    // every run; nothing of it is stored.
    bool firstSoundsClick = true;
    std::shared_ptr<TONE_STATE> state;
};
