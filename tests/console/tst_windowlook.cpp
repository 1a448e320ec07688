/*
 * Checks with Qt Test how the console's main window and its forms look and behave under the
 * program's desktop-sized style metrics, across window sizes, file dialogs, long or right-to-left
 * names and keyboard focus. The fixture gives each row of each test function a fresh main window
 * in init and stops it in cleanup, so no row sees another's clicks or database changes. The test
 * functions drive the window through its ui pointers and the room helpers, then compare geometry,
 * font pixel sizes, elided text and pixels grabbed from widgets. The helpers in the unnamed
 * namespace map a widget into window coordinates, grab it as RGB32 and find which end of a drawn
 * line holds the "…". showNameAt stores a name in the database and opens the screen that shows it.
 */
#include "console/desktopmetricsstyle.h"
#include "console/elidedbutton.h"
#include "console/elidedlabel.h"
#include "console/elidedlineedit.h"
#include "console/filedialogs.h"
#include "console/mainwindow.h"
#include "console/onelinename.h"
#include "console/roomsurround.h"
#include "console/settingsmenu.h"
#include "console/startup.h"
#include "console/studentbox.h"
#include "console/teacherchangeform.h"
#include "console/volumemenu.h"
#include "database/tavikdatabaseinterface.h"
#include "room.h"
#include "screens/confirmfactoryresetform.h"
#include "screens/editteachernameform.h"
#include "screens/grouppresetrecallform.h"
#include "screens/grouppresetsaveform.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "screens/settingsexpanded.h"
#include "ui_confirmfactoryresetform.h"
#include "ui_editteachernameform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_roomlayoutwizardform.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"
#include "ui_studentbox.h"
#include "ui_volumemenu.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

// How the console looks at the window sizes a classroom computer gives it,
// with the program's own style metrics: the login picture and the room kept
// centred on their own backgrounds, the real file dialogs, indicators and
// scroll bars, long names, and where the keyboard focus goes. Builds the main
// window, so it runs in a namespace of its own.
class TestWindowLook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAtSize_data();
    void windowAtSize();
    void realFileDialog_data();
    void realFileDialog();
    void styleMetrics_data();
    void styleMetrics();
    void elidedNames_data();
    void elidedNames();
    void namesOnButtonsAndFields_data();
    void namesOnButtonsAndFields();
    void clickedNameFieldShowsItsStart();
    void tileNameOnTheLinesThatFit();
    void groupActionButtonsCanBeHit();
    void focusWhenShown_data();
    void focusWhenShown();

private:
    // The widget that shows `name` where `place` says, after the screen's
    // own refresh, shown; null when it is not there.
    QWidget* showNameAt(const QString& place, const QString& name);

    // Owns the main window between init and cleanup; startWindow is called before every data row,
    // since Qt Test runs init and cleanup around each row.
    WindowFixture fixture;
    // Borrowed from fixture.window; set in init and set to null in cleanup before stopWindow, so
    // no slot keeps a pointer to a window that has been stopped.
    MainWindow* window = nullptr;
};

