/*
 * Exercises the volume and sounds popup against MenusFixture, which exposes the control record's
 * bytes and a count of the datagrams sent. Each test opens the menu through the title-bar button
 * and acts on the sliders, the Volume and Sounds header buttons or the sound list. It then
 * compares record bytes at fixed offsets and the change in sends(). The first Sounds click of a
 * showing only switches the page. Later clicks toggle the lock bit in the tone byte. The first
 * click of a whole run also raises a notice that disables the menu until the notice goes. Each
 * list row maps to the tone one below its row number, and row 0 is a heading that must never
 * become current.
 */
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "console/volumemenu.h"
#include "menusfixture.h"
#include "screens/settingsexpanded.h"
#include "ui_helpdialogform.h"
#include "ui_mainwindow.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"
#include "ui_volumemenu.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

// The volume and sounds menu: what each slider, header click and sound row
// writes into the control record and how often the record goes out, the
// header's state machine, and the notice about the keyboards.
class TestVolumeMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructedMenu();
    void sliderSends_data();
    void sliderSends();
    void draggingSendsEveryStep();
    void blockedSetSendsNothing_data();
    void blockedSetSendsNothing();
    void titleButtonFollowsTheMenu();

    void soundsClickedThreeTimes();
    void volumeClickAndShowHideSendNothing();
    void soundRows();
    void rowZeroNeverCurrent();
    void reopeningShowsVolumePage();
    void logoutResetsTheSound();

    void noticeOncePerRun();
    void menuEnabledOnceTheNoticeGoes_data();
    void menuEnabledOnceTheNoticeGoes();
    void menuStaysDisabledWhileTheNoticeShows();

private:
    MainWindow* window() const { return fixture.window.get(); }
    VolumeMenu* menu() const { return fixture.window->volumeMenu; }
    Ui_VolumeMenu* form() const { return fixture.window->volumeMenu->ui; }
    void openMenu();
    // The sounds button shows this lock picture.
    bool soundsButtonShows(const QString& icon) const;
    void pressOk();

    MenusFixture fixture;
};

namespace {

// The style sheet the header uses to mark the active page; the other header button's sheet is left
// empty.
const QString BLUE = QStringLiteral("QPushButton { color: #3da8e5; }");
const QString LOCKED_ICON = QStringLiteral(":/res/iconfinder_ic_lock_48px_3669338");
const QString UNLOCKED_ICON = QStringLiteral(":/res/iconfinder_ic_lock_open_48px_3669337");

// Renders an icon to a fixed-size ARGB32 image so that two icons can be compared pixel by pixel,
// since QIcon has no equality of its own.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Offsets of the volume words and the keyboard byte in the record.
constexpr int HEADSET_OFFSET = 20;
constexpr int ROOM_OFFSET = 24;
constexpr int RECORD_OFFSET = 28;
constexpr int TONE_OFFSET = 842;

// Builds the four bytes most significant first, as the record holds its volume words: 100 gives 00
// 00 00 64.
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    bytes[0] = char(value >> 24);
    bytes[1] = char(value >> 16);
    bytes[2] = char(value >> 8);
    bytes[3] = char(value);
    return bytes;
}

} // namespace

void TestVolumeMenu::initTestCase()
{
    MenusFixture::nameApplication();
    // The two lock pictures differ, so the button's picture tells them apart.
    QVERIFY(!iconImage(QIcon(LOCKED_ICON)).isNull());
    QVERIFY(iconImage(QIcon(LOCKED_ICON)) != iconImage(QIcon(UNLOCKED_ICON)));
}

void TestVolumeMenu::init()
{
    QVERIFY(fixture.startWindow());
}

void TestVolumeMenu::cleanup()
{
    fixture.stopWindow();
}

void TestVolumeMenu::openMenu()
{
    window()->ui->volumeButton->click();
    QVERIFY(menu()->isVisible());
    QCOMPARE(window()->currentDialog, static_cast<QWidget*>(menu()));
}

