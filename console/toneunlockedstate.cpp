/*
 * From the unlocked Sounds page, a Sounds click locks the keyboard sound and sends the record, and
 * a Volume click turns to the Volume page.
 */
#include "console/toneunlockedstate.h"

#include "console/tonelockedstate.h"
#include "console/volumeselectedstate.h"

std::shared_ptr<TONE_STATE> TONE_UNLOCKED_STATE::soundButtonClicked()
{
    storeSoundLock(true);
    return next<TONE_LOCKED_STATE>();
}

std::shared_ptr<TONE_STATE> TONE_UNLOCKED_STATE::volumeButtonClicked()
{
    markVolumeSelected();
    return next<VOLUME_SELECTED_STATE>();
}
