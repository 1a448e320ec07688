#include "console/tonestate.h"

#include "console/mainwindow.h"

#include <QIcon>
#include <QPushButton>
#include <QString>

namespace {

// The header button of the page that shows.
const QString SELECTED_STYLE = QStringLiteral("QPushButton { color: #3da8e5; }");
// Named without ".png": the image loader finds the stored file by its suffix.
const QString LOCKED_ICON = QStringLiteral(":/res/iconfinder_ic_lock_48px_3669338");
const QString UNLOCKED_ICON = QStringLiteral(":/res/iconfinder_ic_lock_open_48px_3669337");

// A changed header button is filled and drawn again at once.
void restyle(QPushButton* button, const QString& styleSheet)
{
    button->setStyleSheet(styleSheet);
    button->setAutoFillBackground(true);
    button->repaint();
}

void setToneLocked(QPushButton* button)
{
    button->setIcon(QIcon(LOCKED_ICON));
    button->setAutoFillBackground(true);
    button->repaint();
}

void setToneUnlocked(QPushButton* button)
{
    button->setIcon(QIcon(UNLOCKED_ICON));
    button->setAutoFillBackground(true);
    button->repaint();
}

} // namespace

void TONE_STATE::markVolumeSelected() const
{
    restyle(volumeButton, SELECTED_STYLE);
    restyle(soundsButton, QString());
}

void TONE_STATE::markSoundsSelected() const
{
    restyle(soundsButton, SELECTED_STYLE);
    restyle(volumeButton, QString());
}

std::shared_ptr<TONE_STATE> VOLUME_SELECTED_STATE::soundButtonClicked()
{
    markSoundsSelected();
    if (mainWindow->tavikState.isFennicLocked()) {
        return next<TONE_LOCKED_STATE>();
    }
    return next<TONE_UNLOCKED_STATE>();
}

std::shared_ptr<TONE_STATE> VOLUME_SELECTED_STATE::volumeButtonClicked()
{
    markVolumeSelected();
    if (mainWindow->tavikState.isFennicLocked()) {
        setToneLocked(soundsButton);
    } else {
        setToneUnlocked(soundsButton);
    }
    return next<VOLUME_SELECTED_STATE>();
}

std::shared_ptr<TONE_STATE> TONE_LOCKED_STATE::soundButtonClicked()
{
    setToneUnlocked(soundsButton);
    mainWindow->tavikState.setFennicLocked(false);
    mainWindow->tavikStateChanged();
    return next<TONE_UNLOCKED_STATE>();
}

std::shared_ptr<TONE_STATE> TONE_LOCKED_STATE::volumeButtonClicked()
{
    markVolumeSelected();
    return next<VOLUME_SELECTED_STATE>();
}

std::shared_ptr<TONE_STATE> TONE_UNLOCKED_STATE::soundButtonClicked()
{
    setToneLocked(soundsButton);
    mainWindow->tavikState.setFennicLocked(true);
    mainWindow->tavikStateChanged();
    return next<TONE_LOCKED_STATE>();
}

std::shared_ptr<TONE_STATE> TONE_UNLOCKED_STATE::volumeButtonClicked()
{
    markVolumeSelected();
    return next<VOLUME_SELECTED_STATE>();
}
