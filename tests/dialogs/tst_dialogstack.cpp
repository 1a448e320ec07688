/*
 * Drives the main window's dialog handling from outside and checks what it leaves behind. Each
 * test gets a fresh shown window from the fixture in init, plus five hidden Probe widgets parented
 * to it, and stopWindow takes it down in cleanup. Tests reach real screens through window members
 * and probes by object name through dialogNamed. They send mouse and key events whose timestamps
 * come from the ever-increasing clock member, then inspect visibility, enabled state,
 * currentDialog and the showDialogStacked properties. The performance-button tests rely on those
 * timestamps, because the window stores the time of each release and acts differently on a 499 ms
 * gap than on a 500 ms one.
 */
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "console/teacherchangeform.h"
#include "console/volumemenu.h"
#include "keyboard.h"
#include "mouseevents.h"
#include "room.h"
#include "screens/grouppresetrecallform.h"
#include "screens/grouppresetsaveform.h"
#include "screens/loginaddclassform.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "screens/settingsexpanded.h"
#include "screens/stationassignmentwizard.h"
#include "screens/wizardcompleteform.h"
#include "ui_helpdialogform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_roomlayoutwizardform.h"
#include "ui_studentbox.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

// The main window's dialog stack: the current dialog, stacked dialogs and the
// hand-back to the one underneath, presses outside a popup, the placing of
// every dialog on a resize, the title-bar toggles and the performance
// button's clicks. Runs in a namespace of its own (the window binds UDP 8080
// and broadcasts).
class TestDialogStack : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each _data slot feeds the test slot of the same name without the suffix, and QtTest runs
    // that test once per row added there, with init and cleanup around every row.
    void outsidePress_data();
    void outsidePress();
    void showDialogReplacesTheCurrentOne();
    void titleBarToggles();
    void hideDialogForgetsTheCurrentOne();
    void hideCurrentDialog();
    void stacked_data();
    void stacked();
    void stackedParentThatIsNoObject();
    void simpleDialogOverADialog();
    void simpleDialogOverNone();
    void simpleDialogReplacedBeforeOk();
    void dialogUsableAfterANotice_data();
    void dialogUsableAfterANotice();
    void noticeAboveTheLoginScreen_data();
    void noticeAboveTheLoginScreen();
    void noticeTakesNoKeyTillChosen();
    void resize_data();
    void resize();
    void performanceReleases_data();
    void performanceReleases();
    void performanceReleaseAfterDoubleClick();
    void performanceButtonNeverSeesItsPresses();

private:
    // Looks the name up first among the window's screens and then among the probes by exact
    // objectName. It returns nullptr for anything else, which every caller checks with QVERIFY
    // before use.
    QWidget* dialogNamed(const QString& name);
    // The widget of the window drawn at the middle of `w`.
    QWidget* drawnAtTheMiddleOf(const QWidget* w) const
    {
        // mapTo turns the centre of w into window coordinates, and childAt returns the topmost
        // widget there. If a sibling is drawn over w, the result is that sibling and not w or one
        // of its children.
        return window->childAt(w->mapTo(window.get(), w->rect().center()));
    }
    // Keys as a teacher types them (keyboard::type).
    void type(const QString& keys) { keyboard::type(window.get(), keys); }
    quint32 records() const { return room::records(*window); }
    // Advances the clock by ms and returns the new value, so every event gets a strictly later
    // timestamp. From 10000, two plain calls give 12000 and then 14000, far beyond the 500 ms gap
    // at which two releases stop counting as a double click.
    ulong later(ulong ms = 2000) { return clock += ms; }

    // Stand-ins for dialogs, children of the window as the screens are.
    class Probe;
    // Refilled in init for each new window. The window owns the probes through Qt parenting, so
    // this list only holds pointers and never deletes them.
    QList<Probe*> probes;
    // Starts at 10000 so that first - 50 in the performance tests stays positive and no event ever
    // carries timestamp 0, the value the release property holds after a double click.
    ulong clock = 10000;
};

// A dialog that counts the show events it receives.
class TestDialogStack::Probe : public QWidget {
public:
    // The name is what dialogNamed and the window go by. The fixed 200 x 100 size keeps geometry
    // predictable, and starting hidden means every show the test sees comes from the code under
    // test.
    Probe(const QString& name, QWidget* parent) : QWidget(parent)
    {
        setObjectName(name);
        resize(200, 100);
        hide();
    }
    // The stacked and simple-dialog tests read this before and after a hide to check that the
    // dialog underneath received exactly one show event, or none.
    int shows = 0;

protected:
    void showEvent(QShowEvent* event) override
    {
        // Counts every QShowEvent the widget receives, including one sent to it directly while it
        // stays visible, which is how a hand-back shows up for a dialog that was never hidden.
        ++shows;
        QWidget::showEvent(event);
    }
};