bool TestVolumeMenu::soundsButtonShows(const QString& icon) const
{
    return iconImage(form()->soundsButton->icon()) == iconImage(QIcon(icon));
}

void TestVolumeMenu::pressOk()
{
    window()->helpDialogForm->ui->okButton->click();
}

void TestVolumeMenu::constructedMenu()
{
    // Room and record start at 0 with their mute icons; the headset slider
    // shows its form value while the record holds 30.
    QCOMPARE(form()->headsetSlider->value(), 52);
    QCOMPARE(window()->tavikState.headsetVolume.get(), 30u);
    QVERIFY(form()->headsetMuteIcon->isHidden());
    QCOMPARE(form()->roomSlider->value(), 0);
    QCOMPARE(form()->recordSlider->value(), 0);
    QVERIFY(!form()->roomMuteIcon->isHidden());
    QVERIFY(!form()->recordMuteIcon->isHidden());
    QCOMPARE(form()->stackedWidget->currentWidget(), form()->volumeWidgetPage);
    // The menu is wired to the window's state record and starts out expecting the first Sounds
    // click of the run.
    QVERIFY(menu()->state != nullptr);
    QVERIFY(menu()->firstSoundsClick);

    QListWidget* list = form()->listWidget;
    // The count is 21: the heading at row 0 and twenty sounds at rows 1 to 20, which the later
    // tests map to tones 0 to 19.
    QCOMPARE(list->count(), 21);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Fennic Keyboard Only"));
    // The heading has no flags at all, so the user can neither select it nor make it current.
    // Every other row is checked to be selectable below.
    QCOMPARE(list->item(0)->flags(), Qt::NoItemFlags);
    QCOMPARE(list->item(1)->text(), QStringLiteral("Accoustic Grand Piano"));
    QCOMPARE(list->item(5)->text(), QStringLiteral("Church Organ"));
    QCOMPARE(list->item(16)->text(), QStringLiteral("Chinese zithe"));
    QCOMPARE(list->item(20)->text(), QStringLiteral("Drum / standard set"));
    for (int row = 1; row < list->count(); ++row) {
        QVERIFY(list->item(row)->flags() & Qt::ItemIsSelectable);
    }
}

void TestVolumeMenu::sliderSends_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("muted");

    // Each row first places the slider at from without sending, then moves it to to; a target of 0
    // must show the mute icon.
    QTest::newRow("headset up") << "headsetSlider" << 52 << 100 << HEADSET_OFFSET << false;
    QTest::newRow("headset to 0") << "headsetSlider" << 52 << 0 << HEADSET_OFFSET << true;
    QTest::newRow("room off 0") << "roomSlider" << 0 << 9 << ROOM_OFFSET << false;
    QTest::newRow("room to 0") << "roomSlider" << 9 << 0 << ROOM_OFFSET << true;
    QTest::newRow("record top") << "recordSlider" << 0 << 17 << RECORD_OFFSET << false;
    QTest::newRow("record to 0") << "recordSlider" << 5 << 0 << RECORD_OFFSET << true;
}

void TestVolumeMenu::sliderSends()
{
    QFETCH(QString, slider);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, offset);
    QFETCH(bool, muted);

    openMenu();
    auto* bar = menu()->findChild<QSlider*>(slider);
    QVERIFY(bar != nullptr);
    // Each mute icon is named after its slider, so headsetSlider gives headsetMuteIcon.
    const QString muteName =
        QString(slider).replace(QStringLiteral("Slider"), QStringLiteral("MuteIcon"));
    auto* mute = menu()->findChild<QPushButton*>(muteName);
    QVERIFY(mute != nullptr);
    // Sets the starting value silently, so the only datagram counted is the one from setValue.
    menu()->setVolumeWithBlockedSignal(bar, unsigned(from), mute);
    // A snapshot of the span the test treats as routing. It proves that a volume change touches
    // only its own word.
    const QByteArray routing = fixture.recordBytes(36, 2 * 396);
    const quint32 before = fixture.sends();

    bar->setValue(to);

    QCOMPARE(fixture.recordBytes(offset, 4), bigEndian(quint32(to)));
    QCOMPARE(mute->isVisible(), muted);
    // One datagram, and the routing is left as it was.
    QCOMPARE(fixture.sends(), before + 1);
    QCOMPARE(fixture.recordBytes(36, 2 * 396), routing);
}

