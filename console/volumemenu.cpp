#include "console/volumemenu.h"

#include "console/mainwindow.h"
#include "ui_mainwindow.h"
#include "ui_volumemenu.h"

#include <QListWidgetItem>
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
    setVolumeWithBlockedSignal(ui->roomSlider, 0, ui->roomMuteIcon);
    setVolumeWithBlockedSignal(ui->recordSlider, 0, ui->recordMuteIcon);
    ui->listWidget->addItems(FENNIC_TONES);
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
    muteIcon->setVisible(slider->value() == 0);
    slider->blockSignals(wasBlocked);
}

void VolumeMenu::setVisible(bool visible)
{
    mw->ui->volumeButton->setChecked(visible);
    QWidget::setVisible(visible);
}
