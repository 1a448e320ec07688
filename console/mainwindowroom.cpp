// The room's stations: the visible tiles and seats, rebuilding the tiles of
// the current class, placing newly present stations, and log-out.
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/loginsplashform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"

#include <QDebug>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <cstdlib>

namespace {

// Cells in which newly present stations are placed, row by row.
constexpr int CELL_LEFT = 32;
constexpr int CELL_TOP = 16;
constexpr int CELL_STEP_X = 192;
constexpr int CELL_STEP_Y = 80;
constexpr int CELL_WIDTH = 160;
constexpr int CELL_HEIGHT = 64;

// A reused tile that shows another station now seats other students: the
// headphone state, remembered omission and selection of its seats were the
// previous students' and must not follow the tile into this class.
void clearSeats(StudentBox* box)
{
    StudentFrame* const frames[] = {box->ui->studentFrame, box->ui->studentBoxFrameSplit_0,
                                    box->ui->studentBoxFrameSplit_1};
    for (StudentFrame* frame : frames) {
        frame->headphoneIcon->setPixmap(QPixmap());
        frame->headphoneState = HeadphoneNone;
        frame->wasOmitted = false;
        if (frame->property("selected").toBool()) {
            frame->setSelected(false);
        }
    }
}

} // namespace

QVector<StudentBox*> MainWindow::visibleStudentBoxes_() const
{
    QVector<StudentBox*> boxes;
    for (StudentBox* box : studentBoxes) {
        if (box->isVisible()) {
            boxes.append(box);
        }
    }
    return boxes;
}

QVector<StudentFrame*> MainWindow::visibleStudentFrames() const
{
    QVector<StudentFrame*> frames;
    const std::pair<Class, bool> current = db->getClass(classId);
    if (!current.second) {
        return frames;
    }
    const bool split = current.first.split != 0;
    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        if (split) {
            frames.append(box->ui->studentBoxFrameSplit_0);
            frames.append(box->ui->studentBoxFrameSplit_1);
        } else {
            frames.append(box->ui->studentFrame);
        }
    }
    return frames;
}

QVector<int> MainWindow::healthyStudents() const
{
    QVector<int> present;
    const std::uint32_t mask = tavikState.healthyMask.get();
    for (int bit = 0; bit < STATION_MASK_BITS; ++bit) {
        if ((mask & (std::uint32_t(1) << bit)) != 0) {
            present.append(bit);
        }
    }
    return present;
}

void MainWindow::refreshStations()
{
    std::pair<Class, bool> current = db->getClass(classId);
    if (!current.second) {
        qDebug() << "Current class is not valid while refreshing stations";
        current.first = Class();
    }
    const Class& theClass = current.first;

    for (StudentBox* box : studentBoxes) {
        box->hide();
    }

    auto cursor = studentBoxes.begin();
    const bool ok = db->forEachStudentStation(classId, [&](const StudentStation& row) {
        StudentBox* box = nullptr;
        if (cursor != studentBoxes.end()) {
            box = *cursor;
            ++cursor;
            if (box->stationId != row.id) {
                clearSeats(box);
            }
            box->stationId = row.id;
        } else {
            box = new StudentBox(row.id, ui->onlyPage);
            studentBoxes.push_back(box);
            cursor = studentBoxes.end();
        }
        box->setSplit(theClass.split != 0);
        // The unit knows 1 and 0; a restored or imported file may hold any
        // other value for a split class.
        tavikState.classSplit.set(theClass.split != 0 ? 1u : 0u);

        box->ui->studentNameLabel->setText(row.name0);
        box->ui->studentNameEdit->setText(row.name0);
        box->ui->studentNameLabelSplit_0->setText(row.name0);
        box->ui->studentNameEditSplit_0->setText(row.name0);
        box->ui->studentNameLabelSplit_1->setText(row.name1);
        box->ui->studentNameEditSplit_1->setText(row.name1);

        box->port = row.port;
        box->ui->studentFrame->port = row.port;
        box->ui->studentBoxFrameSplit_0->port = row.port;
        box->ui->studentBoxFrameSplit_1->port = row.port;

        box->ui->studentFrame->studentId = row.student0;
        box->ui->studentBoxFrameSplit_0->studentId = row.student0;
        box->ui->studentBoxFrameSplit_1->studentId = row.student1;

        box->ui->studentFrame->setGroup(-1);
        box->ui->studentBoxFrameSplit_0->setGroup(-1);
        box->ui->studentBoxFrameSplit_1->setGroup(-1);

        box->ui->portNumber->setText(QString::number(row.port));
        box->ui->studentNumber->setText(QString::number(row.port));
        box->ui->portNumberSplit_0->setText(QStringLiteral("%1a").arg(row.port));
        box->ui->portNumberSplit_1->setText(QStringLiteral("%1b").arg(row.port));

        box->move(row.x, row.y);
        box->show();
    });

    if (!ok) {
        qDebug() << "Error retrieving station students while refreshing stations";
        // The window is never closed on this road: the record's last chance.
        unsentChanges.storeAgain();
        std::exit(EXIT_FAILURE);
    }
    mixerStateChanged();
    tavikStateChanged();
}