void TestVolumeMenu::draggingSendsEveryStep()
{
    openMenu();
    QSlider* room = form()->roomSlider;
    const quint32 before = fixture.sends();
    // While the slider is held down, each position change reaches the record at once: two
    // positions give two datagrams, and the release adds none.
    room->setSliderDown(true);
    room->setSliderPosition(3);
    QCOMPARE(window()->tavikState.roomVolume.get(), 3u);
    room->setSliderPosition(7);
    QCOMPARE(window()->tavikState.roomVolume.get(), 7u);
    room->setSliderDown(false);
    QCOMPARE(fixture.sends(), before + 2);

    // Keyboard steps are changes by the teacher too.
    QTest::keyClick(room, Qt::Key_Right);
    // One step right from 7 gives 8, and one more datagram.
    QCOMPARE(window()->tavikState.roomVolume.get(), 8u);
    QCOMPARE(fixture.sends(), before + 3);
}

void TestVolumeMenu::blockedSetSendsNothing_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("shown");

    QTest::newRow("headset 40") << "headsetSlider" << 40u << 40;
    QTest::newRow("headset 0") << "headsetSlider" << 0u << 0;
    QTest::newRow("room 12") << "roomSlider" << 12u << 12;
    // A value above the slider's maximum of 17 shows as 17 on the slider.
    QTest::newRow("room beyond its range") << "roomSlider" << 40u << 17;
    QTest::newRow("record far beyond") << "recordSlider" << 0xffffffffu << 17;
}

void TestVolumeMenu::blockedSetSendsNothing()
{
    QFETCH(QString, slider);
    QFETCH(uint, value);
    QFETCH(int, shown);

    openMenu();
    auto* bar = menu()->findChild<QSlider*>(slider);
    auto* mute = menu()->findChild<QPushButton*>(
        QString(slider).replace(QStringLiteral("Slider"), QStringLiteral("MuteIcon")));
    QVERIFY(bar != nullptr && mute != nullptr);
    // The whole record is captured so that the comparison at the end catches a change to any byte.
    const QByteArray record = fixture.recordBytes(0, TAVIK_STATE_SIZE);
    QSignalSpy changes(bar, &QSlider::valueChanged);

    menu()->setVolumeWithBlockedSignal(bar, value, mute);

    QCOMPARE(bar->value(), shown);
    QCOMPARE(mute->isVisible(), shown == 0);
    // No valueChanged reaches listeners, and the blocking is lifted again afterwards, so later
    // moves by the user still send.
    QCOMPARE(changes.count(), 0);
    QVERIFY(!bar->signalsBlocked());
    // The record, sequence number included, is untouched.
    QCOMPARE(fixture.recordBytes(0, TAVIK_STATE_SIZE), record);
}

void TestVolumeMenu::titleButtonFollowsTheMenu()
{
    openMenu();
    QVERIFY(window()->ui->volumeButton->isChecked());
    // A press on the room closes the light popup and its button follows.
    QTest::mouseClick(window()->ui->onlyPage, Qt::LeftButton, {}, QPoint(500, 400));
    QVERIFY(!menu()->isVisible());
    QVERIFY(!window()->ui->volumeButton->isChecked());
    QVERIFY(window()->currentDialog == nullptr);

    // Clicking the checked title-bar button again is the other way to close the menu.
    openMenu();
    window()->ui->volumeButton->click();
    QVERIFY(!menu()->isVisible());
    QVERIFY(!window()->ui->volumeButton->isChecked());
}

