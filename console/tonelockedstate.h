#pragma once

#include "console/tonestate.h"

// The Sounds page of the volume menu shows and the keyboard sound is locked.
class TONE_LOCKED_STATE : public TONE_STATE {
public:
    using TONE_STATE::TONE_STATE;

    // Unlocks the keyboard sound and sends the record.
    std::shared_ptr<TONE_STATE> soundButtonClicked() override;
    std::shared_ptr<TONE_STATE> volumeButtonClicked() override;
};
