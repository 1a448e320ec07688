/*
 * Checks the login screen's generated form and its two confirmation forms without building the
 * main window, and pins the order that the object-name comparator gives. Each test builds a fresh
 * form on a local widget with setupUi, or constructs a confirmation form directly. It then reads
 * back the object names, texts, fonts, sizes, grid cells and flags that the form carries. Each
 * data-driven slot pairs a _data function that adds rows with a test that fetches the row's
 * columns by name, so QtTest runs the test once per row. The confirmation tests also show and hide
 * the forms to pin what a show does to the entry field and what Cancel does.
 */
#include "console/sortbyobjectname.h"
#include "screens/confirmdatabaserestoreform.h"
#include "screens/confirmfactoryresetform.h"
#include "ui_confirmdatabaserestoreform.h"
#include "ui_confirmfactoryresetform.h"
#include "ui_loginsplashform.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <algorithm>
#include <memory>

// The login screen's form as the designer made it, the two About-page
// confirmations, and the object-name order used to walk button families. No
// main window: nothing here opens a socket.
class TestLoginForm : public QObject {
    Q_OBJECT

private slots:
    void formAfterSetupUiAlone();
    void pages_data();
    void pages();
    void loginButtonCells_data();
    void loginButtonCells();
    void defaultButtons();
    void confirmationForms_data();
    void confirmationForms();
    void factoryResetFieldEmptiedOnShow();
    void cancelHidesTheConfirmations();
    void objectNameOrder();
};