namespace {

// The login picture's fixed size; windowAtSize expects outerFrame at exactly this size whatever
// the window's size.
constexpr int PICTURE_WIDTH = 1024;
constexpr int PICTURE_HEIGHT = 768;
// The forms' own light grey, which must not show around the room.
constexpr QRgb WINDOW_GREY = qRgb(0xef, 0xef, 0xef);

// The widget's rectangle in the coordinates of `window`, found by mapping its top-left corner;
// QWidget::mapTo needs `window` to be an ancestor of `widget`.
QRect inWindow(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Each channel under 8 counts as black, so a pixel of, say, (5, 3, 7) still passes as border.
bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 8 && qGreen(pixel) < 8 && qBlue(pixel) < 8;
}

// The largest difference in any one channel; for example (0xef, 0xef, 0xef) against (0xe0, 0xf0,
// 0xef) gives max(15, 1, 0) = 15.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// A picture of the widget in its own pixels.
QImage picture(QWidget* widget)
{
    // Converted to RGB32 so that pixel() returns the same QRgb layout whatever the backing store's
    // format; the image is in device pixels, so at a ratio above 1 it is larger than the widget.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The side of a one-line text drawn in a widget (within `area` where given)
// that holds only the dots of an ellipsis on the base line, against letters
// at the other side.
Qt::Alignment ellipsisSide(QWidget* label, const QRect& area = QRect())
{
    const QImage shown = area.isValid() ? picture(label).copy(area) : picture(label);
    // The top-left pixel is taken as the background, so the text must not reach that corner.
    const QRgb background = shown.pixel(0, 0);
    // Start outside the picture, so that with no ink at all `last` stays below `first`.
    int first = shown.width();
    int last = -1;
    for (int x = 0; x < shown.width(); ++x) {
        for (int y = 0; y < shown.height(); ++y) {
            // Only a difference of more than 80 in some channel counts as ink, which leaves out
            // faint antialiased fringes.
            if (channelDistance(shown.pixel(x, y), background) > 80) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    const QFontMetrics metrics = label->fontMetrics();
    // Three quarters of the ellipsis' advance: if "…" advances 12 pixels, each end is judged over
    // a strip of 9 columns.
    const int strip = metrics.horizontalAdvance(QChar(0x2026)) * 3 / 4;
    // How tall the ink is within `strip` columns from `from` on.
    const auto inkHeight = [&](int from) {
        int top = shown.height();
        int bottom = -1;
        for (int x = from; x < from + strip; ++x) {
            for (int y = 0; y < shown.height(); ++y) {
                if (channelDistance(shown.pixel(x, y), background) > 80) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // With no ink in the strip, top is the height and bottom is -1, so the result is negative
        // and counts as dots.
        return bottom - top + 1;
    };
    // A line narrower than two strips, or no ink at all (last - first is then negative), gives no
    // side: an empty alignment.
    if (last - first < 2 * strip) {
        return {};
    }
    // The dots are no taller than a third of the ascent; with an ascent of 12, ink of 4 rows or
    // fewer counts as dots, while letters reach higher.
    const int dots = metrics.ascent() / 3;
    const bool dotsLeft = inkHeight(first) <= dots;
    // last + 1 - strip makes the strip end on the last inked column.
    const bool dotsRight = inkHeight(last + 1 - strip) <= dots;
    // Both ends low or both ends tall gives an empty alignment, which then fails any comparison
    // with AlignLeft or AlignRight.
    if (dotsLeft == dotsRight) {
        return {};
    }
    return dotsLeft ? Qt::AlignLeft : Qt::AlignRight;
}

} // namespace

// Runs once before all rows, so the style installed here holds for every window the fixture
// starts.
void TestWindowLook::initTestCase()
{
    WindowFixture::nameApplication();
    // As the program does when it starts.
    useDesktopStyleMetrics();
    // Every metric and font-size check below depends on this style being the application's style.
    QVERIFY(qobject_cast<DesktopMetricsStyle*>(QApplication::style()) != nullptr);
    // An empty handler; realFileDialog then expects a real QFileDialog to be the active modal
    // widget.
    FileDialogs::setHandler({});
}

void TestWindowLook::init()
{
    // A failed start fails the row before its test function runs.
    QVERIFY(fixture.startWindow());
    window = fixture.window.get();
}

void TestWindowLook::cleanup()
{
    window = nullptr;
    fixture.stopWindow();
}

// From the minimum size up; at 685 high the window is less tall than the 768 of the picture, which
// takes the top-aligned branch below.
void TestWindowLook::windowAtSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("minimum 1024 x 685") << QSize(1024, 685);
    QTest::newRow("1366 x 768") << QSize(1366, 768);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
    QTest::newRow("2560 x 1440") << QSize(2560, 1440);
}

void TestWindowLook::windowAtSize()
{
    QFETCH(QSize, size);
    window->resize(size);
    // The resize may reach the window through the window system later, hence the retrying compare.
    QTRY_COMPARE(window->size(), size);
    LoginSplashForm* login = window->loginSplashForm;
    Ui_LoginSplashForm* form = login->ui;
    // Shows the teacher page so that its grid and buttons are laid out before their positions are
    // checked.
    login->ui->stackedWidget->setCurrentWidget(form->teacherPage);
    QTRY_COMPARE(login->size(), size);

    // The picture: 1024 x 768 and centred; in a window less tall than the
    // picture, from the window's top.
    const QRect picture = inWindow(form->outerFrame, window);
    QCOMPARE(picture.size(), QSize(PICTURE_WIDTH, PICTURE_HEIGHT));
    // For 1366 wide: (1366 - 1024) / 2 = 171.
    QCOMPARE(picture.left(), (size.width() - PICTURE_WIDTH) / 2);
    // For 685 high: max(0, -41) = 0, the window's top; for 1080: (1080 - 768) / 2 = 156.
    QCOMPARE(picture.top(), std::max(0, (size.height() - PICTURE_HEIGHT) / 2));

    // The teacher grid and the bottom row stay on the picture.
    for (const QWidget* widget :
         {static_cast<QWidget*>(form->teacherFrame), static_cast<QWidget*>(form->aboutButton),
          static_cast<QWidget*>(form->addTeacherButton),
          static_cast<QWidget*>(form->stackedWidget)}) {
        QVERIFY2(picture.contains(inWindow(widget, window)), qPrintable(widget->objectName()));
    }

    // Around it, the black border.
    const QImage shown = ::picture(login);
    // The grabbed image is in device pixels, hence the size scaled by its ratio.
    QCOMPARE(shown.size(), size * shown.devicePixelRatio());
    const int middleY = picture.center().y();
    const int middleX = picture.center().x();
    QVector<QPoint> border;
    // One point halfway into each side border; at 1920 wide the picture starts at 448, so the
    // points are at x = 224 and at (1471 + 1920) / 2 = 1695. At 1024 wide there is no side border
    // and none is added.
    if (picture.left() > 0) {
        border << QPoint(picture.left() / 2, middleY)
               << QPoint((picture.right() + size.width()) / 2, middleY);
    }
    // The top and bottom points and both corners are checked only when a border exists above the
    // picture.
    if (picture.top() > 0) {
        border << QPoint(middleX, picture.top() / 2)
               << QPoint(middleX, (picture.bottom() + size.height()) / 2) << QPoint(0, 0)
               << QPoint(size.width() - 1, size.height() - 1);
    }
    for (const QPoint& at : border) {
        QVERIFY2(isBlack(shown.pixel(at)),
                 qPrintable(QStringLiteral("(%1, %2)").arg(at.x()).arg(at.y())));
    }

    // The room: fixed and centred in its area, the area around it in the
    // room's own colours, title bar and footer across the whole width.
    QVERIFY(room::logIn(*window, 1, 1));
    Ui_MainWindow* ui = window->ui.get();
    // The room page keeps 1024 x 650 at every window size, while title bar and footer follow the
    // window's width.
    QCOMPARE(ui->onlyPage->size(), QSize(1024, 650));
    QCOMPARE(ui->titleHFrame->width(), size.width());
    QCOMPARE(ui->footerHFrame->width(), size.width());
    const QRect area = inWindow(ui->onlyPageBorder, window);
    const QRect roomRect = inWindow(ui->onlyPage, window);
    QCOMPARE(roomRect.center().x(), area.center().x());
    // Vertical centring is checked only when the area is tall enough for the room; one pixel is
    // allowed for an odd difference in height.
    if (area.height() >= roomRect.height()) {
        QVERIFY(std::abs(roomRect.center().y() - area.center().y()) <= 1);
    }
    const QImage room = ::picture(window);
    const qreal ratio = room.devicePixelRatio();
    // Maps logical coordinates to the grabbed image's device pixels by rounding.
    const auto at = [&room, ratio](int x, int y) {
        return room.pixel(qRound(x * ratio), qRound(y * ratio));
    };
    QVector<QPoint> surround;
    // Keeps the sampling row inside the area when the room is taller than it.
    const int roomMiddle = std::clamp(roomRect.center().y(), area.top(), area.bottom());
    // Samples two pixels in from each side of the area, and compares the colour just left of the
    // room with the room's own first columns.
    if (roomRect.left() > area.left()) {
        surround << QPoint(area.left() + 2, roomMiddle) << QPoint(area.right() - 2, roomMiddle);
        // Beside the room, the colour meets the room's own without a seam.
        QVERIFY(channelDistance(at(roomRect.left() - 2, roomMiddle),
                                at(roomRect.left() + 1, roomMiddle)) <= 6);
    }
    if (roomRect.top() > area.top()) {
        surround << QPoint(area.center().x(), area.top() + 1);
    }
    if (roomRect.bottom() < area.bottom()) {
        surround << QPoint(area.center().x(), area.bottom() - 1);
    }
    for (const QPoint& p : surround) {
        const QRgb pixel = at(p.x(), p.y());
        const QString where = QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
        // The surround must differ from the forms' grey by more than 60 in some channel, and be no
        // lighter than RoomSurround::ROOM_BOTTOM's grey plus 4.
        QVERIFY2(channelDistance(pixel, WINDOW_GREY) > 60, qPrintable(where));
        QVERIFY2(qGray(pixel) <= qGray(RoomSurround::ROOM_BOTTOM) + 4, qPrintable(where));
    }
    // Wider than 1024, the room leaves space beside it, so the side samples must have been taken
    // and the checks above tested something.
    if (size.width() > 1024) {
        QVERIFY(!surround.isEmpty());
    }
}

// One dialog over the settings panel after logging in, one over the login screen's about page.
void TestWindowLook::realFileDialog_data()
{
    QTest::addColumn<bool>("overSettingsPanel");
    QTest::addColumn<QString>("caption");
    QTest::newRow("CSV class import over the settings panel")
        << true << QStringLiteral("Import Class from CSV");
    QTest::newRow("database backup over the login screen")
        << false << QStringLiteral("Save Backup");
}

void TestWindowLook::realFileDialog()
{
    QFETCH(bool, overSettingsPanel);
    QFETCH(QString, caption);

    // Filled by the timer while the dialog's modal loop runs and read after the click returns.
    // hasParent starts true, so a dialog never seen also fails the parent check.
    struct Seen {
        bool shown = false;
        QString caption;
        int textPx = 0;
        int labelPx = 0;
        bool hasParent = true;
        QWindow* transientParent = nullptr;
        int buttons = 0;
        QStringList styledButtons;
        QRect geometry;
        QRect screen;
        int dateWidth = 0;
        int dateNeeds = 0;
        int questionPx = 0;
    } seen;
    // A name that makes the dialog ask: a file that is already there for the
    // backup, one that is not for the import.
    QTemporaryDir files;
    QVERIFY(files.isValid());
    // Opening WriteOnly creates an empty backup.db; QFile closes it when it goes out of scope.
    const QString typed = files.filePath(overSettingsPanel ? QStringLiteral("missing.csv")
                                                           : QStringLiteral("backup.db"));
    if (!overSettingsPanel) {
        QFile existing(typed);
        QVERIFY(existing.open(QIODevice::WriteOnly));
    }
    // The click below opens the dialog in a modal loop of its own; that loop runs this timer 300
    // ms later. `seen` is captured by reference and written inside that loop, before this function
    // goes on. With no file dialog active by then, nothing is recorded and the check of seen.shown
    // fails.
    QTimer::singleShot(300, [&seen, typed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        seen.shown = true;
        seen.caption = dialog->windowTitle();
        seen.textPx = QFontInfo(dialog->font()).pixelSize();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"))) {
            seen.labelPx = QFontInfo(label->font()).pixelSize();
        }
        seen.hasParent = dialog->parentWidget() != nullptr;
        seen.transientParent =
            dialog->windowHandle() != nullptr ? dialog->windowHandle()->transientParent() : nullptr;
        seen.geometry = dialog->frameGeometry();
        const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
        for (QPushButton* button : buttons) {
            ++seen.buttons;
            // A button that a style sheet reaches is drawn by the style-sheet
            // style, not by the application's own.
            if (button->style() != QApplication::style() ||
                button->palette().color(QPalette::ButtonText) == QColor(0x00, 0x6d, 0xd6)) {
                seen.styledButtons << button->text();
            }
        }
        if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            // DATE_COLUMN of the detail view must be at least as wide as its contents need.
            constexpr int DATE_COLUMN = 3;
            seen.dateWidth = details->header()->sectionSize(DATE_COLUMN);
            seen.dateNeeds =
                static_cast<QAbstractItemView*>(details)->sizeHintForColumn(DATE_COLUMN);
        }
        if (dialog->screen() != nullptr) {
            seen.screen = dialog->screen()->availableGeometry();
        }
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setText(typed);
            // Set before accept below, so that it runs inside the question's own modal loop; it
            // records the question's text size and rejects, answering no.
            QTimer::singleShot(300, [&seen] {
                auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (question == nullptr) {
                    return;
                }
                if (auto* text = question->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                    seen.questionPx = QFontInfo(text->font()).pixelSize();
                }
                question->reject();
            });
            // As its Open or Save button would (the Open button stays off for
            // a name that is not there); asks in a loop of its own, and the
            // answer is no.
            static_cast<QDialog*>(dialog)->accept();
        }
        // After the question, closes the file dialog so that the click that opened it returns.
        dialog->reject();
    });

    if (overSettingsPanel) {
        // The import path: log in, open settings, open the expanded panel, then click the import
        // button, which blocks until the timer closes the dialog.
        QVERIFY(room::logIn(*window, 1, 1));
        window->ui->settingsButton->click();
        window->settingsMenu->ui->teacherClassStudentButton->click();
        QVERIFY(window->settingsExpanded->isVisible());
        window->settingsExpanded->ui->csvClassImportButton->click();
    } else {
        Ui_LoginSplashForm* login = window->loginSplashForm->ui;
        // The backup path runs from the login screen's about page, with no one logged in.
        login->aboutButton2->click();
        QCOMPARE(login->stackedWidget->currentWidget(), login->aboutPage);
        login->systemBackupButton->click();
    }

    QVERIFY(seen.shown);
    QCOMPARE(seen.caption, caption);
    QVERIFY2(seen.textPx >= 13, qPrintable(QString::number(seen.textPx)));
    QVERIFY2(seen.labelPx >= 13, qPrintable(QString::number(seen.labelPx)));
    QVERIFY(seen.buttons >= 2);
    QVERIFY2(seen.styledButtons.isEmpty(), qPrintable(seen.styledButtons.join(", ")));
    // Not the console's child, yet the console window's own dialog, over it.
    QVERIFY(!seen.hasParent);
    QCOMPARE(seen.transientParent, window->windowHandle());
    // Centred over the console window, whose frameGeometry must contain the dialog's centre.
    QVERIFY(window->frameGeometry().contains(seen.geometry.center()));
    // On the screen, as far as the screen is large enough for it (the test
    // screen is only 800 x 600).
    const QString where = QStringLiteral("%1 x %2 at %3, %4")
                              .arg(seen.geometry.width())
                              .arg(seen.geometry.height())
                              .arg(seen.geometry.x())
                              .arg(seen.geometry.y());
    // The top-left corner on the screen; the right and bottom edges within it unless the dialog is
    // wider or taller than the screen.
    QVERIFY2(seen.screen.contains(seen.geometry.topLeft()), qPrintable(where));
    QVERIFY2(seen.geometry.right() <= seen.screen.right() ||
                 seen.geometry.width() > seen.screen.width(),
             qPrintable(where));
    QVERIFY2(seen.geometry.bottom() <= seen.screen.bottom() ||
                 seen.geometry.height() > seen.screen.height(),
             qPrintable(where));
    QVERIFY(seen.dateWidth >= seen.dateNeeds);
    // The question about the typed name, at the dialog's text size.
    QVERIFY2(seen.questionPx >= 13, qPrintable(QString::number(seen.questionPx)));
}

// The metric is passed as an int and cast back to QStyle::PixelMetric in the test.
void TestWindowLook::styleMetrics_data()
{
    QTest::addColumn<int>("metric");
    QTest::addColumn<int>("atLeast");
    QTest::newRow("radio indicator width")
        << static_cast<int>(QStyle::PM_ExclusiveIndicatorWidth) << 13;
    QTest::newRow("radio indicator height")
        << static_cast<int>(QStyle::PM_ExclusiveIndicatorHeight) << 13;
    QTest::newRow("check box indicator width") << static_cast<int>(QStyle::PM_IndicatorWidth) << 13;
    QTest::newRow("scroll bar extent") << static_cast<int>(QStyle::PM_ScrollBarExtent) << 14;
}

void TestWindowLook::styleMetrics()
{
    QFETCH(int, metric);
    QFETCH(int, atLeast);
    const auto pm = static_cast<QStyle::PixelMetric>(metric);

    // On the wizard's station page, as its radio buttons see it.
    QRadioButton* radio = window->roomLayoutWizardForm->ui->individualStudentRadioButton;
    QStyleOptionButton option;
    option.initFrom(radio);
    // Asked through the radio button's own style, with its own option, so the value is what that
    // button really gets.
    const int value = radio->style()->pixelMetric(pm, &option, radio);
    QVERIFY2(value >= atLeast, qPrintable(QString::number(value)));
    // A metric the style leaves alone stays the default style's.
    QVERIFY(!DesktopMetricsStyle::isDesktopSized(QStyle::PM_LayoutLeftMargin));
    auto* style = qobject_cast<DesktopMetricsStyle*>(QApplication::style());
    QVERIFY(style != nullptr);
    QCOMPARE(style->pixelMetric(QStyle::PM_LayoutLeftMargin),
             style->baseStyle()->pixelMetric(QStyle::PM_LayoutLeftMargin));
    // Each row's metric must be strictly larger than the base style's, not just at its floor.
    QVERIFY(style->pixelMetric(pm) > style->baseStyle()->pixelMetric(pm));

    // The text stays at one pixel per point.
    QCOMPARE(QFontInfo(radio->font()).pixelSize(), radio->font().pointSize());
}

// Each row names an ElidedLabel by object name, the name put in it and whether it must come out
// cut.
void TestWindowLook::elidedNames_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("elided");
    QTest::newRow("short teacher name") << "teacherNameLabel"
                                        << "Ada Byron" << false;
    QTest::newRow("long teacher name") << "teacherNameLabel"
                                       << "Katherine Johnson-Whitfield" << true;
    QTest::newRow("long class name") << "classNameLabel"
                                     << "Advanced Conversational Spanish" << true;
    QTest::newRow("long preset name") << "groupPresetNameLabel"
                                      << "Tuesday Afternoon Listening Circle" << true;
    QTest::newRow("name with an ampersand") << "classNameLabel"
                                            << "R&B" << false;
    // Right-to-left names end, with their "…", on the left.
    QTest::newRow("long Hebrew name") << "teacherNameLabel"
                                      << "אברהם בן־שלמה אבן עזרא" << true;
    QTest::newRow("long Arabic name") << "classNameLabel"
                                      << "أبو عبد الله محمد بن موسى الخوارزمي" << true;
}

