/*
 * Moves out of the Volume page: a Sounds click picks the locked or unlocked state from the stored
 * lock, and a Volume click keeps the page.
 */
#include "console/volumeselectedstate.h"

#include "console/mainwindow.h"
#include "console/tonelockedstate.h"
#include "console/toneunlockedstate.h"

std::shared_ptr<TONE_STATE> VOLUME_SELECTED_STATE::soundButtonClicked()
{
    markSoundsSelected();
    if (mainWindow->tavikState.isFennicLocked()) {
        return next<TONE_LOCKED_STATE>();
    }
    return next<TONE_UNLOCKED_STATE>();
}

std::shared_ptr<TONE_STATE> VOLUME_SELECTED_STATE::volumeButtonClicked()
{
    markVolumeSelected();
    // The icon is drawn from the stored lock, not from the state the menu was in before.
    showSoundLock(mainWindow->tavikState.isFennicLocked());
    return next<VOLUME_SELECTED_STATE>();
}