// Builds only the generated form on a bare QWidget, with no screen class around it, so every value
// read here is exactly what setupUi sets; later changes made by the screen at run time do not
// reach this test.
void TestLoginForm::formAfterSetupUiAlone()
{
    QWidget widget;
    Ui_LoginSplashForm form;
    form.setupUi(&widget);

    QCOMPARE(widget.objectName(), QStringLiteral("LoginSplashForm"));
    QCOMPARE(widget.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(widget.size(), QSize(1024, 768));
    QCOMPARE(widget.minimumSize(), QSize(1024, 685));
    // The designer left the About page selected; the screen moves on at once.
    QCOMPARE(form.stackedWidget->currentWidget(), form.aboutPage);
    // Equal minimum and maximum heights fix the page stack at 420 pixels, whatever page is
    // current.
    QCOMPARE(form.stackedWidget->minimumHeight(), 420);
    QCOMPARE(form.stackedWidget->maximumHeight(), 420);
    // retinaPixmapRes is a dynamic property set on the frame; here it holds a resource path
    // string, read back through QObject::property.
    QCOMPARE(form.outerFrame->property("retinaPixmapRes").toString(),
             QStringLiteral(":res/splash.jpg"));
    QCOMPARE(form.outerFrame->minimumSize(), QSize(1024, 768));

    QCOMPARE(form.licenseTextEdit->font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.licenseTextEdit->font().pointSize(), 10);
    // The licence view is read-only, takes no mouse or keyboard text interaction, and gets focus
    // only by a click; these four settings are pinned together.
    QVERIFY(form.licenseTextEdit->isReadOnly());
    QCOMPARE(form.licenseTextEdit->textInteractionFlags(), Qt::NoTextInteraction);
    QCOMPARE(form.licenseTextEdit->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(form.licenseTextEdit->inputMethodHints(), Qt::ImhNone);
    // Names typed by teachers or read from the unit are shown as typed.
    QCOMPARE(form.selectClassLabel->textFormat(), Qt::PlainText);
    // The maker's line, then the library's licence notice.
    const QStringList lines = form.label_3->text().split(QLatin1Char('\n'));
    // Exactly one newline in the label: an extra or a lost line break changes the count from 2 and
    // fails here, before the content checks.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).contains(QLatin1String("Qt")));
    QVERIFY(lines.at(1).contains(QLatin1String("GNU Lesser General Public License version 2.1")));
}

// One row per child to check: the page's index in the stack, the page's object name, the child's
// object name and its exact text. The stack's six pages appear in index order 0 to 5.
void TestLoginForm::pages_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");

    QTest::newRow("searching") << 0 << "connectPage"
                               << "label"
                               << "Searching for a Teacher Unit...\n\nVerify that the Control "
                                  "Application and Teacher Unit are connected to the same "
                                  "network, a firewall is not blocking network connections, and "
                                  "the Teacher Unit is powered on.\n\nThis screen will update "
                                  "automatically when the Teacher Unit is found.";
    QTest::newRow("searching: demo") << 0 << "connectPage"
                                     << "demoModeButton"
                                     << "Demo Mode";
    QTest::newRow("searching: about") << 0 << "connectPage"
                                      << "aboutButton2"
                                      << "About";
    QTest::newRow("searching: dots") << 0 << "connectPage"
                                     << "dotsLabel"
                                     << ".  .  .";
    QTest::newRow("take-over") << 1 << "logoutOtherTeacherPage"
                               << "label_4"
                               << "Another teacher is currently logged in to the Teacher Unit.\n"
                                  "Select Logout Other Teacher below to login instead.";
    QTest::newRow("take-over: button") << 1 << "logoutOtherTeacherPage"
                                       << "logoutOtherTeacherButton"
                                       << "Logout Other Teacher";
    QTest::newRow("teachers") << 2 << "teacherPage"
                              << "label_2"
                              << "Select a teacher to begin.";
    QTest::newRow("teachers: about") << 2 << "teacherPage"
                                     << "aboutButton"
                                     << "About";
    QTest::newRow("teachers: exit demo") << 2 << "teacherPage"
                                         << "exitDemoModeButton"
                                         << "Exit Demo Mode";
    QTest::newRow("teachers: add") << 2 << "teacherPage"
                                   << "addTeacherButton"
                                   << "Add a Teacher";
    QTest::newRow("classes: centred add") << 3 << "classPage"
                                          << "addFirstClassButton"
                                          << "Add a Class";
    QTest::newRow("classes: back") << 3 << "classPage"
                                   << "backButton"
                                   << "Back to Teachers";
    QTest::newRow("classes: add") << 3 << "classPage"
                                  << "addClassButton"
                                  << "Add a Class";
    QTest::newRow("about: done") << 4 << "aboutPage"
                                 << "aboutDoneButton"
                                 << "Done";
    QTest::newRow("about: firmware") << 4 << "aboutPage"
                                     << "label_6"
                                     << "Firmware";
    QTest::newRow("about: update") << 4 << "aboutPage"
                                   << "firmwareUpdateButton"
                                   << "Perform Firmware Update";
    QTest::newRow("about: system") << 4 << "aboutPage"
                                   << "label_5"
                                   << "System";
    QTest::newRow("about: backup") << 4 << "aboutPage"
                                   << "systemBackupButton"
                                   << "Database Backup";
    QTest::newRow("about: restore") << 4 << "aboutPage"
                                    << "systemRestoreButton"
                                    << "Database Restore";
    QTest::newRow("about: reset") << 4 << "aboutPage"
                                  << "factoryResetButton"
                                  << "Factory Reset";
    QTest::newRow("about: notices") << 4 << "aboutPage"
                                    << "updateNotifyButton"
                                    << "Get notified about updates";
    QTest::newRow("about: privacy") << 4 << "aboutPage"
                                    << "privacyPolicyButton"
                                    << "Privacy Policy";
    QTest::newRow("about: acknowledgments") << 4 << "aboutPage"
                                            << "licenseButton"
                                            << "Acknowledgments";
    QTest::newRow("acknowledgments: done") << 5 << "licensePage"
                                           << "licenseDoneButton"
                                           << "Done";
}

void TestLoginForm::pages()
{
    QFETCH(int, index);
    QFETCH(QString, page);
    QFETCH(QString, widget);
    QFETCH(QString, text);

    QWidget screen;
    Ui_LoginSplashForm form;
    form.setupUi(&screen);
    // The count is checked first so that widget(index) for indexes 0 to 5 names an existing page
    // and never returns null.
    QCOMPARE(form.stackedWidget->count(), 6);
    QWidget* shown = form.stackedWidget->widget(index);
    QCOMPARE(shown->objectName(), page);
    // findChild searches recursively from the page, so a child inside nested frames is still
    // found, while a widget of that name on another page is not.
    auto* child = shown->findChild<QWidget*>(widget);
    QVERIFY2(child != nullptr, qPrintable(widget));
    // Labels are compared by text alone; any other child must be a push button, and a button must
    // also use the Arial family.
    if (const auto* label = qobject_cast<QLabel*>(child)) {
        QCOMPARE(label->text(), text);
    } else {
        const auto* button = qobject_cast<QPushButton*>(child);
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->font().family(), QStringLiteral("Arial"));
    }
}

// The two families of login buttons: 16 teacher buttons in gridLayout_2 and 8 class buttons in
// gridLayout.
void TestLoginForm::loginButtonCells_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("grid");
    QTest::newRow("teachers") << "teacherLoginButton" << 16 << "gridLayout_2";
    QTest::newRow("classes") << "classLoginButton" << 8 << "gridLayout";
}

