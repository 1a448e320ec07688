// Group presets on a full room: 32 split stations, 64 seats. A recall and a
// Duet are timed from the click on the recall form's button until the record
// with the new routing has been sent; a save with the global-preset flag for
// a teacher with 8 such classes from the click on Save until the export copy
// for the Teacher Unit has been written. Goal: under 50 ms each.
//
// Run it with run-bench-grouppresets (beside this file): it builds the main
// window, which binds UDP 8080, so it needs a network namespace.
#include "benchenvironment.h"
#include "console/mainwindow.h"
#include "console/studentframe.h"
#include "database/tavikdatabase.h"
#include "room.h"
#include "screens/grouppresetrecallform.h"
#include "screens/grouppresetsaveform.h"
#include "screens/grouprenameform.h"
#include "screens/loginsplashform.h"
#include "ui_grouppresetrecallform.h"
#include "ui_grouprenameform.h"
#include "ui_mainwindow.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int CLASSES = 8;
constexpr int STATIONS = 32;
constexpr int SEATS = 2 * STATIONS;
constexpr int TEACHER = 2;

MainWindow* window = nullptr;

// A teacher with the global-preset flag and 8 split classes of 32 stations;
// logged into the first. False when the room is not what it should be.
bool makeSchool()
{
    TavikDatabaseInterface& db = *window->db;
    db.addTeacher(QStringLiteral("Ms Achterberg"));
    db.updateTeacherGlobalPreset(TEACHER, true);
    int first = 0;
    for (int c = 0; c < CLASSES; ++c) {
        const int classId = room::addClassWithStations(
            db, TEACHER, QStringLiteral("Class %1").arg(c + 1), 1, room::firstPorts(STATIONS));
        if (first == 0) {
            first = classId;
        }
    }
    // Logged in as a teacher does, by the teacher's and the class's buttons:
    // a login screen hidden by hand would hide the room again when it shows.
    return room::logIn(*window, TEACHER, first) && window->visibleStudentFrames().size() == SEATS;
}

QPushButton* recallButton(const char* name)
{
    return window->groupPresetRecallForm->findChild<QPushButton*>(QLatin1String(name));
}

void BM_RecallPreset(benchmark::State& state)
{
    // Preset 1 holds the room in groups of two, preset 2 in groups of four:
    // every recall changes every seat.
    for (const char* button : {"duetButton", "quartetButton"}) {
        window->ui->groupPresetRecallButton->click();
        recallButton(button)->click();
        window->ui->groupPresetSaveButton->click();
        window->groupPresetSaveForm
            ->findChild<QPushButton*>(button[0] == 'd' ? QStringLiteral("groupSaveButton_00")
                                                       : QStringLiteral("groupSaveButton_01"))
            ->click();
        GroupRenameForm* rename = window->groupPresetSaveForm->groupRenameForm;
        rename->ui->groupNameLineEdit->setText(QStringLiteral("Custom Preset bench"));
        rename->ui->saveButton->click();
    }
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window->ui->groupPresetRecallButton->click();
        QPushButton* button =
            recallButton(k % 2 == 0 ? "groupPresetButton_00" : "groupPresetButton_01");
        ++k;
        state.ResumeTiming();
        button->click();
    }
    state.counters["seats"] = SEATS;
}

void BM_Duet(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        window->ui->groupPresetRecallButton->click();
        recallButton("ungroupAllButton")->click();
        window->ui->groupPresetRecallButton->click();
        QPushButton* button = recallButton("duetButton");
        state.ResumeTiming();
        button->click();
    }
    state.counters["seats"] = SEATS;
}

void BM_GlobalSave(benchmark::State& state)
{
    window->ui->groupPresetRecallButton->click();
    recallButton("duetButton")->click();
    GroupRenameForm* rename = window->groupPresetSaveForm->groupRenameForm;
    for (auto _ : state) {
        state.PauseTiming();
        window->ui->groupPresetSaveButton->click();
        window->groupPresetSaveForm->findChild<QPushButton*>(QStringLiteral("groupSaveButton_02"))
            ->click();
        // A name of the "Custom Preset" kind needs no confirmation, also the
        // next time.
        rename->ui->groupNameLineEdit->setText(QStringLiteral("Custom Preset for all"));
        state.ResumeTiming();
        rename->ui->saveButton->click();
    }
    // Every class's third preset was filled and renamed, and the copy written.
    int filled = 0;
    window->db->forEachClass(TEACHER, [&filled](const Class& c) {
        QList<GroupPreset> presets;
        window->db->forEachGroupPreset(c.id, [&presets](const GroupPreset& p) { presets << p; });
        int rows = 0;
        window->db->forEachStudentInClass(c.id, true, [&](int student) {
            window->db->forEachGroupPresetStudent(student, presets.at(2).id,
                                                  [&rows](const GroupPresetStudent&) { ++rows; });
        });
        if (presets.at(2).name == QLatin1String("Custom Preset for all") && rows == SEATS) {
            ++filled;
        }
    });
    if (filled != CLASSES ||
        !QFileInfo::exists(TavikDatabase::getDBPath(QStringLiteral("ondrel-export.db")))) {
        state.SkipWithError("the save did not reach every class, or no export copy");
    }
    state.counters["classes"] = CLASSES;
    state.counters["seats"] = SEATS;
}

// For comparison: the export alone (the copy written and the write request
// sent), which every save ends with.
void BM_ExportAlone(benchmark::State& state)
{
    for (auto _ : state) {
        window->exportDatabaseToTU();
    }
}

} // namespace

BENCHMARK(BM_RecallPreset)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Duet)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlobalSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchEnvironment environment(argc, argv, QStringLiteral("bench_grouppresets"));

    MainWindow mainWindow;
    window = &mainWindow;
    mainWindow.show();
    // Paired with an address of this namespace's loopback, so that every
    // record and the export really go out; no pairing tick to drop it.
    mainWindow.pairingTimer->stop();
    mainWindow.tavikState.setUnitAddressValue(
        QHostAddress(QStringLiteral("127.0.0.2")).toIPv4Address());
    if (!makeSchool()) {
        std::fprintf(stderr, "bench_grouppresets: the room does not have %d seats\n", SEATS);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
