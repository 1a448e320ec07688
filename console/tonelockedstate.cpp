/*
 * From the locked Sounds page, a Sounds click unlocks the keyboard sound, and a Volume click turns
 * to the Volume page.
 */
#include "console/tonelockedstate.h"

#include "console/toneunlockedstate.h"
#include "console/volumeselectedstate.h"

std::shared_ptr<TONE_STATE> TONE_LOCKED_STATE::soundButtonClicked()
{
    storeSoundLock(false);
    return next<TONE_UNLOCKED_STATE>();
}

std::shared_ptr<TONE_STATE> TONE_LOCKED_STATE::volumeButtonClicked()
{
    markVolumeSelected();
    return next<VOLUME_SELECTED_STATE>();
}