void TestWindowLook::elidedNames()
{
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(bool, elided);
    // Logged in, so the labels are laid out at their real widths before the text is set.
    QVERIFY(room::logIn(*window, 1, 1));
    auto* shown = window->findChild<ElidedLabel*>(label);
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    shown->setText(name);
    // Waits for the window to be exposed so the label has been painted before ellipsisSide grabs
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QCOMPARE(shown->text(), name);
    QCOMPARE(shown->isElided(), elided);
    const QStringList lines = shown->shownLines();
    QCOMPARE(lines.size(), 1);
    // The shown line fits the label's contents width.
    QVERIFY(shown->fontMetrics().horizontalAdvance(lines.first()) <= shown->contentsRect().width());
    if (elided) {
        QVERIFY2(lines.first().endsWith(QChar(0x2026)), qPrintable(lines.first()));
        // Without its "…", the line is the start of the name in logical order: "Katherine Joh…"
        // must start "Katherine Johnson-Whitfield".
        QVERIFY(name.startsWith(lines.first().chopped(1)));
        QCOMPARE(shown->toolTip(), name);
        // Drawn where the name's own direction ends it.
        QCOMPARE(ellipsisSide(shown), name.isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
    } else {
        QCOMPARE(lines.first(), name);
        QVERIFY(shown->toolTip().isEmpty());
    }

    // A shorter name afterwards is shown whole again, without the tooltip.
    shown->setText(QStringLiteral("Al"));
    QVERIFY(!shown->isElided());
    QVERIFY(shown->toolTip().isEmpty());
}

// Each of the nine places gets eleven rows, 99 in all, each with the place, the stored name and
// whether it must be cut.
void TestWindowLook::namesOnButtonsAndFields_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("elided");

    const QString hebrew = QStringLiteral("אברהם בן מאיר אבן עזרא הספרדי מטודלה");
    const QString arabic = QStringLiteral("أبو عبد الله محمد بن موسى الخوارزمي");
    // Hebrew first: drawn right to left, its "…" on the left.
    const QString mixed = QStringLiteral("כיתה ג Grade 3 English Conversation and Listening");
    QString twoHundred;
    // "Featherstonehaugh " has 18 characters; twelve copies give 216, truncated to exactly 200.
    while (twoHundred.size() < 200) {
        twoHundred += QStringLiteral("Featherstonehaugh ");
    }
    twoHundred.truncate(200);
    const struct {
        const char* place;
        const char* longName;
        const char* shortName;
        // Wide enough for the other places' long names: they come thrice.
        bool wide;
    } places[] = {
        {"login teacher button", "Bartholomew Featherstonehaugh-Wittgenstein", "Ada Byron", false},
        {"login class button", "Advanced Conversational Spanish", "Choir", false},
        {"class switcher", "Advanced Conversational Spanish", "Band", false},
        {"settings class name", "Advanced Conversational Spanish", "Choir", false},
        {"station name field", "Maximilian Oberhausen-Wittgenstein", "Ada", false},
        {"preset recall button", "Tuesday Afternoon Listening Circle", "Duets", false},
        {"preset save label", "Tuesday Afternoon Listening Circle", "Duets", false},
        {"class page header", "Bartholomew Featherstonehaugh-Wittgenstein", "Ada Byron", true},
        {"settings teacher label", "Bartholomew Featherstonehaugh-Wittgenstein", "Ada Byron", true},
    };
    for (const auto& p : places) {
        const QString place = QLatin1String(p.place);
        const auto longer = [&p](const QString& name) {
            // In a wide place the name comes three times joined by spaces, so that it still needs
            // cutting there.
            return p.wide ? QStringList{name, name, name}.join(QLatin1Char(' ')) : name;
        };
        QTest::addRow("%s, long", p.place)
            << place << longer(QString::fromUtf8(p.longName)) << true;
        QTest::addRow("%s, short", p.place) << place << QString::fromUtf8(p.shortName) << false;
        QTest::addRow("%s, 200 characters", p.place) << place << twoHundred << true;
        QTest::addRow("%s, right to left", p.place) << place << longer(hebrew) << true;
        QTest::addRow("%s, Arabic", p.place) << place << longer(arabic) << true;
        QTest::addRow("%s, Hebrew first, mixed", p.place) << place << longer(mixed) << true;
        QTest::addRow("%s, long with an ampersand", p.place)
            << place << longer(QStringLiteral("Rhythm & Blues of the Lower School Ensemble"))
            << true;
        QTest::addRow("%s, short with an ampersand", p.place)
            << place << QStringLiteral("R&B") << false;
        // Stored as "R&&B"; a button must show it as "R&&&&B", that is, two drawn ampersands.
        QTest::addRow("%s, two ampersands", p.place) << place << QStringLiteral("R&&B") << false;
        // Stored before names were kept on one line.
        QTest::addRow("%s, a line break", p.place)
            << place << QStringLiteral("Ann Smith\n") << false;
        QTest::addRow("%s, a line break inside", p.place)
            << place << QStringLiteral("Ann\r\nSmith") << false;
    }
}

