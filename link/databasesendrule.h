#pragma once

#include <QtGlobal>

// Whether a database image may go to the Teacher Unit now. The unit stores
// what it is sent in place of the lab's copy, which every console takes when
// it pairs, so an image goes only when it is this teacher's work and the unit
// is ready for it. Every database export, whoever asks for it, is decided
// here; one that may not go now waits (its changes stay in the record of
// unsent changes) and is sent again once it may.
struct DatabaseSendRule {
    // Why an image may not go now; None: it may.
    enum class Hold {
        None,
        DemoMode,          // what demo mode changes never reaches the unit
        NoUnit,            // no unit is paired
        UnitServesAnother, // the unit names another controller, or none
        CopyNotLookedAt,   // the unit's copy has not been looked at since this pairing
        ImportRunning,     // the unit's copy is being read
        FirmwareRunning,   // the firmware image holds the unit's file service
        FirmwareSettling,  // the unit may still be storing the firmware
    };

    bool demoMode = false;
    bool unitPaired = false;
    // The paired unit's last datagram named this computer as its controller.
    bool unitServesThisComputer = false;
    // The unit's copy has been looked at since this pairing, and was taken
    // here or found to be one this computer made.
    bool unitCopySettled = false;
    bool importRunning = false;
    bool firmwareRunning = false;
    // Less than FIRMWARE_SETTLE_MS since a firmware transfer ended.
    bool firmwareSettling = false;

    // After a firmware transfer ends, complete or not, nothing goes to the
    // unit's file service for this long: a unit that tells the end of an
    // image of whole blocks by the blocks stopping (after a pause of its
    // own) would take a new request for the end of that write and drop it.
    static constexpr int FIRMWARE_SETTLE_MS = 3000;
    static bool settling(qint64 nowMs, qint64 firmwareEndedMs);

    Hold hold() const;
    bool allows() const { return hold() == Hold::None; }
    // For the log.
    static const char* holdText(Hold hold);
};
