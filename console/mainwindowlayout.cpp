// Room-layout and station-assignment modes of the room view, and the
// automatic first layout of the built-in class.
#include "console/automaticlayout.h"
#include "console/mainwindow.h"
#include "console/onelinename.h"
#include "console/settingsmenu.h"
#include "console/studentbox.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/settingsexpanded.h"
#include "screens/wizardcompleteform.h"
#include "ui_mainwindow.h"
#include "ui_settingsmenu.h"
#include "ui_studentbox.h"

#include <QDebug>
#include <QLatin1String>
#include <QLineEdit>
#include <QTimer>

namespace {

constexpr char LAYOUT_NOT_SAVED_TITLE[] = "Room Layout";
constexpr char LAYOUT_NOT_SAVED_TEXT[] =
    "The room layout could not be saved. The stations stay where you moved them; press Done "
    "to try again.";
constexpr char NAMES_NOT_SAVED_TITLE[] = "Station Assignment";
constexpr char NAMES_NOT_SAVED_TEXT[] =
    "The student names could not be saved. They stay as you typed them; press Done to try "
    "again.";
constexpr char NAMES_NOT_SENT_TEXT[] =
    "The student names could not be sent to the Teacher Unit. They stay as you typed them; "
    "press Done to try again.";

// What a name edit holds, for the database. A null string would be stored as
// NULL instead of an empty name; the edits give empty ones, and this keeps it
// so whatever they give.
QString nameToStore(const QLineEdit* edit)
{
    // On one line; a name of blanks only is stored empty, as an empty field.
    const QString text = oneLineName(edit->text());
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace

void MainWindow::enterRoomLayoutMode()
{
    settingsMenu->hide();
    currentDialog = nullptr;
    settingsMenu->ui->roomLayoutButton->setChecked(false);

    ui->titleStackedWidget->setCurrentWidget(ui->titleRoomSetupPage);
    ui->footerStackedWidget->setCurrentWidget(ui->footerRoomLayoutPage);

    // The tiles stay on their play pages; the port numbers take the place of
    // the person pictures, and the tiles can be dragged.
    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        box->ui->portNumber->show();
        box->ui->portNumberSplit_0->show();
        box->ui->portNumberSplit_1->show();
        box->ui->studentIcon->hide();
        box->ui->studentIconSplit_0->hide();
        box->ui->studentIconSplit_1->hide();
        box->setMovable(true);
    }
}

bool MainWindow::saveStations()
{
    // All or nothing: a room stored half moved would put stations on top of
    // each other in every class that copies it.
    db->startTransaction();
    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        box->save(db.get());
    }
    if (db->transactionFailed()) {
        db->rollbackTransaction();
        return false;
    }
    if (!db->commitTransaction()) {
        // Left open, the transaction would swallow every later change.
        db->rollbackTransaction();
        return false;
    }
    return true;
}

void MainWindow::on_roomLayoutDoneButton_clicked()
{
    if (!saveStations()) {
        // The mode stays, with the tiles as dragged, so Done can be tried
        // again; the unit keeps the layout it has.
        showSimpleDialog(QString::fromLatin1(LAYOUT_NOT_SAVED_TITLE),
                         QString::fromLatin1(LAYOUT_NOT_SAVED_TEXT), [] {});
        return;
    }
    on_doneButton_clicked();
    exportDatabaseToTU();

    const bool cameFromWizard = ui->roomLayoutDoneButton->property("cameFromWizard").toBool();
    ui->roomLayoutDoneButton->setProperty("cameFromWizard", false);
    if (cameFromWizard) {
        showDialog(wizardCompleteForm);
    }
}

void MainWindow::layoutRoomAutomatically(int numStations)
{
    refreshStations();

    QVector<int> shownPorts;
    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    for (const StudentBox* box : boxes) {
        shownPorts.append(box->port);
    }
    const QVector<AutomaticPlacement> placements = automaticLayout(
        automaticLayoutIndices(numStations, healthyStudents()), ui->onlyPage->size(), shownPorts);
    // Stored at once; the teacher refines the places in room-layout mode.
    for (const AutomaticPlacement& placement : placements) {
        if (!db->addStudentBox(placement.port, placement.x, placement.y, classId)) {
            // Only stored stations become tiles; the rest would fail alike.
            qWarning() << "layoutRoomAutomatically: station" << placement.port
                       << "could not be stored; it and the stations after it are not placed";
            break;
        }
    }

    refreshStations();
}

