/*
 * Builds the Teacher Unit's routing state from the teacher's choices. mixerStateChanged clears
 * everything, gives the teacher their own stereo, then passes each valid entry to applyEntry.
 * applyEntry picks mode-specific rules, which set bits in the left and right input sets of each
 * output, the teacher-microphone flag and the two station-microphone masks. Station index k
 * (station number minus one) feeds inputs 2k and 2k+1, the teacher feeds inputs 64 and 65, and
 * output k is that station's headphones. updateTavikState copies the last result out, so it
 * reflects only the most recent mixerStateChanged.
 */
#include "link/mixmaster.h"

#include <QString>
#include <cstring>

Q_LOGGING_CATEGORY(zoRouting, "zelvor.routing")

namespace {

// Output 32 is the teacher's headphones, right after the 32 station outputs 0..31.
constexpr int TEACHER_OUTPUT = 32;
// The teacher's two inputs follow the 64 station inputs 0..63 (two per station).
constexpr int TEACHER_LEFT_INPUT = 64;
constexpr int TEACHER_RIGHT_INPUT = 65;
// Input ranges are checked inclusively against this value, so it is the highest input index
// accepted.
constexpr int LAST_INPUT = TAVIK_INPUTS - 1;
constexpr int STATIONS = 32;

// These codes match the split field of STUDENT_STATE: whole station, seat a, seat b.
constexpr int SPLIT_WHOLE = 0;
constexpr int SPLIT_SEAT_A = 1;
constexpr int SPLIT_SEAT_B = 2;
constexpr int NO_GROUP = -1;

// Sets or clears bit 0..31 of a big-endian word. The same as reading the
// word, changing the bit and storing it back, but it touches only the one byte
// that holds the bit: the model runs on every click, for up to 64 seats that
// each reach every other seat.
inline void setWordBit(be32& word, int bit, bool on)
{
    // Big-endian, so bit 0 lives in the last byte. For example, bit 9 gives bytes[3 - 1] =
    // bytes[2] and mask 1 << 1 = 0x02.
    unsigned char& byte = word.bytes[3 - bit / 8];
    const auto mask = static_cast<unsigned char>(1u << (bit % 8));
    byte = static_cast<unsigned char>(on ? (byte | mask) : (byte & ~mask));
}

// The state that counts for an entry: the whole station's, or its own seat's.
int effectiveState(const STUDENT_STATE& entry)
{
    // Any split value other than 0 or 1 falls through to seat b's state.
    if (entry.split == SPLIT_WHOLE) {
        return entry.headphoneState;
    }
    if (entry.split == SPLIT_SEAT_A) {
        return entry.headphoneState0;
    }
    return entry.headphoneState1;
}

bool isTalking(int state)
{
    return state == HeadphoneTalk;
}

bool teacherListens(int state)
{
    return state == HeadphoneMonitor || state == HeadphoneTalk;
}

bool isKnownMode(int mode)
{
    switch (mode) {
    case AUDIO_MODE_LECTURE:
    case AUDIO_MODE_PRACTICE:
    case AUDIO_MODE_GROUP:
    case AUDIO_MODE_PERFORMANCE:
    case AUDIO_MODE_LOGGED_OUT:
        return true;
    default:
        return false;
    }
}

// Station numbers come from the room's tiles or from the stored stations of a
// class; one outside 1..32 would address the teacher's output or nothing at all.
bool hasValidStation(const STUDENT_STATE& entry)
{
    // Station numbers are 1-based, and every routing helper subtracts one to get the output and
    // input index.
    return entry.student >= 1 && entry.student <= STATIONS;
}

// The mask as the debug line shows it: the stored word read as it lies in
// memory, as 32 binary digits.
QString maskDigits(const be32& mask)
{
    // memcpy takes the four stored bytes in host byte order, so the digits show the memory layout
    // rather than the big-endian value.
    std::uint32_t raw = 0;
    std::memcpy(&raw, mask.bytes, sizeof(raw));
    // Padding to 32 keeps the leading zeros, so every station keeps a fixed column.
    return QString::number(raw, 2).rightJustified(32, QLatin1Char('0'));
}

} // namespace

