#pragma once

// Test programs that include this header include "ui_mainwindow.h" and
// "ui_studentbox.h" themselves too, so that their own form headers are
// generated.

#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "database/tavikdatabaseinterface.h"
#include "link/mixmaster.h"
#include "mouseevents.h"
#include "room.h"
#include "screens/loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"

#include <QByteArray>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtTest>
#include <memory>
#include <vector>

// Classes with stations, the seats of the room as the tests reach them, and a
// routing model that notes what the console asks of it.

// One call of the routing model, as the console made it.
struct MixerCall {
    LOGIN_STATE login = LOGIN_STATE_LOGGED_IN;
    std::vector<STUDENT_STATE> students;
    AUDIO_MODE mode = AUDIO_MODE_NONE;
    bool studentInstruments = false;
    bool allCall = false;
};

// The program's routing model, noting every call before it computes, so the
// record the window sends stays the real one.
class RecordingMixer : public MIX_MASTER_INTF {
public:
    void mixerStateChanged(LOGIN_STATE login, const std::list<STUDENT_STATE>& students,
                           AUDIO_MODE mode, bool studentInstruments, bool allCall) override
    {
        calls.push_back({login, std::vector<STUDENT_STATE>(students.begin(), students.end()), mode,
                         studentInstruments, allCall});
        model.mixerStateChanged(login, students, mode, studentInstruments, allCall);
    }
    void updateTavikState(tavik_state* record) const override { model.updateTavikState(record); }

    const MixerCall& last() const { return calls.back(); }

    std::vector<MixerCall> calls;
    MIX_MASTER model;
};

// Puts a recording routing model in the window's place; the window owns it.
inline RecordingMixer* recordMixer(MainWindow& window)
{
    auto mixer = std::make_unique<RecordingMixer>();
    RecordingMixer* recording = mixer.get();
    window.mixMaster = std::move(mixer);
    return recording;
}

// A seat of a tile: 0 the whole station, 1 its first half, 2 its second.
inline StudentFrame* seatOf(const StudentBox* box, int seat)
{
    switch (seat) {
    case 1:
        return box->ui->studentBoxFrameSplit_0;
    case 2:
        return box->ui->studentBoxFrameSplit_1;
    default:
        return box->ui->studentFrame;
    }
}

// The seat of the visible tile at `port`, or null.
inline StudentFrame* seatAt(const MainWindow& window, int port, int seat = 0)
{
    const StudentBox* box = room::tileAtPort(window, port);
    return box == nullptr ? nullptr : seatOf(box, seat);
}

// Seat clicks as a teacher makes them, with timestamps the caller gives (in
// milliseconds, 10,000 and more, rising from one gesture to the next). Each
// waits for what its gesture sets off, so nothing of it fires later.
namespace seatclick {

// Bounds for the waits; they only keep a broken run from hanging.
constexpr int LONG_PRESS_WAIT_MS = 5000;
constexpr int SINGLE_CLICK_WAIT_MS = 5000;

// Held past the 300 ms of a long press, then released; the single click
// that the release starts has run when this returns.
inline void longPress(StudentFrame* seat, ulong atMs)
{
    mouse::press(seat, atMs);
    QTRY_VERIFY_WITH_TIMEOUT(!seat->pressTimer.isActive(), LONG_PRESS_WAIT_MS);
    mouse::release(seat, atMs + 400);
    QTRY_VERIFY_WITH_TIMEOUT(!seat->clickTimer.isActive(), SINGLE_CLICK_WAIT_MS);
}

// A short press and release, and the single click 600 ms later.
inline void singleClick(StudentFrame* seat, ulong atMs)
{
    mouse::click(seat, atMs);
    QTRY_VERIFY_WITH_TIMEOUT(!seat->clickTimer.isActive(), SINGLE_CLICK_WAIT_MS);
}

// Two clicks whose releases are 200 ms apart: acted on at the second release.
inline void doubleClick(StudentFrame* seat, ulong atMs)
{
    mouse::click(seat, atMs);
    mouse::click(seat, atMs + 200);
}

} // namespace seatclick

inline STUDENT_STATE studentState(int student, int headphoneState, int split, int group,
                                  int headphoneState0, int headphoneState1)
{
    STUDENT_STATE state{};
    state.student = student;
    state.headphoneState = headphoneState;
    state.split = split;
    state.group = group;
    state.headphoneState0 = headphoneState0;
    state.headphoneState1 = headphoneState1;
    return state;
}

// Logs the built-in teacher into the class through the login screen's
// buttons and switches the room to group mode, where the group presets are
// offered; checks each step.
inline void logInToGroupMode(MainWindow& window, const QString& className, int classId, int seats)
{
    window.loginSplashForm->refreshTeachers();
    QVERIFY(room::logInByName(window, QStringLiteral("Default Teacher"), className));
    QCOMPARE(window.currentClassId(), classId);
    QCOMPARE(window.visibleStudentFrames().size(), seats);
    window.ui->groupModeButton->click();
    QVERIFY(window.ui->groupModeButton->isChecked());
    QVERIFY(window.ui->groupPresetSaveButton->isVisible());
}

// A seat list written out, for comparisons whose failures show both sides.
inline QString describe(const std::vector<STUDENT_STATE>& students)
{
    QStringList entries;
    for (const STUDENT_STATE& s : students) {
        entries.append(QStringLiteral("{%1, %2, %3, %4, %5, %6}")
                           .arg(s.student)
                           .arg(s.headphoneState)
                           .arg(s.split)
                           .arg(s.group)
                           .arg(s.headphoneState0)
                           .arg(s.headphoneState1));
    }
    return entries.join(QLatin1Char(' '));
}

// The bytes of a record that the routing model writes: both routing blocks
// (36-827), the teacher microphone (840) and the two microphone masks
// (848-855).
inline QByteArray routingBytes(const tavik_state& record)
{
    const auto* bytes = reinterpret_cast<const char*>(&record);
    return QByteArray(bytes + 36, 828 - 36) + QByteArray(bytes + 840, 1) +
           QByteArray(bytes + 848, 8);
}

// The routing bytes that a fresh routing model computes for the seats.
inline QByteArray expectedRouting(LOGIN_STATE login, const std::vector<STUDENT_STATE>& students,
                                  AUDIO_MODE mode, bool studentInstruments, bool allCall)
{
    MIX_MASTER model;
    model.mixerStateChanged(login, std::list<STUDENT_STATE>(students.begin(), students.end()), mode,
                            studentInstruments, allCall);
    tavik_state record{};
    model.updateTavikState(&record);
    return routingBytes(record);
}
