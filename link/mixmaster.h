#pragma once

#include "link/mixmasterintf.h"
#include "link/tavikstate.h"

#include <QLoggingCategory>

// The routing model logs one line per seat on every change; with debug output
// of this category filtered out ("zelvor.routing.debug=false") a line costs a
// single flag test.
Q_DECLARE_LOGGING_CATEGORY(zoRouting)

// The routing model of the Teacher Unit: for each of the 33 headphone outputs
// the inputs mixed into its left and right channel, the teacher-microphone flag
// and the two station-microphone masks. Every call of mixerStateChanged
// rebuilds everything from nothing.
//
// All words are kept big-endian, exactly as the control record holds them, so
// updateTavikState is a plain copy.
class MIX_MASTER : public MIX_MASTER_INTF {
public:
    MIX_MASTER() = default;
    ~MIX_MASTER() override = default;

    void mixerStateChanged(LOGIN_STATE login, const std::list<STUDENT_STATE>& students,
                           AUDIO_MODE mode, bool studentInstruments, bool allCall) override;
    void updateTavikState(tavik_state* record) const override;

    // Sets or clears input `in` (0..65) in the left / right set of output `out`
    // (0..32). Anything out of range is ignored.
    void setLeftMix(int out, int in, bool on);
    void setRightMix(int out, int in, bool on);
    // Teacher microphone off, every input set and both microphone masks empty.
    void muteAllChannels();
    void enableTeacherMic();
    // The teacher hears their own left and right channel.
    void enableTeacherStereo();
    // First / second microphone of station index k (0..31).
    void setSIMicOneEnabled(int k, bool on);
    void setSIMicTwoEnabled(int k, bool on);
    void disableStudentMic(int k);
    void enableBothStudentMics(int k);
    // The entry hears the teacher's left and right channel: a whole station on
    // its two channels, a seat both teacher channels on its own one.
    void setStudentHearsTeacher(const STUDENT_STATE& entry);

private:
    void applyEntry(int mode, const STUDENT_STATE& entry, const std::list<STUDENT_STATE>& students,
                    bool studentInstruments, bool allCall);
    void setStudentHearsItself(const STUDENT_STATE& entry);
    void setTeacherHearsStudent(const STUDENT_STATE& entry);
    void setMicFollowsTalk(const STUDENT_STATE& entry);
    void setListenerHearsTalker(const STUDENT_STATE& listener, const STUDENT_STATE& talker);
    void setListenerHearsGroupMember(const STUDENT_STATE& listener, const STUDENT_STATE& member);

    bool teacherMic = false;
    be32 leftMix[TAVIK_OUTPUTS][TAVIK_WORDS_PER_OUTPUT]{};
    be32 rightMix[TAVIK_OUTPUTS][TAVIK_WORDS_PER_OUTPUT]{};
    be32 micOneMask{};
    be32 micTwoMask{};
};