void MIX_MASTER::mixerStateChanged(LOGIN_STATE login, const std::list<STUDENT_STATE>& students,
                                   AUDIO_MODE mode, bool studentInstruments, bool allCall)
{
    // Being logged out overrides whatever mode the teacher chose.
    const int m = login == LOGIN_STATE_LOGGED_OUT ? int(AUDIO_MODE_LOGGED_OUT) : int(mode);
    qCDebug(zoRouting).nospace() << "Adjusted audio mode: " << m;

    // The model is rebuilt from nothing on each call, so clearing must come first. Enabling the
    // teacher's stereo afterwards keeps it from being wiped.
    muteAllChannels();
    enableTeacherStereo();

    for (const STUDENT_STATE& entry : students) {
        qCDebug(zoRouting).nospace()
            << "Student: " << entry.student << ", S: " << entry.split
            << ", H: " << entry.headphoneState << ", 0: " << entry.headphoneState0
            << ", 1: " << entry.headphoneState1 << ", G: " << entry.group;
        // The mode is checked per entry, so an unknown mode gives one warning per seat and leaves
        // only the teacher's own stereo routed.
        if (!isKnownMode(m)) {
            qCWarning(zoRouting).nospace() << "unexpected audio mode encountered: " << m;
            continue;
        }
        // A skipped entry is still seen by other entries' listener and group loops, which recheck
        // the station number themselves.
        if (!hasValidStation(entry)) {
            qCWarning(zoRouting).nospace()
                << "station number out of range, seat not routed: " << entry.student;
            continue;
        }
        // The whole list is passed along so that talk and group rules can route to other seats.
        applyEntry(m, entry, students, studentInstruments, allCall);
    }

    // Both masks are logged once, after all entries have been applied.
    qCDebug(zoRouting).nospace().noquote()
        << "       : " << maskDigits(micOneMask) << ",  " << maskDigits(micTwoMask);
}

void MIX_MASTER::applyEntry(int mode, const STUDENT_STATE& entry,
                            const std::list<STUDENT_STATE>& students, bool studentInstruments,
                            bool allCall)
{
    const int state = effectiveState(entry);

    // All Call: every seat hears the teacher and nothing else; the station
    // microphones stay off.
    if (allCall && (mode == AUDIO_MODE_PRACTICE || mode == AUDIO_MODE_GROUP ||
                    mode == AUDIO_MODE_PERFORMANCE)) {
        // All Call is ignored in lecture mode, where the lecture rules already route the teacher
        // to every non-omitted seat.
        enableTeacherMic();
        setStudentHearsTeacher(entry);
        return;
    }

    switch (mode) {
    case AUDIO_MODE_LECTURE:
        enableTeacherMic();
        setMicFollowsTalk(entry);
        // In lecture mode, a seat hears its own instrument only when omitted, talking or when
        // student instruments are on.
        if (state == HeadphoneOmit || isTalking(state) || studentInstruments) {
            setStudentHearsItself(entry);
        }
        if (state != HeadphoneOmit) {
            setStudentHearsTeacher(entry);
        }
        if (teacherListens(state)) {
            setTeacherHearsStudent(entry);
        }
        if (isTalking(state)) {
            // The whole class, bar the omitted seats, hears the talker.
            for (const STUDENT_STATE& listener : students) {
                // The talker is in the list too, so it also gets its own inputs this way, unless
                // its own state is omit.
                if (hasValidStation(listener) && effectiveState(listener) != HeadphoneOmit) {
                    setListenerHearsTalker(listener, entry);
                }
            }
        }
        break;

    case AUDIO_MODE_PRACTICE:
    case AUDIO_MODE_GROUP:
        // In practice and group mode, the teacher microphone only goes on if some seat is talking.
        if (isTalking(state)) {
            enableTeacherMic();
        }
        setMicFollowsTalk(entry);
        setStudentHearsItself(entry);
        if (isTalking(state)) {
            setStudentHearsTeacher(entry);
        }
        if (teacherListens(state)) {
            setTeacherHearsStudent(entry);
        }
        // This runs after setMicFollowsTalk, so it overrides a seat bit that rule may just have
        // cleared.
        if (mode == AUDIO_MODE_GROUP && entry.group != NO_GROUP) {
            // Group members talk to each other, so both microphones of the
            // station stay on whatever the headphone state says.
            enableBothStudentMics(entry.student - 1);
            for (const STUDENT_STATE& member : students) {
                if (member.group == entry.group && hasValidStation(member)) {
                    // The entry is the listener here. Since it is a member of its own group, it
                    // also gets its own inputs again.
                    setListenerHearsGroupMember(entry, member);
                }
            }
        }
        break;

    case AUDIO_MODE_PERFORMANCE:
        enableTeacherMic();
        setMicFollowsTalk(entry);
        setStudentHearsItself(entry);
        if (teacherListens(state)) {
            setStudentHearsTeacher(entry);
            setTeacherHearsStudent(entry);
        }
        break;

    case AUDIO_MODE_LOGGED_OUT:
        // Nobody is logged in: every station hears its own instrument only.
        setStudentHearsItself(entry);
        break;

    default:
        break;
    }
}