void TestLoginForm::loginButtonCells()
{
    QFETCH(QString, family);
    QFETCH(int, count);
    QFETCH(QString, grid);

    QWidget screen;
    Ui_LoginSplashForm form;
    form.setupUi(&screen);
    auto* layout = screen.findChild<QGridLayout*>(grid);
    QVERIFY(layout != nullptr);
    // The grid holds exactly count items, so no other widget or spacer shares the grid with the
    // buttons.
    QCOMPARE(layout->count(), count);
    for (int i = 0; i < count; ++i) {
        // A name is the family, an underscore and the index padded to two digits: index 3 gives
        // teacherLoginButton_03, and index 12 gives teacherLoginButton_12.
        const QString name = QStringLiteral("%1_%2").arg(family).arg(i, 2, 10, QLatin1Char('0'));
        auto* button = screen.findChild<QPushButton*>(name);
        QVERIFY2(button != nullptr, qPrintable(name));
        const int at = layout->indexOf(button);
        QVERIFY2(at >= 0, qPrintable(name));
        int row = -1;
        int column = -1;
        int rowSpan = 0;
        int columnSpan = 0;
        // getItemPosition takes the layout's item index, not the button's number, hence the
        // indexOf lookup; the -1 starting values make an unfilled result fail the row and column
        // checks.
        layout->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        // Cells fill row by row, four columns wide: button 9 sits at row 9 / 4 = 2 and column 9 %
        // 4 = 1, and the eight class buttons take rows 0 and 1.
        QCOMPARE(row, i / 4);
        QCOMPARE(column, i % 4);
        QCOMPARE(button->minimumSize(), QSize(90, 45));
        QCOMPARE(button->maximumSize(), QSize(220, 45));
        // Each login button carries a boolean dynamic property named login, set to true.
        QCOMPARE(button->property("login").toBool(), true);
    }
}

// Every push button on the form is a default button except the two named below, which must not be;
// isDefault != plain checks both directions in one comparison.
void TestLoginForm::defaultButtons()
{
    QWidget screen;
    Ui_LoginSplashForm form;
    form.setupUi(&screen);
    const QList<QPushButton*> buttons = screen.findChildren<QPushButton*>();
    // Requiring more than 30 buttons keeps the loop from passing with nothing found.
    QVERIFY(buttons.size() > 30);
    for (const QPushButton* button : buttons) {
        const bool plain =
            button == form.logoutOtherTeacherButton || button == form.firmwareUpdateButton;
        QVERIFY2(button->isDefault() != plain, qPrintable(button->objectName()));
    }
}

// One row per confirmation form: its object name, designed size, heading text, message text, the
// object name of its action button and that button's text.
void TestLoginForm::confirmationForms_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("actionText");

    QTest::newRow("factory reset")
        << "ConfirmFactoryResetForm" << QSize(310, 333) << "Factory Reset"
        << "Are you sure you want to perform a factory reset of the Teacher Unit?\n\nAll the "
           "teachers, classes, students, groups, and room layouts in this Teacher Unit will be "
           "deleted."
        << "factoryResetButton"
        << "Reset";
    QTest::newRow("restore")
        << "ConfirmDatabaseRestoreForm" << QSize(310, 258) << "Database Restore"
        << "Are you sure you want to perform a database restore of the Teacher Unit?\n\nAll the "
           "teachers, classes, students, groups, and room layouts in this Teacher Unit will be "
           "replaced with those in the chosen restore file."
        << "restoreButton"
        << "Restore";
}

void TestLoginForm::confirmationForms()
{
    QFETCH(QString, form);
    QFETCH(QSize, size);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, action);
    QFETCH(QString, actionText);

    // Held as a QWidget so one set of checks covers both forms; the row's form name picks which
    // class is constructed.
    std::unique_ptr<QWidget> dialog;
    if (form == QLatin1String("ConfirmFactoryResetForm")) {
        dialog = std::make_unique<ConfirmFactoryResetForm>();
    } else {
        dialog = std::make_unique<ConfirmDatabaseRestoreForm>();
    }
    QCOMPARE(dialog->objectName(), form);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Form"));
    QCOMPARE(dialog->size(), size);
    // Only the presence of the frame selector and of the colour in the style sheet is checked, not
    // the rules around them.
    QVERIFY(dialog->styleSheet().contains(QLatin1String("#outerFrame")));
    QVERIFY(dialog->styleSheet().contains(QLatin1String("#006dd6")));

    const auto* heading = dialog->findChild<QLabel*>(QStringLiteral("label_2"));
    QVERIFY(heading != nullptr);
    QCOMPARE(heading->text(), title);
    QCOMPARE(heading->font().pointSize(), 18);
    QVERIFY(heading->font().bold());
    QCOMPARE(heading->alignment(), Qt::AlignCenter);
    const auto* message = dialog->findChild<QLabel*>(QStringLiteral("deleteTeacherLabel"));
    QVERIFY(message != nullptr);
    QCOMPARE(message->text(), text);
    QCOMPARE(message->font().pointSize(), 15);
    QVERIFY(message->wordWrap());
    QCOMPARE(message->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);

    const auto* frame = dialog->findChild<QFrame*>(QStringLiteral("buttonFrame"));
    QVERIFY(frame != nullptr);
    // Equal minimum and maximum heights fix the button frame at 50 pixels.
    QCOMPARE(frame->minimumHeight(), 50);
    QCOMPARE(frame->maximumHeight(), 50);
    // Both buttons are looked up inside buttonFrame, so a button of the same name elsewhere on the
    // form does not satisfy the test.
    const auto* cancel = frame->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    const auto* act = frame->findChild<QPushButton*>(action);
    QVERIFY(cancel != nullptr && act != nullptr);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(act->text(), actionText);
    // Both buttons are default buttons with 16 point text that expand horizontally, so the two
    // share the frame's width.
    for (const QPushButton* button : {cancel, act}) {
        QVERIFY(button->isDefault());
        QCOMPARE(button->font().pointSize(), 16);
        QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }
    QVERIFY(frame->findChild<QFrame*>(QStringLiteral("verticalLine")) != nullptr);
}