namespace {

// Counts the mouse presses that reach a widget.
class PressCounter : public QObject {
public:
    int presses = 0;
    // Watches without consuming anything: returning false lets each press go on to the watched
    // object. Only MouseButtonPress counts, so releases and double clicks add nothing.
    bool eventFilter(QObject*, QEvent* event) override
    {
        presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
        return false;
    }
};

} // namespace

void TestDialogStack::initTestCase()
{
    // Done once for the whole run, before any window is built.
    nameApplication();
}

void TestDialogStack::init()
{
    // A new window for every test function and every data row, so no dialog, property or checked
    // button carries over from one case to the next.
    QVERIFY(makeWindow());
    // A known starting size, because the placing of dialogs depends on the window's size.
    window->resize(window->minimumSize());
    QVERIFY(showWindow());
    probes.clear();
    // Two of these names differ only in case. outsidePress expects editTeacherNameForm to close on
    // an outside press and EditTeacherNameForm to stay open, so the window tells dialogs apart by
    // exact object name.
    for (const char* name :
         {"probe", "other", "EditTeacherNameForm", "GroupRenameForm", "editTeacherNameForm"}) {
        probes.append(new Probe(QString::fromLatin1(name), window.get()));
    }
}

void TestDialogStack::cleanup()
{
    stopWindow();
}

QWidget* TestDialogStack::dialogNamed(const QString& name)
{
    // Built on each call from the current window's members, so it always refers to this test's
    // instances and never to those of an earlier window.
    const QMap<QString, QWidget*> screens = {
        {QStringLiteral("volumeMenu"), window->volumeMenu},
        {QStringLiteral("settingsMenu"), window->settingsMenu},
        {QStringLiteral("teacherChangeForm"), window->teacherChangeForm},
        {QStringLiteral("groupPresetSaveForm"), window->groupPresetSaveForm},
        {QStringLiteral("groupPresetRecallForm"), window->groupPresetRecallForm},
        {QStringLiteral("wizardCompleteForm"), window->wizardCompleteForm},
        {QStringLiteral("settingsExpanded"), window->settingsExpanded},
        {QStringLiteral("roomLayoutWizardForm"), window->roomLayoutWizardForm},
        {QStringLiteral("stationAssignmentWizard"), window->stationAssignmentWizard},
        {QStringLiteral("loginAddTeacherForm"), window->loginAddTeacherForm},
        {QStringLiteral("loginAddClassForm"), window->loginAddClassForm},
        {QStringLiteral("helpDialogForm"), window->helpDialogForm},
    };
    if (screens.contains(name)) {
        return screens.value(name);
    }
    // An exact, case-sensitive comparison, which keeps editTeacherNameForm and EditTeacherNameForm
    // apart.
    for (Probe* probe : qAsConst(probes)) {
        if (probe->objectName() == name) {
            return probe;
        }
    }
    return nullptr;
}

