/*
 * Turns the flags into the single reason an image must wait, and gives each reason its log text.
 * hold() checks the flags in a fixed order and reports only the first that blocks: demo mode
 * outranks everything, and an unchecked unit copy is named only when nothing else holds.
 */
#include "link/databasesendrule.h"

bool DatabaseSendRule::settling(qint64 nowMs, qint64 firmwareEndedMs)
{
    // A zero end time counts as no transfer ended. For example, a transfer that ended at 10000
    // with now at 12500 gives 2500 < 3000, so it is still settling; at 13000 it no longer is.
    return firmwareEndedMs != 0 && nowMs - firmwareEndedMs < FIRMWARE_SETTLE_MS;
}

DatabaseSendRule::Hold DatabaseSendRule::hold() const
{
    if (demoMode) {
        return Hold::DemoMode;
    }
    if (!unitPaired) {
        return Hold::NoUnit;
    }
    if (!unitServesThisComputer) {
        return Hold::UnitServesAnother;
    }
    if (firmwareRunning) {
        return Hold::FirmwareRunning;
    }
    if (firmwareSettling) {
        return Hold::FirmwareSettling;
    }
    if (importRunning) {
        return Hold::ImportRunning;
    }
    if (!unitCopySettled) {
        return Hold::CopyNotLookedAt;
    }
    return Hold::None;
}

const char* DatabaseSendRule::holdText(Hold hold)
{
    switch (hold) {
    case Hold::None:
        return "nothing in the way";
    case Hold::DemoMode:
        return "demo mode";
    case Hold::NoUnit:
        return "no Teacher Unit is paired";
    case Hold::UnitServesAnother:
        return "the Teacher Unit serves another controller";
    case Hold::CopyNotLookedAt:
        return "the unit's copy has not been looked at since the pairing";
    case Hold::ImportRunning:
        return "the unit's copy is being read";
    case Hold::FirmwareRunning:
        return "a firmware update is running";
    case Hold::FirmwareSettling:
        return "the unit may still be storing its firmware";
    }
    // Reached only for a value outside the enum.
    return "";
}
