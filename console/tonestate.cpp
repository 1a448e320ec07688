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

void TONE_STATE::showSoundLock(bool locked) const
{
    soundsButton->setIcon(QIcon(locked ? LOCKED_ICON : UNLOCKED_ICON));
    soundsButton->setAutoFillBackground(true);
    soundsButton->repaint();
}

void TONE_STATE::storeSoundLock(bool locked) const
{
    showSoundLock(locked);
    mainWindow->tavikState.setFennicLocked(locked);
    mainWindow->tavikStateChanged();
}