void MIX_MASTER::updateTavikState(tavik_state* record) const
{
    // A null record is ignored and nothing is written.
    if (record == nullptr) {
        return;
    }
    record->teacherMic = teacherMic ? 1 : 0;
    std::memcpy(record->leftMix, leftMix, sizeof(leftMix));
    std::memcpy(record->rightMix, rightMix, sizeof(rightMix));
    record->micOneMask = micOneMask;
    record->micTwoMask = micTwoMask;
}

void MIX_MASTER::setLeftMix(int out, int in, bool on)
{
    // Out-of-range indices are dropped silently. Otherwise in / 32 selects the word and in % 32
    // the bit: input 65 becomes word 2, bit 1.
    if (out < 0 || out >= TAVIK_OUTPUTS || in < 0 || in > LAST_INPUT) {
        return;
    }
    setWordBit(leftMix[out][in / 32], in % 32, on);
}

void MIX_MASTER::setRightMix(int out, int in, bool on)
{
    if (out < 0 || out >= TAVIK_OUTPUTS || in < 0 || in > LAST_INPUT) {
        return;
    }
    setWordBit(rightMix[out][in / 32], in % 32, on);
}

void MIX_MASTER::muteAllChannels()
{
    teacherMic = false;
    std::memset(static_cast<void*>(leftMix), 0, sizeof(leftMix));
    std::memset(static_cast<void*>(rightMix), 0, sizeof(rightMix));
    micOneMask.set(0);
    micTwoMask.set(0);
}

void MIX_MASTER::enableTeacherMic()
{
    teacherMic = true;
}

void MIX_MASTER::enableTeacherStereo()
{
    // The teacher's output gets input 64 on the left and 65 on the right.
    setLeftMix(TEACHER_OUTPUT, TEACHER_LEFT_INPUT, true);
    setRightMix(TEACHER_OUTPUT, TEACHER_RIGHT_INPUT, true);
}

void MIX_MASTER::setSIMicOneEnabled(int k, bool on)
{
    qCDebug(zoRouting).nospace() << "enable mic 0: " << on << ", student: " << k;
    // k is a station index; callers pass the station number minus one.
    if (k < 0 || k >= STATIONS) {
        return;
    }
    setWordBit(micOneMask, k, on);
}

void MIX_MASTER::setSIMicTwoEnabled(int k, bool on)
{
    qCDebug(zoRouting).nospace() << "enable mic 1: " << on << ", student: " << k;
    if (k < 0 || k >= STATIONS) {
        return;
    }
    setWordBit(micTwoMask, k, on);
}

void MIX_MASTER::disableStudentMic(int k)
{
    setSIMicOneEnabled(k, false);
    setSIMicTwoEnabled(k, false);
}

void MIX_MASTER::enableBothStudentMics(int k)
{
    setSIMicOneEnabled(k, true);
    setSIMicTwoEnabled(k, true);
}

void MIX_MASTER::setStudentHearsTeacher(const STUDENT_STATE& entry)
{
    // The caller has already checked the station number, so out is 0..31.
    const int out = entry.student - 1;
    switch (entry.split) {
    case SPLIT_WHOLE:
        setLeftMix(out, TEACHER_LEFT_INPUT, true);
        setRightMix(out, TEACHER_RIGHT_INPUT, true);
        break;
    case SPLIT_SEAT_A:
        // A seat shares the station's headphones with the other seat, so both teacher channels go
        // on its one side.
        setLeftMix(out, TEACHER_LEFT_INPUT, true);
        setLeftMix(out, TEACHER_RIGHT_INPUT, true);
        break;
    case SPLIT_SEAT_B:
        setRightMix(out, TEACHER_LEFT_INPUT, true);
        setRightMix(out, TEACHER_RIGHT_INPUT, true);
        break;
    default:
        break;
    }
}