void TestVolumeMenu::soundsClickedThreeTimes()
{
    openMenu();
    QVERIFY(!window()->tavikState.isFennicLocked());
    QPushButton* sounds = form()->soundsButton;
    const quint32 start = fixture.sends();

    // To the Sounds page: one datagram, the lock untouched.
    sounds->click();
    QCOMPARE(fixture.sends(), start + 1);
    QVERIFY(!window()->tavikState.isFennicLocked());
    QCOMPARE(form()->stackedWidget->currentWidget(), form()->soundsWidgetPage);
    QCOMPARE(sounds->styleSheet(), BLUE);
    QCOMPARE(form()->volumeButton->styleSheet(), QString());
    QVERIFY(sounds->autoFillBackground());
    QVERIFY(soundsButtonShows(UNLOCKED_ICON));
    // The first Sounds click of the run raises the notice, which disables the menu. It must be
    // dismissed first, because click() on a disabled button does nothing.
    pressOk();

    // Locked: two datagrams and the closed lock.
    sounds->click();
    QCOMPARE(fixture.sends(), start + 3);
    QVERIFY(window()->tavikState.isFennicLocked());
    QVERIFY(soundsButtonShows(LOCKED_ICON));
    // The byte is 0x80 alone: the lock bit set over tone 0.
    QCOMPARE(fixture.recordBytes(TONE_OFFSET, 1), QByteArray(1, char(0x80)));

    // Unlocked again: two more.
    sounds->click();
    QCOMPARE(fixture.sends(), start + 5);
    QVERIFY(!window()->tavikState.isFennicLocked());
    QVERIFY(soundsButtonShows(UNLOCKED_ICON));
    QCOMPARE(fixture.recordBytes(TONE_OFFSET, 1), QByteArray(1, '\0'));
    QCOMPARE(form()->stackedWidget->currentWidget(), form()->soundsWidgetPage);
}

void TestVolumeMenu::volumeClickAndShowHideSendNothing()
{
    const quint32 start = fixture.sends();
    openMenu();
    // Volume is already the page shown, so this click changes only the header styling and sends
    // nothing.
    form()->volumeButton->click();
    QCOMPARE(form()->stackedWidget->currentWidget(), form()->volumeWidgetPage);
    QCOMPARE(form()->volumeButton->styleSheet(), BLUE);
    QCOMPARE(form()->soundsButton->styleSheet(), QString());
    // Closing through the title-bar button, and closing with hide, send nothing either.
    window()->ui->volumeButton->click();
    openMenu();
    menu()->hide();
    QCOMPARE(fixture.sends(), start);

    // From the Sounds page back to Volume: the icon shows the stored lock.
    openMenu();
    form()->soundsButton->click();
    pressOk();
    form()->soundsButton->click(); // locks
    const quint32 locked = fixture.sends();
    // Returning to the Volume page keeps the stored lock and sends nothing.
    form()->volumeButton->click();
    QCOMPARE(fixture.sends(), locked);
    QCOMPARE(form()->stackedWidget->currentWidget(), form()->volumeWidgetPage);
    QVERIFY(soundsButtonShows(LOCKED_ICON));
}

void TestVolumeMenu::soundRows()
{
    openMenu();
    form()->soundsButton->click();
    pressOk();
    form()->soundsButton->click(); // locked
    QVERIFY(window()->tavikState.isFennicLocked());
    QListWidget* list = form()->listWidget;
    // With tone 0 stored, row 1 is the current row.
    QCOMPARE(list->currentRow(), 1);

    // Row 5 is tone 4; the lock stays.
    quint32 before = fixture.sends();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(5)).center());
    QCOMPARE(list->currentRow(), 5);
    QCOMPARE(int(window()->tavikState.getFennicTone()), 4);
    QVERIFY(window()->tavikState.isFennicLocked());
    // 0x84 is the lock bit 0x80 combined with tone 4.
    QCOMPARE(fixture.recordBytes(TONE_OFFSET, 1), QByteArray(1, char(0x84)));
    QCOMPARE(fixture.sends(), before + 1);

    // The current row again sends nothing.
    before = fixture.sends();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(5)).center());
    QCOMPARE(fixture.sends(), before);

    // The last row by key.
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->currentRow(), 20);
    QCOMPARE(int(window()->tavikState.getFennicTone()), 19);
    // The count runs from before the repeated click, which sent nothing, so this one datagram
    // comes from the End key's row change.
    QCOMPARE(fixture.sends(), before + 1);

    // Sounds again selects the stored row and flips only the lock.
    form()->volumeButton->click();
    // Setting the row from code stores tone 1 even while the Volume page shows. The count is taken
    // after it, so only the Sounds click is counted.
    list->setCurrentRow(2); // tone 1
    before = fixture.sends();
    form()->soundsButton->click();
    QCOMPARE(list->currentRow(), 2);
    QVERIFY(list->item(2)->isSelected());
    QCOMPARE(int(window()->tavikState.getFennicTone()), 1);
    QCOMPARE(fixture.sends(), before + 1);
}