// Every branch stores the name, opens the screen that shows it and returns the first visible
// widget holding it; a failed login gives null.
QWidget* TestWindowLook::showNameAt(const QString& place, const QString& name)
{
    TavikDatabaseInterface& db = *window->db;
    LoginSplashForm* login = window->loginSplashForm;
    // ElidedButtons whose object name starts with `family` and an underscore, visible, whose
    // name() is exactly `name`.
    const auto buttonNamed = [&name](const QWidget* parent, const QString& family) {
        const QList<ElidedButton*> buttons = parent->findChildren<ElidedButton*>(
            QRegularExpression(QStringLiteral("^%1_").arg(family)));
        for (ElidedButton* button : buttons) {
            if (button->isVisible() && button->name() == name) {
                return button;
            }
        }
        return static_cast<ElidedButton*>(nullptr);
    };
    if (place == QLatin1String("login teacher button")) {
        db.addTeacher(name);
        login->refreshTeachers();
        login->ui->stackedWidget->setCurrentWidget(login->ui->teacherPage);
        return buttonNamed(login, QStringLiteral("teacherLoginButton"));
    }
    if (place == QLatin1String("login class button")) {
        db.addClassForTeacher(name, 1, Class::MUSIC_TYPE, 0);
        login->refreshTeachers();
        login->ui->stackedWidget->setCurrentWidget(login->ui->teacherPage);
        // Clicks teacherLoginButton_00 so that the class buttons show, then searches them.
        login->ui->teacherLoginButton_00->click();
        return buttonNamed(login, QStringLiteral("classLoginButton"));
    }
    if (place == QLatin1String("class switcher")) {
        db.addClassForTeacher(name, 1, Class::MUSIC_TYPE, 0);
        if (!room::logIn(*window, 1, 1)) {
            return nullptr;
        }
        window->ui->teacherChangeButton->click();
        return buttonNamed(window->teacherChangeForm, QStringLiteral("classLoginButton"));
    }
    if (place == QLatin1String("settings class name")) {
        db.addClassForTeacher(name, 1, Class::MUSIC_TYPE, 0);
        if (!room::logIn(*window, 1, 1)) {
            return nullptr;
        }
        window->ui->settingsButton->click();
        window->settingsMenu->ui->teacherClassStudentButton->click();
        const QList<ElidedLineEdit*> edits =
            window->settingsExpanded->findChildren<ElidedLineEdit*>(
                QRegularExpression(QStringLiteral("^classNameLineEdit_")));
        for (ElidedLineEdit* edit : edits) {
            if (edit->isVisible() && edit->text() == name) {
                return edit;
            }
        }
        return nullptr;
    }
    if (place == QLatin1String("preset recall button") ||
        place == QLatin1String("preset save label")) {
        // A new class with stations on the first two ports; the first preset seen is renamed, 0
        // meaning none was found.
        const int classId =
            room::addClassWithStations(db, 1, QStringLiteral("Presets"), 0, room::firstPorts(2));
        int preset = 0;
        db.forEachGroupPreset(classId, [&preset](const GroupPreset& p) {
            if (preset == 0) {
                preset = p.id;
            }
        });
        db.updateGroupPresetName(preset, name);
        if (!room::logIn(*window, 1, classId)) {
            return nullptr;
        }
        window->ui->groupModeButton->click();
        if (place == QLatin1String("preset recall button")) {
            window->ui->groupPresetRecallButton->click();
            return buttonNamed(window->groupPresetRecallForm, QStringLiteral("groupPresetButton"));
        }
        window->ui->groupPresetSaveButton->click();
        const QList<ElidedLabel*> labels = window->groupPresetSaveForm->findChildren<ElidedLabel*>(
            QRegularExpression(QStringLiteral("^groupPresetLabel_")));
        for (ElidedLabel* label : labels) {
            if (label->isVisible() && label->text() == name) {
                return label;
            }
        }
        return nullptr;
    }
    if (place == QLatin1String("class page header")) {
        db.addTeacher(name);
        login->refreshTeachers();
        login->ui->stackedWidget->setCurrentWidget(login->ui->teacherPage);
        // Clicks the new teacher's button; the class page's header label then holds the name
        // inside its sentence.
        buttonNamed(login, QStringLiteral("teacherLoginButton"))->click();
        return login->ui->selectClassLabel;
    }
    if (place == QLatin1String("settings teacher label")) {
        // The teacher is added with the name and logged in, so the settings panel shows it as the
        // current teacher.
        const int teacher = room::addTeacher(db, name);
        const int classId = room::addClassWithStations(db, teacher, QStringLiteral("Choir"), 0,
                                                       room::firstPorts(2));
        if (!room::logIn(*window, teacher, classId)) {
            return nullptr;
        }
        window->ui->settingsButton->click();
        window->settingsMenu->ui->teacherClassStudentButton->click();
        return window->settingsExpanded->ui->teacherNameLabel;
    }
    // The second station's field: the first one has the keyboard focus.
    const int classId =
        room::addClassWithStations(db, 1, QStringLiteral("Names"), 0, room::firstPorts(2));
    int station = 0;
    db.forEachStudentStation(classId, [&station](const StudentStation& s) {
        // Only the station on port 2 is renamed.
        if (s.port == 2) {
            station = s.id;
        }
    });
    db.updateStudentName(station, name);
    if (!room::logIn(*window, 1, classId)) {
        return nullptr;
    }
    // Assignment mode before taking the tile's studentNameEdit at port 2.
    window->enterStationAssignmentMode();
    const StudentBox* tile = room::tileAtPort(*window, 2);
    return tile != nullptr ? tile->ui->studentNameEdit : nullptr;
}