void MIX_MASTER::setStudentHearsItself(const STUDENT_STATE& entry)
{
    const int k = entry.student - 1;
    switch (entry.split) {
    case SPLIT_WHOLE:
        // Station 3 gives k = 2, so inputs 4 and 5 go to the left and right of output 2.
        setLeftMix(k, 2 * k, true);
        setRightMix(k, 2 * k + 1, true);
        break;
    case SPLIT_SEAT_A:
        setLeftMix(k, 2 * k, true);
        break;
    case SPLIT_SEAT_B:
        setRightMix(k, 2 * k + 1, true);
        break;
    default:
        break;
    }
}

void MIX_MASTER::setTeacherHearsStudent(const STUDENT_STATE& entry)
{
    const int k = entry.student - 1;
    switch (entry.split) {
    case SPLIT_WHOLE:
        setLeftMix(TEACHER_OUTPUT, 2 * k, true);
        setRightMix(TEACHER_OUTPUT, 2 * k + 1, true);
        break;
    case SPLIT_SEAT_A:
        setLeftMix(TEACHER_OUTPUT, 2 * k, true);
        // The teacher hears a single seat's input in both ears; seat a is input 2k and seat b is
        // input 2k+1.
        setRightMix(TEACHER_OUTPUT, 2 * k, true);
        break;
    case SPLIT_SEAT_B:
        setLeftMix(TEACHER_OUTPUT, 2 * k + 1, true);
        setRightMix(TEACHER_OUTPUT, 2 * k + 1, true);
        break;
    default:
        break;
    }
}

void MIX_MASTER::setMicFollowsTalk(const STUDENT_STATE& entry)
{
    const int k = entry.student - 1;
    const bool talking = isTalking(effectiveState(entry));
    switch (entry.split) {
    case SPLIT_WHOLE:
        // Only ever switches a whole station's microphones on; an earlier
        // entry's bits stay.
        if (talking) {
            enableBothStudentMics(k);
        }
        break;
    case SPLIT_SEAT_A:
        // Seats can switch their microphone off as well as on, because each seat owns exactly one
        // bit.
        setSIMicOneEnabled(k, talking);
        break;
    case SPLIT_SEAT_B:
        setSIMicTwoEnabled(k, talking);
        break;
    default:
        break;
    }
}

void MIX_MASTER::setListenerHearsTalker(const STUDENT_STATE& listener, const STUDENT_STATE& talker)
{
    const int out = listener.student - 1;
    const int k = talker.student - 1;
    // A whole-station talker reaches the listener's left and right channels whatever the
    // listener's split.
    if (talker.split == SPLIT_WHOLE) {
        setLeftMix(out, 2 * k, true);
        setRightMix(out, 2 * k + 1, true);
        return;
    }
    if (talker.split != SPLIT_SEAT_A && talker.split != SPLIT_SEAT_B) {
        return;
    }
    // For example, station 5 seat b gives k = 4 and input 9. If the listener is station 2 seat b,
    // input 9 goes into the right set of output 1. Whole and seat-a listeners get it on the left.
    const int input = talker.split == SPLIT_SEAT_A ? 2 * k : 2 * k + 1;
    if (listener.split == SPLIT_WHOLE || listener.split == SPLIT_SEAT_A) {
        setLeftMix(out, input, true);
    } else if (listener.split == SPLIT_SEAT_B) {
        setRightMix(out, input, true);
    }
}

void MIX_MASTER::setListenerHearsGroupMember(const STUDENT_STATE& listener,
                                             const STUDENT_STATE& member)
{
    const int out = listener.student - 1;
    const int j = member.student - 1;
    if (listener.split == SPLIT_WHOLE) {
        setLeftMix(out, 2 * j, true);
        setRightMix(out, 2 * j + 1, true);
        return;
    }
    if (listener.split != SPLIT_SEAT_A && listener.split != SPLIT_SEAT_B) {
        return;
    }
    // A seat hears the others on its own channel of the shared headphones.
    const bool left = listener.split == SPLIT_SEAT_A;
    // Captures the listener's channel so that each member's input lands on the side of the shared
    // headphones that belongs to this seat.
    auto add = [this, out, left](int input) {
        if (left) {
            setLeftMix(out, input, true);
        } else {
            setRightMix(out, input, true);
        }
    };
    if (member.split == SPLIT_SEAT_A) {
        add(2 * j);
    } else if (member.split == SPLIT_SEAT_B) {
        add(2 * j + 1);
    } else if (member.split == SPLIT_WHOLE) {
        // Classes are either split or not, so this does not arise; a whole
        // station's two inputs would both belong on the seat's channel.
        add(2 * j);
        // Both inputs land on the same single channel.
        add(2 * j + 1);
    }
}