// Each show of the factory reset form empties its entry field, while a hide leaves the text alone.
// YE typed before the first show is gone after it; YES typed afterwards survives the hide and is
// cleared by the next show.
void TestLoginForm::factoryResetFieldEmptiedOnShow()
{
    ConfirmFactoryResetForm dialog;
    QCOMPARE(dialog.ui->label_3->text(),
             QStringLiteral("Enter YES in the space below (must be all caps!) and select Reset "
                            "to confirm"));
    QVERIFY(dialog.ui->label_3->wordWrap());
    QCOMPARE(dialog.ui->factoryResetLineEdit->font().pointSize(), 16);

    dialog.ui->factoryResetLineEdit->setText(QStringLiteral("YE"));
    dialog.show();
    QCOMPARE(dialog.ui->factoryResetLineEdit->text(), QString());
    dialog.ui->factoryResetLineEdit->setText(QStringLiteral("YES"));
    dialog.hide();
    QCOMPARE(dialog.ui->factoryResetLineEdit->text(), QStringLiteral("YES"));
    dialog.show();
    QCOMPARE(dialog.ui->factoryResetLineEdit->text(), QString());
}

// Each form is shown first, so isHidden reports the effect of the Cancel click and not the form's
// initial hidden state.
void TestLoginForm::cancelHidesTheConfirmations()
{
    ConfirmFactoryResetForm reset;
    reset.show();
    reset.ui->cancelButton->click();
    QVERIFY(reset.isHidden());

    ConfirmDatabaseRestoreForm restore;
    restore.show();
    restore.ui->cancelButton->click();
    QVERIFY(restore.isHidden());
}

// Sorts objects with sortByObjectName on names chosen to tell plain string order apart from
// natural or case-blind order.
void TestLoginForm::objectNameOrder()
{
    const QStringList names = {
        QStringLiteral("classLoginButton_10"), QStringLiteral("classLoginButton_02"),
        QStringLiteral("ClassLoginButton_99"), QStringLiteral("classLoginButton_00"),
        QStringLiteral("classLoginButton_1")};
    // The vector owns the objects until the test ends; the list holds only raw pointers, which is
    // what the comparator is given.
    std::vector<std::unique_ptr<QObject>> objects;
    QList<QObject*> list;
    for (const QString& name : names) {
        objects.push_back(std::make_unique<QObject>());
        objects.back()->setObjectName(name);
        list.append(objects.back().get());
    }
    // Character by character, '0' is below '1', so _00 and _02 come before _1. A natural order
    // would put _02 after _1 instead.
    std::sort(list.begin(), list.end(), sortByObjectName);
    QStringList sorted;
    for (const QObject* object : list) {
        sorted.append(object->objectName());
    }
    // Plain, case-sensitive string order: capitals first, "_1" before "_10".
    QCOMPARE(
        sorted,
        QStringList({QStringLiteral("ClassLoginButton_99"), QStringLiteral("classLoginButton_00"),
                     QStringLiteral("classLoginButton_02"), QStringLiteral("classLoginButton_1"),
                     QStringLiteral("classLoginButton_10")}));
    // Comparing an object with itself must yield false, as std::sort requires of a strict weak
    // ordering.
    QVERIFY(!sortByObjectName(list.at(1), list.at(1)));
}

// QTEST_MAIN supplies main: it creates the application object and runs every private slot in
// declaration order.
QTEST_MAIN(TestLoginForm)
#include "tst_loginform.moc"