void TestDialogStack::outsidePress_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("where");
    // closes: whether the press must hide the dialog and leave currentDialog null.
    QTest::addColumn<bool>("closes");

    const QString room = QStringLiteral("room");
    // Rows where a press on the room page closes the dialog: the popups, plus the probes named
    // other and editTeacherNameForm.
    for (const char* popup :
         {"volumeMenu", "settingsMenu", "teacherChangeForm", "groupPresetSaveForm",
          "groupPresetRecallForm", "wizardCompleteForm", "other", "editTeacherNameForm"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 closes on the room").arg(popup)))
            << QString::fromLatin1(popup) << room << true;
    }
    // The larger forms, and the probes named EditTeacherNameForm and GroupRenameForm, stay open
    // under the same press on the room page.
    for (const char* heavy : {"settingsExpanded", "roomLayoutWizardForm", "stationAssignmentWizard",
                              "loginAddTeacherForm", "loginAddClassForm", "helpDialogForm",
                              "EditTeacherNameForm", "GroupRenameForm"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 stays open").arg(heavy)))
            << QString::fromLatin1(heavy) << room << false;
    }
    QTest::newRow("the title bar")
        << QStringLiteral("volumeMenu") << QStringLiteral("title") << true;
    QTest::newRow("the login screen's background")
        << QStringLiteral("teacherChangeForm") << QStringLiteral("login") << true;
    QTest::newRow("a tile in the room")
        << QStringLiteral("settingsMenu") << QStringLiteral("tile") << true;
    // A right-button press on the room page still counts as outside and closes the popup.
    QTest::newRow("the right button")
        << QStringLiteral("volumeMenu") << QStringLiteral("room, right button") << true;
    // The footer frame does not count as outside: a press there leaves the volume menu open and
    // current.
    QTest::newRow("the footer is no outside")
        << QStringLiteral("volumeMenu") << QStringLiteral("footer") << false;
}

void TestDialogStack::outsidePress()
{
    QFETCH(QString, dialog);
    QFETCH(QString, where);
    QFETCH(bool, closes);

    // Every case except the login one shows a room of two, so that the room page and a tile at
    // port 1 exist. The login case leaves the login screen as init has it.
    if (where != QLatin1String("login")) {
        room::show(*window, 2);
    }
    QWidget* popup = dialogNamed(dialog);
    QVERIFY(popup != nullptr);
    window->showDialog(popup);
    QVERIFY(popup->isVisible());

    Ui_MainWindow* ui = window->ui.get();
    QWidget* target = ui->onlyPage;
    // onlyPage with the left button is the default; the right-button row keeps this target and
    // only swaps the button.
    Qt::MouseButton button = Qt::LeftButton;
    if (where == QLatin1String("title")) {
        target = ui->titleHFrame;
    } else if (where == QLatin1String("login")) {
        target = window->loginSplashForm->ui->outerFrame;
    } else if (where == QLatin1String("tile")) {
        target = room::tileAtPort(*window, 1)->ui->studentNameLabel;
    } else if (where == QLatin1String("room, right button")) {
        button = Qt::RightButton;
    } else if (where == QLatin1String("footer")) {
        target = ui->footerHFrame;
    }
    // The press goes on past the watched frame to its parent: nothing takes it.
    PressCounter counter;
    // The counter sits on the target's parent (for a tile, on the parent of onlyPage). A count of
    // 1 then means the window closed the popup without consuming the press, which still travelled
    // on up past the target.
    QWidget* outer =
        where == QLatin1String("tile") ? ui->onlyPage->parentWidget() : target->parentWidget();
    outer->installEventFilter(&counter);
    mouse::send(target, QEvent::MouseButtonPress, QPoint(3, 3), later(), button, button);
    QCOMPARE(counter.presses, 1);

    QCOMPARE(popup->isVisible(), !closes);
    QCOMPARE(window->currentDialog, closes ? nullptr : popup);
    if (closes) {
        // The title-bar buttons follow their popups.
        for (QPushButton* toggle :
             {ui->volumeButton, ui->settingsButton, ui->teacherChangeButton}) {
            QVERIFY2(!toggle->isChecked(), qPrintable(toggle->objectName()));
        }
    }
}

void TestDialogStack::showDialogReplacesTheCurrentOne()
{
    Ui_MainWindow* ui = window->ui.get();
    window->loginSplashForm->hide();
    window->showDialog(window->volumeMenu);
    QVERIFY(ui->volumeButton->isChecked());

    // The second showDialog hides the first popup and unchecks its button before showing the new
    // one, so currentDialog names only the new one.
    window->showDialog(window->settingsMenu);
    QVERIFY(!window->volumeMenu->isVisible());
    QVERIFY(!ui->volumeButton->isChecked());
    QVERIFY(window->settingsMenu->isVisible());
    QVERIFY(ui->settingsButton->isChecked());
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(window->settingsMenu));
}

void TestDialogStack::titleBarToggles()
{
    Ui_MainWindow* ui = window->ui.get();
    window->loginSplashForm->hide();
    // Watches refreshClasses across all three toggles, to show that only one of them emits it.
    QSignalSpy refreshes(window.get(), &MainWindow::refreshClasses);

    // The three checkable buttons open and close their popups.
    const QList<QPair<QPushButton*, QWidget*>> toggles = {
        {ui->volumeButton, window->volumeMenu},
        {ui->settingsButton, window->settingsMenu},
        {ui->teacherChangeButton, window->teacherChangeForm}};
    // A first click shows the popup, checks the button and makes it current; a second click hides
    // it, unchecks the button and clears currentDialog.
    for (const auto& [button, popup] : toggles) {
        button->click();
        QVERIFY2(popup->isVisible(), qPrintable(button->objectName()));
        QCOMPARE(window->currentDialog, popup);
        QVERIFY(button->isChecked());
        button->click();
        QVERIFY(!popup->isVisible());
        QVERIFY(window->currentDialog == nullptr);
        QVERIFY(!button->isChecked());
    }
    // The class switcher asks the login screen for the teacher's classes
    // first, once.
    QCOMPARE(refreshes.count(), 1);
    // The signal's first argument carries the current teacher's id.
    QCOMPARE(refreshes.first().first().toInt(), window->currentTeacherId());

    // The preset buttons go by the form's visibility.
    const QList<QPair<QPushButton*, QWidget*>> presets = {
        {ui->groupPresetSaveButton, window->groupPresetSaveForm},
        {ui->groupPresetRecallButton, window->groupPresetRecallForm}};
    // The preset buttons sit in this frame, which is made visible for the test.
    ui->groupPresetFrame->show();
    for (const auto& [button, form] : presets) {
        button->click();
        QVERIFY(form->isVisible());
        QCOMPARE(window->currentDialog, form);
        button->click();
        QVERIFY(!form->isVisible());
        QVERIFY(window->currentDialog == nullptr);
    }
    // A preset form opened over the volume menu replaces it.
    ui->volumeButton->click();
    ui->groupPresetRecallButton->click();
    QVERIFY(!window->volumeMenu->isVisible());
    QVERIFY(!ui->volumeButton->isChecked());
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(window->groupPresetRecallForm));
}