void TestVolumeMenu::rowZeroNeverCurrent()
{
    openMenu();
    form()->soundsButton->click();
    pressOk();
    QListWidget* list = form()->listWidget;
    list->scrollToTop();
    // Even with the list scrolled to the top, the heading is skipped and row 1 stays current.
    QCOMPARE(list->currentRow(), 1);
    const QByteArray record = fixture.recordBytes(0, TAVIK_STATE_SIZE);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(!list->item(0)->isSelected());
    list->setFocus();
    // Up, Home and PageUp would each reach row 0, yet each one leaves row 1 current.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(list, Qt::Key_PageUp);
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(fixture.recordBytes(0, TAVIK_STATE_SIZE), record);

    // Forced on the list, row 0 or no row at all chooses no sound either.
    list->setCurrentRow(0);
    list->setCurrentRow(-1);
    QCOMPARE(fixture.recordBytes(0, TAVIK_STATE_SIZE), record);
}

void TestVolumeMenu::reopeningShowsVolumePage()
{
    openMenu();
    form()->soundsButton->click();
    pressOk();
    QCOMPARE(form()->stackedWidget->currentWidget(), form()->soundsWidgetPage);
    // Closed by a press on the room while the Sounds page shows.
    QTest::mouseClick(window()->ui->onlyPage, Qt::LeftButton, {}, QPoint(500, 400));
    QVERIFY(!menu()->isVisible());

    openMenu();
    // Each new showing starts on the Volume page, whatever page the menu was closed on.
    QCOMPARE(form()->stackedWidget->currentWidget(), form()->volumeWidgetPage);
    QCOMPARE(form()->volumeButton->styleSheet(), BLUE);
    QCOMPARE(form()->soundsButton->styleSheet(), QString());
    // The first Sounds click of the new showing only changes the page.
    const quint32 before = fixture.sends();
    form()->soundsButton->click();
    QCOMPARE(fixture.sends(), before + 1);
    QVERIFY(!window()->tavikState.isFennicLocked());
}

void TestVolumeMenu::logoutResetsTheSound()
{
    openMenu();
    form()->soundsButton->click();
    pressOk();
    form()->soundsButton->click(); // locked
    // Row 7 while locked stores 0x86, which is the lock bit with tone 6.
    form()->listWidget->setCurrentRow(7);
    QCOMPARE(int(window()->tavikState.fennicTone), 0x86);
    QVERIFY(soundsButtonShows(LOCKED_ICON));

    // Logging out clears both the tone and the lock and closes the menu. On reopening, the list is
    // back at row 1 and the button shows the open lock.
    window()->logoutTeacher();
    QVERIFY(!menu()->isVisible());
    QCOMPARE(int(window()->tavikState.fennicTone), 0);

    openMenu();
    QCOMPARE(form()->listWidget->currentRow(), 1);
    QVERIFY(form()->listWidget->item(1)->isSelected());
    QVERIFY(soundsButtonShows(UNLOCKED_ICON));
}

