#pragma once

#include <list>

struct tavik_state;

// Headphone state of a seat.
enum HeadphoneState : int {
    HeadphoneNone = 0,    // nothing special
    HeadphoneMonitor = 1, // the teacher listens to the seat
    HeadphoneTalk = 2,    // teacher and seat talk
    HeadphoneOmit = 3,    // the seat is left out of the lecture
};

enum AUDIO_MODE : int {
    AUDIO_MODE_NONE = 0,
    AUDIO_MODE_LECTURE = 1,
    AUDIO_MODE_PRACTICE = 2,
    AUDIO_MODE_GROUP = 3,
    AUDIO_MODE_PERFORMANCE = 4,
    AUDIO_MODE_LOGGED_OUT = 7,
};

enum LOGIN_STATE : int {
    LOGIN_STATE_LOGGED_IN = 0,  // the login screen is hidden
    LOGIN_STATE_LOGGED_OUT = 1, // the login screen shows
};

// One seat as the routing model sees it.
struct STUDENT_STATE {
    int student;         // station number 1..32
    int headphoneState;  // state of a whole station
    int split;           // 0 whole station, 1 seat a, 2 seat b
    int group;           // -1 none, 0..31
    int headphoneState0; // state of seat a
    int headphoneState1; // state of seat b
};

// The routing model: turns the teacher's choices into the Teacher Unit's
// routing matrix, teacher-microphone flag and station-microphone masks.
class MIX_MASTER_INTF {
public:
    virtual ~MIX_MASTER_INTF() = default;
    // Recomputes everything from nothing.
    virtual void mixerStateChanged(LOGIN_STATE login, const std::list<STUDENT_STATE>& students,
                                   AUDIO_MODE mode, bool studentInstruments, bool allCall) = 0;
    // Copies the result into the control record (bytes 36-827, 840, 848-855 only).
    virtual void updateTavikState(tavik_state* record) const = 0;
};
