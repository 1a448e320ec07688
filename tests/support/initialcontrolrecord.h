#pragma once

#include "link/tavikstate.h"

#include <QByteArray>
#include <QtTest>

// Checks `record` against the control record that a newly made main window
// holds, and broadcasts until a unit pairs: tag "ZOLM", sequence 1 from the
// first routing send, no take-over request and no unit, headset volume 30
// and the other volumes 0, sent by a control application, the stored
// microphone gain, no station present or calling, and routing for the
// teacher alone (output 32 hears inputs 64 and 65). A failed check fails the
// running test.
inline void verifyInitialControlRecord(const tavik_state& record, int micGainSelection)
{
    QCOMPARE(QByteArray(record.tag, 4), QByteArray("ZOLM"));
    QCOMPARE(record.reserved.get(), 0u);
    QCOMPARE(record.sequence.get(), 1u);
    QCOMPARE(record.takeOver.get(), 0u);
    QCOMPARE(record.unitAddressValue(), 0u);
    QCOMPARE(record.headsetVolume.get(), 30u);
    QCOMPARE(record.roomVolume.get(), 0u);
    QCOMPARE(record.recordVolume.get(), 0u);
    QCOMPARE(record.senderKind.get(), 1u);
    QCOMPARE(int(record.micGainSelection), micGainSelection);
    QCOMPARE(int(record.teacherMic), 0);
    for (int output = 0; output < TAVIK_OUTPUTS; ++output) {
        for (int word = 0; word < TAVIK_WORDS_PER_OUTPUT; ++word) {
            // Inputs 64 and 65 are bits 0 and 1 of an output's third word.
            const bool teacher = output == 32 && word == 2;
            QCOMPARE(record.leftMix[output][word].get(), teacher ? 1u << (64 - 64) : 0u);
            QCOMPARE(record.rightMix[output][word].get(), teacher ? 1u << (65 - 64) : 0u);
        }
    }
    QCOMPARE(record.micOneMask.get(), 0u);
    QCOMPARE(record.micTwoMask.get(), 0u);
    QCOMPARE(record.healthyMask.get(), 0u);
    QCOMPARE(record.callsMask.get(), 0u);
}