void TestVolumeMenu::noticeOncePerRun()
{
    openMenu();
    HelpDialogForm* message = window()->helpDialogForm;
    QVERIFY(!message->isVisible());

    form()->soundsButton->click();
    QVERIFY(message->isVisible());
    QCOMPARE(message->ui->label_2->text(), QStringLiteral("Fennic Only"));
    QCOMPARE(message->ui->helpLabel->text(),
             QStringLiteral("Sound selection only affects connected Fennic keyboards."));
    // The flag is cleared by the first click, so every later click in this run skips the notice.
    QVERIFY(!menu()->firstSoundsClick);
    // Stacked over the menu, which waits for it.
    QVERIFY(!menu()->isEnabled());
    // The menu stays the current dialog while the notice covers it.
    QCOMPARE(window()->currentDialog, static_cast<QWidget*>(menu()));

    pressOk();
    QVERIFY(!message->isVisible());
    QVERIFY(menu()->isEnabled());

    // Never again in this run, on either page, after reopening either.
    form()->soundsButton->click();
    form()->volumeButton->click();
    form()->soundsButton->click();
    window()->ui->volumeButton->click();
    openMenu();
    form()->soundsButton->click();
    QVERIFY(!message->isVisible());
    QVERIFY(menu()->isEnabled());
}

void TestVolumeMenu::menuEnabledOnceTheNoticeGoes_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("OK") << "ok";
    // The settings panel's help replaces the notice (and its callback).
    QTest::newRow("replaced by the panel's help") << "replaced";
    // The panel's hide hides the message shown over it.
    QTest::newRow("hidden with the panel") << "panel";
    QTest::newRow("hidden by itself") << "hidden";
}

void TestVolumeMenu::menuEnabledOnceTheNoticeGoes()
{
    QFETCH(QString, road);
    openMenu();
    form()->soundsButton->click();
    QVERIFY(!menu()->isEnabled());
    HelpDialogForm* message = window()->helpDialogForm;

    // Each row removes the notice a different way, and in every case the menu must end up enabled.
    if (road == QLatin1String("ok")) {
        pressOk();
    } else if (road == QLatin1String("hidden")) {
        message->hide();
    } else {
        // With the notice still up, the teacher goes on to the settings panel.
        window()->ui->settingsButton->click();
        window()->settingsMenu->ui->teacherClassStudentButton->click();
        QCOMPARE(window()->currentDialog, static_cast<QWidget*>(window()->settingsExpanded));
        QVERIFY(!menu()->isVisible());
        QVERIFY(message->isVisible());
        if (road == QLatin1String("replaced")) {
            // The panel's help reuses the same message form, and its title replaces the notice's.
            window()->settingsExpanded->ui->globalPresetHelpButton->click();
            QVERIFY(message->isVisible());
            QCOMPARE(message->ui->label_2->text(), QStringLiteral("Help"));
            pressOk();
        }
        // Closing the panel hides the message if it is still up.
        window()->settingsExpanded->ui->settingsExpandedDoneButton->click();
        QVERIFY(!window()->settingsExpanded->isVisible());
    }
    QVERIFY(!message->isVisible());

    // The panel rows leave the menu closed, so it is reopened before the check.
    if (!menu()->isVisible()) {
        openMenu();
    }
    QVERIFY(menu()->isEnabled());
    // And usable: a slider still reaches the unit.
    const quint32 before = fixture.sends();
    // One datagram for one slider change shows that the menu's sending path still works.
    form()->recordSlider->setValue(4);
    QCOMPARE(fixture.sends(), before + 1);
}

void TestVolumeMenu::menuStaysDisabledWhileTheNoticeShows()
{
    openMenu();
    form()->soundsButton->click();
    HelpDialogForm* message = window()->helpDialogForm;
    QVERIFY(message->isVisible());
    // A press on the room closes the menu but not the message over it.
    QTest::mouseClick(window()->ui->onlyPage, Qt::LeftButton, {}, QPoint(500, 400));
    QVERIFY(!menu()->isVisible());
    QVERIFY(message->isVisible());

    // Reopening the menu does not enable it; only the notice going away does.
    openMenu();
    QVERIFY(!menu()->isEnabled());
    pressOk();
    QVERIFY(menu()->isEnabled());
}

QTEST_MAIN(TestVolumeMenu)
#include "tst_volumemenu.moc"
