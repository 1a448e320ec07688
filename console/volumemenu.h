#pragma once

#include <QWidget>

class QPushButton;
class QSlider;

QT_BEGIN_NAMESPACE
class Ui_VolumeMenu;
QT_END_NAMESPACE

// The drop-down under the title bar's volume button: headset, room and record
// volume, and the keyboard sounds.
class VolumeMenu : public QWidget {
    Q_OBJECT

public:
    explicit VolumeMenu(QWidget* parent = nullptr);
    ~VolumeMenu() override;

    // Sets the slider without emitting its change signal (nothing is sent)
    // and shows its mute icon exactly when the slider ends at 0.
    void setVolumeWithBlockedSignal(QSlider* slider, unsigned int value, QPushButton* muteIcon);

    // Keeps the title bar's volume button checked exactly while shown.
    void setVisible(bool visible) override;

    Ui_VolumeMenu* ui = nullptr;
};
