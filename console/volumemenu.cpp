/*
 * Keeps the volume drop-down and the control record in step: slider moves and list picks write
 * into mw->tavikState and call tavikStateChanged(), while each header click replaces the
 * TONE_STATE with the one it returns. setVisible() resets that state and replays a Volume click,
 * so every show and hide lands on the Volume page; values set from the record use
 * setVolumeWithBlockedSignal() so nothing is sent back.
 */
#include "console/volumemenu.h"

#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/tonestate.h"
#include "console/volumeselectedstate.h"
#include "ui_mainwindow.h"
#include "ui_volumemenu.h"

#include <QAbstractItemView>
#include <QListWidgetItem>
#include <QShowEvent>
#include <QStringList>
#include <limits>

namespace {

// Row r of the sounds list; rows 1 to 20 choose keyboard sound r - 1.
const QStringList FENNIC_TONES = {
    QStringLiteral("Fennic Keyboard Only"),
    QStringLiteral("Accoustic Grand Piano"),
    QStringLiteral("Harpsichord"),
    QStringLiteral("Electric Piano 1"),
    QStringLiteral("Electric Piano 2"),
    QStringLiteral("Church Organ"),
    QStringLiteral("Accordion"),
    QStringLiteral("Accoustic Guitar / nylon"),
    QStringLiteral("Accoustic Guitar / steel"),
    QStringLiteral("Acoustic Bass / finger"),
    QStringLiteral("Electric Bass / finger"),
    QStringLiteral("Violin"),
    QStringLiteral("String Ensembles 1"),
    QStringLiteral("Synth Lead / square"),
    QStringLiteral("Synth Lead / saw tooth"),
    QStringLiteral("Synth Pad / new age"),
    QStringLiteral("Chinese zithe"),
    QStringLiteral("Erhu"),
    QStringLiteral("Tinkle Bell"),
    QStringLiteral("Vibraphone"),
    QStringLiteral("Drum / standard set"),
};

} // namespace

VolumeMenu::VolumeMenu(QWidget* parent) : QWidget(parent), ui(new Ui_VolumeMenu)
{
    ui->setupUi(this);
    ui->headsetMuteIcon->hide();
    // Room and record start at 0 with nothing sent, so their mute icons show from the start.
    setVolumeWithBlockedSignal(ui->roomSlider, 0, ui->roomMuteIcon);
    setVolumeWithBlockedSignal(ui->recordSlider, 0, ui->recordMuteIcon);
    ui->listWidget->addItems(FENNIC_TONES);
    // Row 0 is the heading for the keyboards: it can be neither selected nor enabled.
    ui->listWidget->item(0)->setFlags(Qt::NoItemFlags);
    ui->stackedWidget->setCurrentWidget(ui->volumeWidgetPage);
}

VolumeMenu::~VolumeMenu()
{
    delete ui;
}

void VolumeMenu::setVolumeWithBlockedSignal(QSlider* slider, unsigned int value,
                                            QPushButton* muteIcon)
{
    const bool wasBlocked = slider->blockSignals(true);
    // Values beyond an int are beyond every slider's range anyway.
    const int clampedValue = value > unsigned(std::numeric_limits<int>::max())
                                 ? std::numeric_limits<int>::max()
                                 : static_cast<int>(value);
    slider->setValue(clampedValue);
    // Reads the slider back rather than the value, because the slider clamps to its range: 5 on a
    // 10..100 slider ends at 10 and hides the icon.
    muteIcon->setVisible(slider->value() == 0);
    slider->blockSignals(wasBlocked);
}

void VolumeMenu::setVisible(bool visible)
{
    // A fresh Volume-page state on every show and hide; the replayed click below then marks the
    // Volume button and redraws the lock icon.
    state = std::make_shared<VOLUME_SELECTED_STATE>(mw, ui->volumeButton, ui->soundsButton);
    mw->ui->volumeButton->setChecked(visible);
    QWidget::setVisible(visible);
    // Setting the row emits currentRowChanged, which sends nothing because the row equals the
    // stored sound.
    selectStoredTone();
    on_volumeButton_clicked();
}