void TestDialogStack::hideDialogForgetsTheCurrentOne()
{
    room::show(*window, 1);
    Probe* current = probes.at(0);
    Probe* other = probes.at(1);
    window->showDialog(current);
    other->show();

    // Hiding another dialog forgets the current one, which stays open.
    window->hideDialog(other);
    QVERIFY(!other->isVisible());
    QVERIFY(current->isVisible());
    QVERIFY(window->currentDialog == nullptr);
    // An outside press no longer closes it.
    mouse::press(window->ui->onlyPage, later(), QPoint(900, 600));
    QVERIFY(current->isVisible());

    window->showDialog(other);
    // hideDialog(nullptr) hides nothing, yet it still clears currentDialog, and other stays open.
    window->hideDialog(nullptr);
    QVERIFY(other->isVisible());
    QVERIFY(window->currentDialog == nullptr);
}

void TestDialogStack::hideCurrentDialog()
{
    Probe* probe = probes.at(0);
    // With no current dialog this does nothing and currentDialog stays null.
    window->hideCurrentDialog();
    QVERIFY(window->currentDialog == nullptr);
    window->showDialog(probe);
    // Hides the current dialog and forgets it in one call.
    window->hideCurrentDialog();
    QVERIFY(!probe->isVisible());
    QVERIFY(window->currentDialog == nullptr);
}

void TestDialogStack::stacked_data()
{
    QTest::addColumn<bool>("overADialog");
    QTest::newRow("over a dialog") << true;
    QTest::newRow("over none") << false;
}

void TestDialogStack::stacked()
{
    QFETCH(bool, overADialog);
    Probe* under = probes.at(0);
    Probe* stacked = probes.at(1);
    if (overADialog) {
        window->showDialog(under);
    }
    // Read after showDialog, so only shows caused by the stacked dialog's hide are counted.
    const int showsBefore = under->shows;

    // Over a current dialog, this disables that dialog and stores it in the
    // showDialogStacked_parent property. Over none, the parent is null and nothing is disabled. In
    // both cases currentDialog stays what it was.
    window->showDialogStacked(stacked);
    QVERIFY(stacked->isVisible());
    QCOMPARE(window->currentDialog, overADialog ? under : nullptr);
    QCOMPARE(under->isEnabled(), !overADialog);
    QVERIFY(stacked->property("showDialogStacked").toBool());
    QCOMPARE(stacked->property("showDialogStacked_parent").value<QObject*>(),
             overADialog ? under : nullptr);
    // On top of its siblings.
    QCOMPARE(window->children().last(), stacked);

    // Its hide gives the one underneath one show event, at once, and leaves
    // it enabled again and still current.
    stacked->hide();
    // Over a dialog, the count goes up by exactly one; over none, no widget gets a show, and the
    // count stays where it was.
    QCOMPARE(under->shows, showsBefore + (overADialog ? 1 : 0));
    QVERIFY(under->isEnabled());
    QCOMPARE(window->currentDialog, overADialog ? under : nullptr);
    // Both properties are removed, not just set to false or null, so the widget behaves as an
    // ordinary one again.
    QVERIFY(!stacked->property("showDialogStacked").isValid());
    QVERIFY(!stacked->property("showDialogStacked_parent").isValid());

    // Plain again: a later hide hands nothing back.
    stacked->show();
    stacked->hide();
    // Same count as after the first hide: with the properties gone, this hide hands nothing back.
    QCOMPARE(under->shows, showsBefore + (overADialog ? 1 : 0));
}

void TestDialogStack::stackedParentThatIsNoObject()
{
    Probe* under = probes.at(0);
    Probe* stacked = probes.at(1);
    window->showDialog(under);
    window->showDialogStacked(stacked);
    // Overwrites the parent with an int instead of an object pointer. The hide must then hand back
    // to nothing, not even to under, and must still remove both properties.
    stacked->setProperty("showDialogStacked_parent", 42);
    const int showsBefore = under->shows;
    stacked->hide();
    QCOMPARE(under->shows, showsBefore);
    QVERIFY(!stacked->property("showDialogStacked").isValid());
    QVERIFY(!stacked->property("showDialogStacked_parent").isValid());
}