void MainWindow::enterStationAssignmentMode()
{
    settingsMenu->hide();
    currentDialog = nullptr;
    settingsMenu->ui->stationAssignmentButton->setChecked(false);
    settingsExpanded->hide();

    ui->titleStackedWidget->setCurrentWidget(ui->titleStationAssignmentPage);
    ui->footerStackedWidget->setCurrentWidget(ui->stationAssignmentPage);

    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    bool first = true;
    for (StudentBox* box : boxes) {
        box->ui->stackedWidget->setCurrentWidget(box->split ? box->ui->setupPageSplit
                                                            : box->ui->setupPage);
        if (first) {
            // The teacher types over the first name at once.
            QLineEdit* edit =
                box->split ? box->ui->studentNameEditSplit_0 : box->ui->studentNameEdit;
            edit->selectAll();
            edit->setFocus();
            first = false;
        }
        box->ui->portNumberSetupSplit_0->setText(box->ui->portNumberSplit_0->text());
        box->ui->portNumberSetupSplit_1->setText(box->ui->portNumberSplit_1->text());
        box->setMovable(false);
    }
}

bool MainWindow::storeStationNames()
{
    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    for (const StudentBox* box : boxes) {
        const bool stored =
            box->split
                ? db->updateSplitStudentNames(box->stationId,
                                              nameToStore(box->ui->studentNameEditSplit_0),
                                              nameToStore(box->ui->studentNameEditSplit_1))
                : db->updateStudentName(box->stationId, nameToStore(box->ui->studentNameEdit));
        if (!stored) {
            qWarning() << "station assignment: the names of station {" << box->stationId
                       << "} were not stored";
            return false;
        }
    }
    return true;
}

void MainWindow::on_stationAssignmentDoneButton_clicked()
{
    if (!storeStationNames()) {
        // The mode stays with the names as typed, so Done can be tried
        // again; the unit keeps the names it has.
        qWarning() << "station assignment: the mode stays with the names as typed, nothing is "
                      "sent";
        showSimpleDialog(QString::fromLatin1(NAMES_NOT_SAVED_TITLE),
                         QString::fromLatin1(NAMES_NOT_SAVED_TEXT), [] {});
        return;
    }
    if (!exportDatabaseToTU()) {
        // Stored here, but not on the unit, from which the next console to
        // pair takes its names: the teacher may try again at once.
        exportTroubleToldByCaller();
        showSimpleDialog(QString::fromLatin1(NAMES_NOT_SAVED_TITLE),
                         QString::fromLatin1(NAMES_NOT_SENT_TEXT), [] {});
        return;
    }
    on_doneButton_clicked();
}

void MainWindow::keepSetupEditsOnLinkLoss(LinkLoss why)
{
    // The footer tells the modes apart: the title bar shows the room-setup
    // page during the first run's wizard too.
    const QWidget* footer = ui->footerStackedWidget->currentWidget();
    const bool room = footer == ui->footerRoomLayoutPage;
    if (!room && footer != ui->stationAssignmentPage) {
        return;
    }
    // Not the teacher's choice, unlike a log-out: leaving the mode would
    // drop every tile moved and name typed.
    const bool stored = room ? saveStations() : storeStationNames();
    const QString className = db->getClass(classId).first.name;
    const bool takenOver = why == LinkLoss::TakenOver;
    const char* const road = takenOver ? "take-over:" : "pairing timeout:";
    const char* const edits = room ? "the room layout" : "the student names";
    keptSetupTitle = QString::fromLatin1(room ? LAYOUT_NOT_SAVED_TITLE : NAMES_NOT_SAVED_TITLE);
    const QString cause = takenOver ? QStringLiteral("Another teacher took over the Teacher Unit")
                                    : QStringLiteral("The link to the Teacher Unit was lost");
    if (stored) {
        qInfo() << road << edits << "kept; the copy for the unit waits for it";
        // As after Done: the copy goes to the unit once one serves this
        // computer again (and the unit's copy has been looked at), or is
        // kept in a file if another console changed that one meanwhile.
        exportDatabaseToTU();
        keptSetupText = (room ? QStringLiteral("%1. The stations of \u201c%2\u201d were kept "
                                               "where you moved them.")
                              : QStringLiteral("%1. The names typed for \u201c%2\u201d were "
                                               "kept."))
                            .arg(cause, className);
        return;
    }
    qWarning() << road << edits << "could not be stored and are lost";
    keptSetupText = (room ? QStringLiteral("%1, and the room of \u201c%2\u201d could not be "
                                           "saved. Please lay it out again.")
                          : QStringLiteral("%1, and the names typed for \u201c%2\u201d could "
                                           "not be saved. Please type them again."))
                        .arg(cause, className);
}

void MainWindow::tellKeptSetupEdits()
{
    if (keptSetupText.isEmpty()) {
        return;
    }
    const QString title = keptSetupTitle;
    const QString text = keptSetupText;
    keptSetupTitle.clear();
    keptSetupText.clear();
    // Once the login's road is done: over whatever it shows (a wizard of a
    // new class), not under it.
    QTimer::singleShot(0, this, [this, title, text] { showSimpleDialog(title, text, [] {}); });
}