void TestWindowLook::namesOnButtonsAndFields()
{
    QFETCH(QString, place);
    QFETCH(QString, name);
    QFETCH(bool, elided);
    // An active window, so that focus and the key clicks below reach the field.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* shown = showNameAt(place, name);
    QVERIFY(shown != nullptr);
    QVERIFY(shown->isVisible());
    // Lets pending events run, so the widget has laid out and elided its text before it is read.
    QTest::qWait(0);

    auto* button = qobject_cast<ElidedButton*>(shown);
    auto* field = qobject_cast<ElidedLineEdit*>(shown);
    auto* label = qobject_cast<ElidedLabel*>(shown);
    QVERIFY(button != nullptr || field != nullptr || label != nullptr);
    // Not yet focused, since a focused field shows its whole text instead of an elided one.
    QVERIFY(!shown->hasFocus());
    // On one line, as it is stored now (a line break of a name stored before
    // is drawn as a space).
    const QString oneLine = oneLineName(name);
    // The class page's header names the teacher in its sentence, which stays
    // whole.
    const bool inSentence = place == QLatin1String("class page header");
    const QString before = inSentence ? QStringLiteral("Select a class for ") : QString();
    const QString after = inSentence ? QStringLiteral(".") : QString();
    // What the code reads back is the name as stored; a button doubles the
    // '&' of its text, so that no letter becomes a shortcut.
    QString text;
    QRect area;
    if (button != nullptr) {
        QCOMPARE(button->name(), name);
        // "R&B" must read "R&&B" and "R&&B" "R&&&&B"; mnemonic() then finds no shortcut letter.
        QCOMPARE(button->text(), QString(oneLine).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
        QCOMPARE(button->isElided(), elided);
        text = button->shownName();
        QStyleOptionButton option;
        option.initFrom(button);
        // The rectangle the push button style draws its text in.
        area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    } else if (field != nullptr) {
        QCOMPARE(field->text(), name);
        QCOMPARE(field->isElided(), elided);
        text = field->shownText();
        // Inside the field's frame and padding, where it draws its text.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth =
            field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        area = field->style()
                   ->subElementRect(QStyle::SE_LineEditContents, &option, field)
                   .adjusted(2, 1, -2, -1);
    } else {
        QCOMPARE(label->text(), before + name + after);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->isElided(), elided);
        const QStringList lines = label->shownLines();
        QCOMPARE(lines.size(), 1);
        text = lines.first();
        // The label's contents less its margin on every side.
        area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                              -label->margin());
    }
    QVERIFY2(shown->fontMetrics().horizontalAdvance(text) <= area.width(), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1Char('\n')), qPrintable(text));
    // Never cut: the whole widget within each frame around it, up to the
    // window.
    for (QWidget* outer = shown->parentWidget(); outer != nullptr && outer != window;
         outer = outer->parentWidget()) {
        const QRect inOuter(shown->mapTo(outer, QPoint(0, 0)), shown->size());
        QVERIFY2(
            outer->rect().contains(inOuter),
            qPrintable(QStringLiteral("%1 in %2").arg(shown->objectName(), outer->objectName())));
    }
    QVERIFY(text.startsWith(before) && text.endsWith(after));
    // The name's part of the line; outside the sentence, before and after are empty and it is the
    // whole line.
    const QString nameShown = text.mid(before.size(), text.size() - before.size() - after.size());
    if (elided) {
        // "…" at the name's logical end, the start of the name kept (an
        // Arabic letter before it keeps its joining form by a joiner).
        QVERIFY2(nameShown.endsWith(QChar(0x2026)), qPrintable(text));
        // Zero-width joiners are removed before comparing with the stored name's start.
        QVERIFY2(oneLine.startsWith(nameShown.chopped(1).remove(QChar(0x200D))), qPrintable(text));
        // At least three characters of the name are kept before the "…".
        QVERIFY(nameShown.size() > 3);
        QCOMPARE(shown->toolTip(), name);
        // Drawn where the name's own direction ends it: on the left of a
        // right-to-left name.
        if (!inSentence) {
            QCOMPARE(ellipsisSide(shown, area),
                     oneLine.isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
        }
    } else {
        QCOMPARE(nameShown, oneLine);
        QVERIFY(shown->toolTip().isEmpty());
    }

    if (field != nullptr) {
        // Being edited, the field shows the name itself, from its start.
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(!field->isElided());
        QCOMPARE(field->shownText(), name);
        QCOMPARE(field->cursorPosition(), 0);
        QVERIFY(field->toolTip().isEmpty());
        // What is typed replaces the name, as before.
        QTest::keyClicks(field, QStringLiteral("Zoe"));
        QCOMPARE(field->text(), QStringLiteral("Zoe"));
    }
}