void MainWindow::numberOfHealthyStudentsHasChanged()
{
    const QVector<int> present = healthyStudents();
    QVector<int> shown;
    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    for (const StudentBox* box : boxes) {
        shown.append(box->port - 1);
    }

    bool added = false;
    bool failed = false;
    for (const int m : present) {
        if (failed) {
            break;
        }
        if (shown.contains(m)) {
            continue;
        }
        const int pageWidth = ui->onlyPage->width();
        const int pageHeight = ui->onlyPage->height();
        // The tiles change only when a station is placed, which ends the search.
        const QVector<StudentBox*> visible = visibleStudentBoxes_();
        bool placed = false;
        for (int y = CELL_TOP; !placed && y + CELL_HEIGHT < pageHeight; y += CELL_STEP_Y) {
            for (int x = CELL_LEFT; !placed && x + CELL_WIDTH < pageWidth; x += CELL_STEP_X) {
                const QRect cell(x, y, CELL_WIDTH, CELL_HEIGHT);
                bool free = true;
                for (const StudentBox* box : visible) {
                    if (box->geometry().intersects(cell)) {
                        free = false;
                        break;
                    }
                }
                if (free) {
                    placed = true;
                    if (db->addStudentBox(m + 1, x, y, classId)) {
                        refreshStations();
                        added = true;
                    } else {
                        // Only stored stations become tiles; the rest would
                        // fail alike. They are placed at the next change of
                        // presence or login.
                        qWarning() << "placing present stations: station" << m + 1
                                   << "could not be stored; it and the stations after it are "
                                      "not placed";
                        failed = true;
                    }
                }
            }
        }
    }
    if (added) {
        exportDatabaseToTU();
    }
}

void MainWindow::logoutTeacher()
{
    qDebug() << "logoutTeacher";
    tavikState.fennicTone = 0;
    clearAllYellowStatus();
    ui->groupPresetNameLabel->setText(QString());
    on_practiceModeButton_clicked();
    loginSplashForm->raiseOverRoom();
    mixerStateChanged();
    on_doneButton_clicked();
}

void MainWindow::logoutByLink(LinkLoss why)
{
    const Ui_LoginSplashForm* login = loginSplashForm->ui;
    QWidget* page = why == LinkLoss::TakenOver ||
                            login->stackedWidget->currentWidget() == login->logoutOtherTeacherPage
                        ? login->logoutOtherTeacherPage
                        : login->connectPage;
    // While the room still shows the mode: the tiles it reads are the
    // visible ones.
    keepSetupEditsOnLinkLoss(why);
    // The page before the log-out's show, whose first-run check reads it.
    loginSplashForm->showPageByProgram(page);
    logoutTeacher();
}