void TestDialogStack::simpleDialogOverADialog()
{
    Probe* panel = probes.at(0);
    window->showDialog(panel);
    int showsWhenOkRan = -1;
    int okRuns = 0;
    // The OK action records the panel's show count at the moment it runs, to check the order of
    // the hand-back and the action.
    window->showSimpleDialog(QStringLiteral("Help"), QStringLiteral("Global presets ..."), [&] {
        ++okRuns;
        showsWhenOkRan = panel->shows;
    });
    HelpDialogForm* message = window->helpDialogForm;
    QVERIFY(message->isVisible());
    QCOMPARE(message->ui->label_2->text(), QStringLiteral("Help"));
    QCOMPARE(message->ui->helpLabel->text(), QStringLiteral("Global presets ..."));
    // showSimpleDialog stacks the help form over the current dialog, disabling that dialog but
    // leaving it current.
    QVERIFY(!panel->isEnabled());
    QCOMPARE(window->currentDialog, panel);

    const int showsBefore = panel->shows;
    message->ui->okButton->click();
    QVERIFY(!message->isVisible());
    QCOMPARE(okRuns, 1);
    // The panel had its show event before the action ran.
    QCOMPARE(showsWhenOkRan, showsBefore + 1);
    QCOMPARE(panel->shows, showsBefore + 1);
    QCOMPARE(window->currentDialog, panel);

    // The settings panel itself is disabled and handed back the same way.
    window->showDialog(window->settingsExpanded);
    window->showSimpleDialog(QStringLiteral("Help"), QStringLiteral("text"), [] {});
    QVERIFY(!window->settingsExpanded->isEnabled());
    // A local filter instead of a Probe, because settingsExpanded is a real screen whose show
    // events can only be counted from outside.
    struct ShowCounter : QObject {
        int shows = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            shows += event->type() == QEvent::Show ? 1 : 0;
            return false;
        }
    } counter;
    window->settingsExpanded->installEventFilter(&counter);
    message->ui->okButton->click();
    QCOMPARE(counter.shows, 1);
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(window->settingsExpanded));
}

void TestDialogStack::simpleDialogOverNone()
{
    Probe* bystander = probes.at(0);
    bystander->show();
    const int showsBefore = bystander->shows;
    bool ran = false;
    window->showSimpleDialog(QStringLiteral("Title"), QStringLiteral("Text"),
                             [&ran] { ran = true; });
    // With no current dialog, the help form stacks over none: nothing is disabled and its parent
    // property is null.
    QVERIFY(window->currentDialog == nullptr);
    QVERIFY(bystander->isEnabled());
    QVERIFY(window->helpDialogForm->property("showDialogStacked_parent").value<QObject*>() ==
            nullptr);
    window->helpDialogForm->ui->okButton->click();
    QVERIFY(ran);
    // The bystander was visible but never current, so it gets no hand-back show.
    QCOMPARE(bystander->shows, showsBefore);
    QVERIFY(window->currentDialog == nullptr);
}

void TestDialogStack::simpleDialogReplacedBeforeOk()
{
    Probe* panel = probes.at(0);
    window->showDialog(panel);
    int firstRuns = 0;
    int secondRuns = 0;
    window->showSimpleDialog(QStringLiteral("First"), QStringLiteral("one"),
                             [&firstRuns] { ++firstRuns; });
    // The second call reuses the same help form: it replaces both texts and the action and keeps
    // the panel as the stacking parent.
    window->showSimpleDialog(QStringLiteral("Second"), QStringLiteral("two"),
                             [&secondRuns] { ++secondRuns; });
    HelpDialogForm* message = window->helpDialogForm;
    QCOMPARE(message->ui->label_2->text(), QStringLiteral("Second"));
    QCOMPARE(message->ui->helpLabel->text(), QStringLiteral("two"));
    // Still stacked over the panel.
    QVERIFY(!panel->isEnabled());
    QCOMPARE(message->property("showDialogStacked_parent").value<QObject*>(), panel);
    message->ui->okButton->click();
    // Only the latest action runs; the first is dropped, not queued for later.
    QCOMPARE(firstRuns, 0);
    QCOMPARE(secondRuns, 1);
}

void TestDialogStack::dialogUsableAfterANotice_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("button"); // clicked after the notice's OK
    // Each row pairs a dialog with a button that does something visible on it, so a dialog left
    // disabled or not current would fail the click check at the end.
    for (const auto& [dialog, button] : QVector<std::pair<const char*, const char*>>{
             {"roomLayoutWizardForm", "welcomePageNextButton"},
             {"stationAssignmentWizard", "exitWizardButton"},
             {"wizardCompleteForm", "cancelButton"},
             {"groupPresetSaveForm", "cancelButton"},
             {"groupPresetRecallForm", "cancelButton"},
             {"loginAddTeacherForm", "cancelButton"},
             {"loginAddClassForm", "cancelButton"},
             {"teacherChangeForm", "classLoginButton_00"},
             {"settingsMenu", "teacherClassStudentButton"},
             {"settingsExpanded", "settingsExpandedDoneButton"},
         }) {
        QTest::newRow(dialog) << QString::fromLatin1(dialog) << QString::fromLatin1(button);
    }
}