void TestWindowLook::clickedNameFieldShowsItsStart()
{
    // A click into a station's name selects the whole name to be typed over,
    // with the cursor at its start, so that the field shows the start.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QString name = QStringLiteral("Maximilian Oberhausen-Wittgenstein");
    auto* field =
        qobject_cast<ElidedLineEdit*>(showNameAt(QStringLiteral("station name field"), name));
    QVERIFY(field != nullptr);
    QVERIFY(field->isElided());
    // A click in the middle of a field whose name is elided.
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    QTRY_VERIFY(field->hasFocus());
    // The whole stored name is selected, ready to be typed over.
    QTRY_COMPARE(field->selectedText(), name);
    QCOMPARE(field->cursorPosition(), 0);
    // Focused, it no longer elides.
    QVERIFY(!field->isElided());
}

void TestWindowLook::tileNameOnTheLinesThatFit()
{
    const QString longName = QStringLiteral("Maximilian Oberhausen-Wittgenstein");
    const int classId =
        room::addClassWithStations(*window->db, 1, QStringLiteral("Split"), 1, room::firstPorts(2));
    int first = 0;
    window->db->forEachStudentStation(classId, [&first](const StudentStation& s) {
        if (first == 0) {
            // Takes student0 of the first station seen, 0 meaning none.
            first = s.student0;
        }
    });
    window->db->updateStudentName(first, longName);
    QVERIFY(room::logIn(*window, 1, classId));
    const StudentBox* tile = room::tileAtPort(*window, 1);
    QVERIFY(tile != nullptr);

    ElidedLabel* label = tile->ui->studentNameLabelSplit_0;
    QCOMPARE(label->text(), longName);
    QVERIFY(label->isElided());
    const QStringList lines = label->shownLines();
    // The label holds two lines: both shown, the last elided, none wider than
    // the label, and together no taller than it.
    const int holds = label->contentsRect().height() / label->fontMetrics().lineSpacing();
    QCOMPARE(lines.size(), holds);
    QVERIFY(lines.size() >= 2);
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    for (const QString& line : lines) {
        QVERIFY(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width());
    }
    // The shown lines together are no taller than the label.
    QVERIFY(lines.size() * label->fontMetrics().lineSpacing() <= label->contentsRect().height());

    // A name that fits keeps the label's own wrapping.
    ElidedLabel* other = tile->ui->studentNameLabelSplit_1;
    QVERIFY(!other->isElided());
    // The other label's lines, joined by spaces, give back its text: its own wrapping loses no
    // word.
    QCOMPARE(other->shownLines().join(QLatin1Char(' ')), other->text());
}

