#pragma once

#include <memory>

class MainWindow;
class QPushButton;

// The header buttons of the volume menu as a small state machine: which page
// shows and, on the Sounds page, whether the keyboard sound is locked. Every
// click makes a new state that carries the same three pointers; the menu
// keeps only the newest one. The three states are kept with their base: each
// is a few lines, and they share the header styles and lock icons.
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

    MainWindow* mainWindow = nullptr;
    QPushButton* volumeButton = nullptr;
    QPushButton* soundsButton = nullptr;
};

// The Volume page shows.
class VOLUME_SELECTED_STATE : public TONE_STATE {
public:
    using TONE_STATE::TONE_STATE;

    // To the Sounds page; the lock and its icon stay as they are.
    std::shared_ptr<TONE_STATE> soundButtonClicked() override;
    // Stays on the Volume page; the lock icon shows the stored lock.
    std::shared_ptr<TONE_STATE> volumeButtonClicked() override;
};

// The Sounds page shows and the keyboard sound is locked.
class TONE_LOCKED_STATE : public TONE_STATE {
public:
    using TONE_STATE::TONE_STATE;

    // Unlocks the keyboard sound and sends the record.
    std::shared_ptr<TONE_STATE> soundButtonClicked() override;
    std::shared_ptr<TONE_STATE> volumeButtonClicked() override;
};

// The Sounds page shows and the keyboard sound is unlocked.
class TONE_UNLOCKED_STATE : public TONE_STATE {
public:
    using TONE_STATE::TONE_STATE;

    // Locks the keyboard sound and sends the record.
    std::shared_ptr<TONE_STATE> soundButtonClicked() override;
    std::shared_ptr<TONE_STATE> volumeButtonClicked() override;
};