void TestDialogStack::dialogUsableAfterANotice()
{
    QFETCH(QString, dialog);
    QFETCH(QString, button);
    room::show(*window, 2);
    QWidget* under = dialogNamed(dialog);
    QVERIFY(under != nullptr);
    // As the login screen opens them; a wizard on its first page.
    window->loginAddTeacherForm->setProperty("fromlogin", true);
    window->loginAddClassForm->setProperty("fromlogin", true);
    // The welcome page, so that welcomePageNextButton is the visible button this row clicks.
    window->roomLayoutWizardForm->ui->stackedWidget->setCurrentWidget(
        window->roomLayoutWizardForm->ui->welcomePage);
    window->showDialog(under);
    auto* target = under->findChild<QAbstractButton*>(button);
    QVERIFY(target != nullptr);
    // Checked before the notice, so a failure further down points at the hand-back and not at the
    // button itself.
    QVERIFY(target->isVisible());

    // A notice of another part (an export that did not reach the unit) over it.
    window->showSimpleDialog(QStringLiteral("Not Yet on the Teacher Unit"), QStringLiteral("..."),
                             [] {});
    QVERIFY(!under->isEnabled());
    mouse::click(window->helpDialogForm->ui->okButton, later());
    QVERIFY(window->helpDialogForm->isHidden());
    // Re-enabled by the hand-back and still current, so clicks reach it again.
    QVERIFY(under->isEnabled());
    QCOMPARE(window->currentDialog, under);

    // A click on it does what it says.
    const QWidget* pageBefore = window->roomLayoutWizardForm->ui->stackedWidget->currentWidget();
    mouse::click(target, later());
    // Three outcomes: the wizard stays open on another page, the settings menu opens
    // settingsExpanded, and every other button closes its own dialog.
    if (dialog == QLatin1String("roomLayoutWizardForm")) {
        QVERIFY(under->isVisible());
        QVERIFY(window->roomLayoutWizardForm->ui->stackedWidget->currentWidget() != pageBefore);
    } else if (dialog == QLatin1String("settingsMenu")) {
        QVERIFY(window->settingsExpanded->isVisible());
    } else {
        QVERIFY(under->isHidden());
    }
}

void TestDialogStack::noticeAboveTheLoginScreen_data()
{
    QTest::addColumn<bool>("byProgram");
    QTest::newRow("a log-out of the teacher's own") << false;
    QTest::newRow("the take-over page the link raises") << true;
}

void TestDialogStack::noticeAboveTheLoginScreen()
{
    QFETCH(bool, byProgram);
    window->activateWindow();
    // The window must be active, or the focus and key checks below would pass whatever the window
    // does with focus.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    room::show(*window, 2);
    HelpDialogForm* message = window->helpDialogForm;
    int read = 0;
    // The notice comes first and the login screen after it, so the test checks that the later
    // screen does not cover the notice.
    window->showSimpleDialog(QStringLiteral("Notice"), QStringLiteral("Read this first."),
                             [&read] { ++read; });
    LoginSplashForm* login = window->loginSplashForm;
    if (byProgram) {
        login->showPageByProgram(login->ui->logoutOtherTeacherPage);
    } else {
        window->logoutTeacher();
    }
    QVERIFY(login->isVisible());

    // Still on the screen, over the login screen, and read before it goes.
    QVERIFY(message->isVisible());
    // The widget drawn at the notice's centre must be the notice or lie inside it; a login screen
    // drawn on top would be returned here instead.
    QWidget* top = drawnAtTheMiddleOf(message);
    QVERIFY(top != nullptr);
    QVERIFY2(top == message || message->isAncestorOf(top), qPrintable(top->objectName()));
    if (byProgram) {
        // The page came by itself: the keys press nothing, on it or on OK.
        QVERIFY(keyboard::noButtonFocused());
        // A space and a Return, the keys that would press a focused button.
        type(QStringLiteral(" \r"));
        QVERIFY(message->isVisible());
        QCOMPARE(read, 0);
        // takeOver stays 0: neither key reached a button of the take-over page.
        QCOMPARE(window->tavikState.takeOver.get(), 0u);
    }

    // The next notice shows in its place, above the screen too.
    window->showSimpleDialog(QStringLiteral("Next"), QStringLiteral("And this."),
                             [&read] { read += 10; });
    top = drawnAtTheMiddleOf(message);
    QVERIFY(top == message || message->isAncestorOf(top));
    mouse::click(message->ui->okButton, later());
    QCOMPARE(read, 10);
    QVERIFY(message->isHidden());
    if (byProgram) {
        // Closed, it hands the focus on to no button of the page.
        QVERIFY(keyboard::noButtonFocused());
        type(QStringLiteral(" \r"));
        QCOMPARE(window->tavikState.takeOver.get(), 0u);
        // The page is still the one the program raised; no key press moved it on.
        QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->logoutOtherTeacherPage);
    }
}