void VolumeMenu::showEvent(QShowEvent* event)
{
    // The notice's OK enables the menu too, but the notice may also go
    // without OK (replaced by another message, or hidden with the panel it
    // was last shown over); any of those sends this event once it is gone.
    const HelpDialogForm* message = mw->helpDialogForm;
    // Only a visible notice whose stack-parent property is this menu keeps it disabled; a notice
    // over another panel does not.
    const bool messageOverMenu =
        message != nullptr && message->isVisible() &&
        message->property("showDialogStacked_parent").value<QObject*>() == this;
    if (!messageOverMenu) {
        setEnabled(true);
    }
    QWidget::showEvent(event);
}

void VolumeMenu::selectStoredTone()
{
    // Sound n sits on row n + 1, behind the heading row: stored sound 3 is row 4.
    const int row = int(mw->tavikState.getFennicTone()) + 1;
    ui->listWidget->setCurrentRow(row);
    if (QListWidgetItem* item = ui->listWidget->item(row)) {
        item->setSelected(true);
        ui->listWidget->scrollToItem(item, QAbstractItemView::EnsureVisible);
    }
}

TONE_STATE& VolumeMenu::currentState()
{
    // Slots may run before setVisible() has made a state, so the Volume-page state is the starting
    // point.
    if (!state) {
        state = std::make_shared<VOLUME_SELECTED_STATE>(mw, ui->volumeButton, ui->soundsButton);
    }
    return *state;
}

void VolumeMenu::on_headsetSlider_valueChanged(int position)
{
    ui->headsetMuteIcon->setVisible(position == 0);
    mw->tavikState.headsetVolume.set(std::uint32_t(position));
    mw->tavikStateChanged();
}

void VolumeMenu::on_roomSlider_valueChanged(int value)
{
    ui->roomMuteIcon->setVisible(value == 0);
    mw->tavikState.roomVolume.set(std::uint32_t(value));
    mw->tavikStateChanged();
}

void VolumeMenu::on_recordSlider_valueChanged(int value)
{
    ui->recordMuteIcon->setVisible(value == 0);
    mw->tavikState.recordVolume.set(std::uint32_t(value));
    mw->tavikStateChanged();
}

void VolumeMenu::on_volumeButton_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->volumeWidgetPage);
    state = currentState().volumeButtonClicked();
}

void VolumeMenu::on_soundsButton_clicked()
{
    selectStoredTone();
    ui->stackedWidget->setCurrentWidget(ui->soundsWidgetPage);
    state = currentState().soundButtonClicked();
    if (firstSoundsClick) {
        firstSoundsClick = false;
        // Stacked over the menu, which stays disabled until the notice goes.
        mw->showSimpleDialog(QStringLiteral("Fennic Only"),
                             QStringLiteral("Sound selection only affects connected Fennic "
                                            "keyboards."),
                             [this] { setEnabled(true); });
    }
    // Sent on every Sounds click, including one that only turns to the page; a lock change has
    // already sent once through storeSoundLock.
    mw->tavikStateChanged();
}

void VolumeMenu::on_listWidget_currentRowChanged(int currentRow)
{
    // Row 0 names the keyboards and chooses nothing; -1 is no row at all.
    if (currentRow < 1) {
        return;
    }
    // Re-selecting the stored sound, as selectStoredTone() does, sends nothing.
    if (currentRow - 1 == int(mw->tavikState.getFennicTone())) {
        return;
    }
    // Row r stores r - 1 as one byte; the list's 21 rows give 0 to 19.
    mw->tavikState.setFennicTone(static_cast<unsigned char>(currentRow - 1));
    mw->tavikStateChanged();
}
