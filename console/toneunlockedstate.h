#pragma once

#include "console/tonestate.h"

// The Sounds page of the volume menu shows and the keyboard sound is
// unlocked.
class TONE_UNLOCKED_STATE : public TONE_STATE {
public:
    using TONE_STATE::TONE_STATE;

    // Locks the keyboard sound and sends the record.
    std::shared_ptr<TONE_STATE> soundButtonClicked() override;
    std::shared_ptr<TONE_STATE> volumeButtonClicked() override;
};