void TestDialogStack::noticeTakesNoKeyTillChosen()
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    room::show(*window, 3);
    // Station assignment puts the focus in the first name field, and the rest of the test tracks
    // that focus.
    window->enterStationAssignmentMode();
    auto* first = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(first != nullptr);

    // A notice comes up by itself while the teacher types names: the keys
    // stay with the names.
    HelpDialogForm* message = window->helpDialogForm;
    int read = 0;
    window->showSimpleDialog(QStringLiteral("Not Yet on the Teacher Unit"), QStringLiteral("..."),
                             [&read] { ++read; });
    // Showing the notice leaves the focus where it was.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(first));
    // Return moves to the next field, so "Ana" lands in the first field and "Bo b" in the second.
    // The space inside the name shows that even that key does not reach OK.
    type(QStringLiteral("Ana\rBo b"));
    QVERIFY(message->isVisible());
    QCOMPARE(read, 0);
    QCOMPARE(first->text(), QStringLiteral("Ana"));
    auto* second = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(second != nullptr && second != first);
    QCOMPARE(second->text(), QStringLiteral("Bo b"));

    // Once the teacher gives it the focus, OK takes Return, and the focus
    // goes back to the name.
    message->ui->okButton->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("\r"));
    QCOMPARE(read, 1);
    QVERIFY(message->isHidden());
    // Closing hands the focus back to the name field that held it before.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(second));

    // Shown again and closed with a click, with nothing of the room to go
    // back to: no button takes the focus.
    window->showSimpleDialog(QStringLiteral("Again"), QStringLiteral("..."), [&read] { ++read; });
    // The connect page replaces the room before the click, so there is no name field left to
    // return the focus to.
    window->loginSplashForm->showPageByProgram(window->loginSplashForm->ui->connectPage);
    mouse::click(message->ui->okButton, later());
    QCOMPARE(read, 2);
    QVERIFY(keyboard::noButtonFocused());
}

void TestDialogStack::resize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1200 x 800") << QSize(1200, 800);
    // Odd width and height, to check that halving drops the remainder in both directions.
    QTest::newRow("1025 x 685") << QSize(1025, 685);
    QTest::newRow("1024 x 768") << QSize(1024, 768);
}

void TestDialogStack::resize()
{
    QFETCH(QSize, size);
    // A dialog of odd width, to see the halving drop the remainder.
    window->roomLayoutWizardForm->resize(281, 300);
    QCOMPARE(window->roomLayoutWizardForm->width(), 281);

    window->resize(size);
    // QTRY_ because the window and the login screen may reach the new size only once pending
    // events have run.
    QTRY_COMPARE(window->size(), size);
    QTRY_COMPARE(window->loginSplashForm->size(), size);

    const int W = size.width();
    const int H = size.height();
    const int title = window->ui->titleHFrame->height();
    QCOMPARE(title, 50);
    enum Place { Right, Centre, High };
    // The sub-dialogs that other screens make are checked once they exist.
    const QList<QPair<QWidget*, Place>> places = {
        {window->settingsMenu, Right},
        {window->settingsExpanded, Centre},
        {window->roomLayoutWizardForm, Centre},
        {window->stationAssignmentWizard, Centre},
        {window->teacherChangeForm, Right},
        {window->groupPresetSaveForm, Centre},
        {window->groupPresetSaveForm->groupRenameForm, High},
        {window->groupPresetRecallForm, Centre},
        {window->loginAddTeacherForm, High},
        {window->loginAddClassForm, High},
        {window->volumeMenu, Right},
        {window->helpDialogForm, Centre},
        {window->loginSplashForm->confirmFactoryResetForm, High},
        {window->loginSplashForm->confirmDatabaseRestoreForm, Centre},
        {window->settingsExpanded->confirmDeleteTeacherForm, Centre},
        {window->settingsExpanded->confirmDeleteClassForm, Centre},
        {window->wizardCompleteForm, Centre},
    };
    for (const auto& [widget, kind] : places) {
        // Null while a sub-dialog has not yet been made; it is skipped, not failed.
        if (widget == nullptr) {
            continue;
        }
        // Centred with integer halving, then lifted 10 px. At 1200 x 800 the 280 x 190 help form
        // gives (600 - 140, 400 - 95 - 10) = (460, 295).
        QPoint place(W / 2 - widget->width() / 2, H / 2 - widget->height() / 2 - 10);
        if (kind == Right) {
            // Right-hand popups sit flush with the window's right edge, just under the 50 px title
            // bar.
            place = QPoint(W - widget->width(), title);
        } else if (kind == High) {
            // High dialogs take the centred place and move up a further 150 px.
            place.ry() -= 150;
        }
        QVERIFY2(widget->pos() == place, qPrintable(QStringLiteral("%1 at (%2, %3), not (%4, %5)")
                                                        .arg(widget->objectName())
                                                        .arg(widget->x())
                                                        .arg(widget->y())
                                                        .arg(place.x())
                                                        .arg(place.y())));
    }

    // The figures themselves.
    QCOMPARE(window->helpDialogForm->size(), QSize(280, 190));
    if (size == QSize(1200, 800)) {
        QCOMPARE(window->helpDialogForm->pos(), QPoint(460, 295));
        QCOMPARE(window->volumeMenu->pos(), QPoint(1200 - window->volumeMenu->width(), 50));
    } else if (size == QSize(1025, 685)) {
        // At 1025 x 685 with the 281-wide wizard: 1025 / 2 = 512 and 281 / 2 = 140, so x = 372,
        // with both remainders dropped.
        QCOMPARE(window->roomLayoutWizardForm->x(), 372);
    }

    // moveToCenter does the same on its own.
    Probe* probe = probes.at(0);
    probe->resize(281, 101);
    window->moveToCenter(probe);
    // For 281 x 101, 281 / 2 = 140 and 101 / 2 = 50, with the same 10 px lift as the screens.
    QCOMPARE(probe->pos(), QPoint(W / 2 - 140, H / 2 - 50 - 10));
}

