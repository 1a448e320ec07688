#pragma once

#include <memory>

class MainWindow;
class QPushButton;

// The header buttons of the volume menu as a small state machine: which page
// shows and, on the Sounds page, whether the keyboard sound is locked. Every
// click makes a new state that carries the same three pointers; the menu
// keeps only the newest one. The states (VOLUME_SELECTED_STATE,
// TONE_LOCKED_STATE, TONE_UNLOCKED_STATE) share the header styles and the
// lock icons kept here.
class TONE_STATE {
public:
    TONE_STATE(MainWindow* mainWindow, QPushButton* volumeButton, QPushButton* soundsButton)
        : mainWindow(mainWindow), volumeButton(volumeButton), soundsButton(soundsButton)
    {
    }
    virtual ~TONE_STATE() = default;

    TONE_STATE(const TONE_STATE&) = delete;
    TONE_STATE& operator=(const TONE_STATE&) = delete;

    virtual std::shared_ptr<TONE_STATE> soundButtonClicked() = 0;
    virtual std::shared_ptr<TONE_STATE> volumeButtonClicked() = 0;

protected:
    // The next state, holding the same pointers (one allocation).
    template <class Next> std::shared_ptr<TONE_STATE> next() const
    {
        return std::make_shared<Next>(mainWindow, volumeButton, soundsButton);
    }
    // The header button of the page that shows is blue, the other plain.
    void markVolumeSelected() const;
    void markSoundsSelected() const;
    // The Sounds button's icon: a closed or an open lock.
    void showSoundLock(bool locked) const;
    // The keyboard sound locked or unlocked: the icon, the record and its send.
    void storeSoundLock(bool locked) const;

    MainWindow* mainWindow = nullptr;
    QPushButton* volumeButton = nullptr;
    QPushButton* soundsButton = nullptr;
};
