#pragma once

#include "console/tonestate.h"

// The Volume page of the volume menu shows.
class VOLUME_SELECTED_STATE : public TONE_STATE {
public:
    using TONE_STATE::TONE_STATE;

    // To the Sounds page; the lock and its icon stay as they are.
    std::shared_ptr<TONE_STATE> soundButtonClicked() override;
    // Stays on the Volume page; the lock icon shows the stored lock.
    std::shared_ptr<TONE_STATE> volumeButtonClicked() override;
};