void TestDialogStack::performanceReleases_data()
{
    QTest::addColumn<ulong>("gap");
    QTest::addColumn<bool>("doubleClick");
    // The gap between the two releases: 499 ms counts as a double click and 500 ms does not.
    QTest::newRow("499 ms: a double click") << 499ul << true;
    QTest::newRow("500 ms: one single click") << 500ul << false;
}

void TestDialogStack::performanceReleases()
{
    QFETCH(ulong, gap);
    QFETCH(bool, doubleClick);
    room::show(*window, 2);
    // Practice mode first, which is what makes the performance button visible.
    window->on_practiceModeButton_clicked();
    QToolButton* button = window->ui->performanceButton;
    QVERIFY(button->isVisible());
    const quint32 before = records();

    const ulong first = later();
    // The press comes 50 ms before first, so the release falls exactly at first, the time the
    // window stores.
    mouse::click(button, first - 50);
    QCOMPARE(window->property("lastPerformanceButtonRelease").toULongLong(), quint64(first));
    QVERIFY(window->performanceClickTimer.isActive());
    mouse::press(button, first + gap - 50);
    QElapsedTimer sinceRelease;
    mouse::release(button, first + gap);
    sinceRelease.start();

    if (doubleClick) {
        // A double click starts the performance at once: state 1, the button checked, one record,
        // the stored release cleared to 0 and the timer stopped, so no single click follows.
        QCOMPARE(window->performanceState, 1);
        QVERIFY(button->isChecked());
        QCOMPARE(records(), before + 1);
        QCOMPARE(window->property("lastPerformanceButtonRelease").toULongLong(), quint64(0));
        QVERIFY(!window->performanceClickTimer.isActive());
        // Waiting well past any timer shows that no late record arrives.
        QTest::qWait(1000);
        QCOMPARE(records(), before + 1);
        QCOMPARE(window->performanceState, 1);
    } else {
        QCOMPARE(records(), before);
        // The later release replaced the first one; the timer's single click has not fired yet.
        QCOMPARE(window->property("lastPerformanceButtonRelease").toULongLong(),
                 quint64(first + gap));
        // The single click records only once the timer fires, never straight after the release.
        QTRY_VERIFY(records() == before + 1);
        QVERIFY2(sinceRelease.elapsed() >= 570,
                 qPrintable(QString::number(sinceRelease.elapsed())));
        QTest::qWait(1000);
        QCOMPARE(records(), before + 1);
        QVERIFY(!button->isChecked());
    }
}

void TestDialogStack::performanceReleaseAfterDoubleClick()
{
    room::show(*window, 2);
    window->on_practiceModeButton_clicked();
    QToolButton* button = window->ui->performanceButton;
    mouse::click(button, later());
    // Two clicks 200 ms apart form a double click and start the performance.
    mouse::click(button, later(200));
    QCOMPARE(window->performanceState, 1);
    const quint32 before = records();

    // The next release starts a click again instead of a second double click.
    const ulong third = later(100);
    mouse::click(button, third - 50);
    QCOMPARE(window->performanceState, 1);
    QCOMPARE(window->property("lastPerformanceButtonRelease").toULongLong(), quint64(third));
    QVERIFY(window->performanceClickTimer.isActive());
    // Its single click ends the performance: the practice handler sends, and
    // then the record once more.
    QTRY_COMPARE(records(), before + 2);
    QCOMPARE(window->performanceState, 0);
    QVERIFY(!button->isChecked());
}

void TestDialogStack::performanceButtonNeverSeesItsPresses()
{
    window->on_practiceModeButton_clicked();
    QToolButton* button = window->ui->performanceButton;
    const QPoint at(5, 5);
    // Events are sent straight to the button with sendEvent, bypassing the mouse helpers, to see
    // what the button itself does with a press, a double click and a release.
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(later());
    QVERIFY(QApplication::sendEvent(button, &press));
    // Each event is accepted, yet the button never goes down, so its own press handling does not
    // run.
    QVERIFY(!button->isDown());
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, button->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    twice.setTimestamp(later(100));
    QVERIFY(QApplication::sendEvent(button, &twice));
    QVERIFY(!button->isDown());
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(later(100));
    QVERIFY(QApplication::sendEvent(button, &release));
    // Never toggled by the button's own click.
    QVERIFY(!button->isChecked());
}

// QTEST_MAIN sets up a full QApplication, which the widgets under test need.
QTEST_MAIN(TestDialogStack)
#include "tst_dialogstack.moc"