void TestWindowLook::groupActionButtonsCanBeHit()
{
    // At 1920 x 1080, with the footer on its group action page.
    window->resize(1920, 1080);
    window->ui->footerStackedWidget->setCurrentWidget(window->ui->groupActionPage);
    const QRect footer = inWindow(window->ui->footerHFrame, window);
    // The pattern is not anchored, so any object name containing it matches; exactly five buttons
    // must.
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>(
        QRegularExpression(QStringLiteral("groupActionButton_")));
    QCOMPARE(buttons.size(), 5);
    for (QPushButton* button : buttons) {
        // Shown one by one, so each gets a size even if the page had hidden it.
        button->show();
    }
    // Waits for the layout to size them before the checks below.
    QTRY_VERIFY(buttons.first()->height() >= 30);
    for (const QPushButton* button : buttons) {
        // Each button is 55 wide, at least 30 high, has no text and lies wholly inside the footer.
        QCOMPARE(button->width(), 55);
        QVERIFY(button->height() >= 30);
        QVERIFY(button->text().isEmpty());
        QVERIFY(footer.contains(inWindow(button, window)));
    }
}

void TestWindowLook::focusWhenShown_data()
{
    QTest::addColumn<bool>("editTeacherName");
    QTest::newRow("Edit Teacher Name") << true;
    QTest::newRow("factory reset confirmation") << false;
}

// Each form must put the keyboard focus into its line edit when it is shown, with no click.
void TestWindowLook::focusWhenShown()
{
    QFETCH(bool, editTeacherName);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QLineEdit* field = nullptr;
    if (editTeacherName) {
        QVERIFY(room::logIn(*window, 1, 1));
        window->ui->settingsButton->click();
        window->settingsMenu->ui->teacherClassStudentButton->click();
        window->settingsExpanded->ui->teacherNameEditButton->click();
        QVERIFY(window->settingsExpanded->editTeacherNameForm->isVisible());
        field = window->settingsExpanded->editTeacherNameForm->ui->teacherNameLineEdit;
    } else {
        Ui_LoginSplashForm* login = window->loginSplashForm->ui;
        login->aboutButton2->click();
        login->factoryResetButton->click();
        QVERIFY(window->loginSplashForm->confirmFactoryResetForm->isVisible());
        field = window->loginSplashForm->confirmFactoryResetForm->ui->factoryResetLineEdit;
    }
    QTRY_VERIFY(field->hasFocus());
    // Typing goes into the field at once.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("YES"));
    QCOMPARE(field->text(), QStringLiteral("YES"));
}

// Creates the application and runs the slots in order; the moc include is needed since the class
// with Q_OBJECT is declared in this file.
QTEST_MAIN(TestWindowLook)
#include "tst_windowlook.moc"
