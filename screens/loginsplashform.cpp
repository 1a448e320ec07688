#include "screens/loginsplashform.h"

#include "console/elidedbutton.h"
#include "console/filedialogs.h"
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/sortbyobjectname.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabaseinterface.h"
#include "link/setmacaddressform.h"
#include "link/sitesettings.h"
#include "screens/confirmdatabaserestoreform.h"
#include "screens/confirmfactoryresetform.h"
#include "screens/loginaddclassform.h"
#include "screens/loginaddteacherform.h"
#include "screens/roomlayoutwizardform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_roomlayoutwizardform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

constexpr int MAC_FORM_RAISE = 150;
constexpr int DOTS_INTERVAL_MS = 500;
constexpr int MAX_DOT_GROUPS = 3;
constexpr char DOT_GROUP[] = ".  ";
constexpr char LICENCE_TEXT[] = ":res/lgpl-2.1.txt";
constexpr char FIRMWARE_NAME[] = "firmware-tu.bin";
constexpr char FIRMWARE_IMAGE[] = ":/res/firmware-tu.bin";
constexpr char FIRMWARE_RUNNING_TEXT[] = "The firmware update is in progress...";
// While the last firmware transfer still runs, a new update looks again this
// often whether it has ended.
constexpr int FIRMWARE_START_POLL_MS = 500;
constexpr char FIRMWARE_FAILED_TEXT[] =
    "The firmware update failed. Restart the Teacher Unit and try again.";
constexpr int DEFAULT_TEACHER_ID = 1;
constexpr int DEFAULT_CLASS_ID = 1;

// The name buttons of a family ("teacherLoginButton_00", "_01", ...) in the
// order of their names.
QList<ElidedButton*> buttonFamily(const QWidget* parent, const QString& pattern)
{
    QList<ElidedButton*> buttons = parent->findChildren<ElidedButton*>(QRegularExpression(pattern));
    std::sort(buttons.begin(), buttons.end(), sortByObjectName);
    return buttons;
}

// Walks the buttons in order together with the items (teachers or classes):
// each button is hidden first; while items remain, it takes the next one's
// name (shown as typed, elided where it does not fit), loses its earlier
// connections, gets what `bind` connects and is shown. Returns how many
// buttons took an item.
template <typename Item, typename Bind>
int assignButtons(const QList<ElidedButton*>& buttons, const QList<Item>& items, Bind bind)
{
    int assigned = 0;
    for (ElidedButton* button : buttons) {
        button->hide();
        if (assigned == items.size()) {
            continue;
        }
        const Item& item = items.at(assigned++);
        button->setName(item.name);
        button->disconnect();
        bind(button, item);
        button->show();
    }
    return assigned;
}

// The update-notice mail: "mailto:ADDRESS?subject=SUBJECT", every character
// that is not plain in a URL percent-encoded.
QUrl updateNoticeMail()
{
    const QByteArray address =
        QUrl::toPercentEncoding(QString::fromUtf8(sitesettings::UPDATE_NOTICE_ADDRESS), "@");
    const QByteArray subject =
        QUrl::toPercentEncoding(QString::fromUtf8(sitesettings::UPDATE_NOTICE_SUBJECT));
    return QUrl::fromEncoded("mailto:" + address + "?subject=" + subject, QUrl::StrictMode);
}

} // namespace

LoginSplashForm::LoginSplashForm(QWidget* parent) : QWidget(parent), ui(new Ui_LoginSplashForm)
{
    ui->setupUi(this);

    ui->firmwareUpdateButton->hide();
    ui->firmwareUpdateProgressBar->hide();
    ui->firmwareUpdateLabel->setText(QString());

    if (setmac_enabled()) {
        setMACAddressForm = new SetMACAddressForm(this);
        setMACAddressForm->show();
        setMACAddressForm->raise();
        mw->moveToCenter(setMACAddressForm);
        setMACAddressForm->move(setMACAddressForm->x(), setMACAddressForm->y() - MAC_FORM_RAISE);
    }

    ui->licenseTextEdit->installEventFilter(this);

    ui->tavikVersionLabel->setText(
        QStringLiteral("Tavik Version: %1").arg(QCoreApplication::applicationVersion()));
    ui->stackedWidget->setCurrentWidget(ui->connectPage);
    connect(mw, &MainWindow::teacherRefresh, this, &LoginSplashForm::refreshTeachers);
    connect(mw, &MainWindow::refreshClasses, this, &LoginSplashForm::refreshClasses);

    confirmFactoryResetForm = new ConfirmFactoryResetForm(this);
    confirmFactoryResetForm->hide();
    confirmDatabaseRestoreForm = new ConfirmDatabaseRestoreForm(this);
    confirmDatabaseRestoreForm->hide();

    dotsTimer = new QTimer(this);
    connect(dotsTimer, &QTimer::timeout, this, &LoginSplashForm::animateDots);
    dotsTimer->start(DOTS_INTERVAL_MS);

    ui->exitDemoModeButton->hide();

    // The licence is shown as plain Latin-1 text, up to a NUL should the
    // file hold one.
    QFile licence(QString::fromLatin1(LICENCE_TEXT));
    if (licence.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QByteArray text = licence.readAll();
        const int nul = text.indexOf('\0');
        if (nul >= 0) {
            text.truncate(nul);
        }
        ui->licenseTextEdit->setPlainText(QString::fromLatin1(text));
        ui->licenseTextEdit->moveCursor(QTextCursor::Start);
    }
}

LoginSplashForm::~LoginSplashForm()
{
    delete ui;
}

bool LoginSplashForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->licenseTextEdit && event->type() == QEvent::InputMethodQuery) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LoginSplashForm::setVisible(bool visible)
{
    refreshTeachers();
    QWidget::setVisible(visible);
}

void LoginSplashForm::raiseOverRoom()
{
    show();
    raise();
    HelpDialogForm* message = mw->helpDialogForm;
    if (message != nullptr && message->isVisible()) {
        message->raise();
    }
}

void LoginSplashForm::showPageByProgram(QWidget* page)
{
    // A page change moves a focus on the old page onto the new page's first
    // button, and hiding the room moves one there onto the next button.
    ui->stackedWidget->setCurrentWidget(page);
    raiseOverRoom();
    // The screen itself takes no key; Tab from it goes on to the first
    // button of the page shown. Before the window is first shown, this is
    // where the focus goes once the window is activated.
    setFocus(Qt::OtherFocusReason);
}

void LoginSplashForm::refreshTeachers()
{
    const QList<ElidedButton*> buttons = buttonFamily(this, QStringLiteral("teacherLoginButton_*"));
    QList<Teacher> teachers;
    mw->db->forEachTeacher([&teachers](const Teacher& teacher) { teachers.append(teacher); });

    assignButtons(buttons, teachers, [this](ElidedButton* button, const Teacher& teacher) {
        connect(button, &QPushButton::clicked, this, [this, button, teacher] {
            teacherButtonClicked(button, teacher.id, teacher.name);
        });
    });
}

void LoginSplashForm::refreshClasses(int teacherId)
{
    const QList<ElidedButton*> buttons = buttonFamily(this, QStringLiteral("classLoginButton_*"));
    QList<Class> classes;
    mw->db->forEachClass(teacherId, [&classes](const Class& c) { classes.append(c); });

    // The centred "Add a Class" shows exactly when the teacher has no class.
    ui->addFirstClassButton->show();
    const int offered =
        assignButtons(buttons, classes, [this, teacherId](ElidedButton* button, const Class& c) {
            const int classId = c.id;
            connect(button, &QPushButton::clicked, this, [this, teacherId, classId] {
                mw->hideDialog(this);
                mw->ui->centralWidget->show();
                mw->loginAsTeacher(teacherId, classId, false);
                // The teacher list greets whoever comes next.
                ui->stackedWidget->setCurrentWidget(ui->teacherPage);
            });
        });
    if (offered > 0) {
        ui->addFirstClassButton->hide();
    }
}

void LoginSplashForm::teacherButtonClicked(const ElidedButton* button, int teacherId,
                                           const QString& name)
{
    refreshClasses(teacherId);
    mw->loginAddClassForm->teacherId = teacherId;
    // The sentence stays whole; a long name is elided in it.
    ui->selectClassLabel->setSentence(QStringLiteral("Select a class for %1."), name);
    // The built-in teacher keeps to the centred "Add a Class"; the button's
    // name as stored, whatever of it is shown.
    ui->addClassButton->setVisible(button->name() != QLatin1String("Default Teacher"));
    ui->stackedWidget->setCurrentWidget(ui->classPage);
}

void LoginSplashForm::showEvent(QShowEvent* event)
{
    qDebug() << "showEvent................";
    if (event != nullptr) {
        QWidget::showEvent(event);
    }
    mw->ui->centralWidget->hide();
    ui->exitDemoModeButton->setVisible(mw->demoMode);

    // Still searching, offering the take-over (the teacher must be able to
    // take the unit before anything is set up), or the unit's database still
    // on its way: the check runs on a later show or once the import lands.
    const QWidget* page = ui->stackedWidget->currentWidget();
    if (page == ui->connectPage || page == ui->logoutOtherTeacherPage ||
        mw->importTimer != nullptr) {
        return;
    }

    qDebug() << "Checking if default class has been set up.......";
    const int numStations = mw->db->getStationCount();
    qDebug().nospace() << "numStations = " << numStations;
    if (numStations > 0 || setmac_enabled()) {
        return;
    }

    // First run: the built-in teacher and class, and the room-layout wizard.
    mw->ui->footerStackedWidget->setCurrentWidget(mw->ui->blankPage);
    mw->hideDialog(this);
    mw->ui->centralWidget->show();
    mw->loginAsTeacher(DEFAULT_TEACHER_ID, DEFAULT_CLASS_ID, false);
    mw->ui->titleStackedWidget->setCurrentWidget(mw->ui->titleRoomSetupPage);
    mw->roomLayoutWizardForm->ui->stackedWidget->setCurrentWidget(
        mw->roomLayoutWizardForm->ui->welcomePage);
    mw->showDialog(mw->roomLayoutWizardForm);
}

void LoginSplashForm::animateDots()
{
    ui->dotsLabel->setText(QString::fromLatin1(DOT_GROUP).repeated(dotCount));
    dotCount = dotCount < MAX_DOT_GROUPS ? dotCount + 1 : 0;
}

void LoginSplashForm::stopPendingImport()
{
    delete mw->importTimer;
    mw->importTimer = nullptr;
    // An image still on its way would otherwise land in demo mode.
    if (mw->tftpTransfer.kind == TftpTransfer::Kind::Import) {
        mw->tftpTransfer.kind = TftpTransfer::Kind::None;
        mw->tftpBuffer.clear();
    }
}

void LoginSplashForm::on_demoModeButton_clicked()
{
    mw->keepDatabaseForDemo();
    mw->demoMode = true;
    ui->stackedWidget->setCurrentWidget(ui->teacherPage);
    // An import landing later would replace the database under the class in
    // use and hide the room.
    stopPendingImport();
    showEvent(nullptr);
}

void LoginSplashForm::on_exitDemoModeButton_clicked()
{
    mw->demoMode = false;
    mw->putBackDatabaseAfterDemo();
    ui->stackedWidget->setCurrentWidget(ui->connectPage);
    mw->logoutTeacher();
}

void LoginSplashForm::on_logoutOtherTeacherButton_clicked()
{
    // Nothing is sent here: the next record of the pairing tick asks for
    // the unit.
    mw->tavikState.takeOver.set(1);
    ui->stackedWidget->setCurrentWidget(ui->connectPage);
}

void LoginSplashForm::on_addTeacherButton_clicked()
{
    mw->loginAddTeacherForm->setProperty("fromlogin", true);
    mw->showDialog(mw->loginAddTeacherForm);
}

void LoginSplashForm::showAddClassDialog()
{
    mw->loginAddClassForm->setProperty("fromlogin", true);
    mw->showDialog(mw->loginAddClassForm);
}

void LoginSplashForm::on_addClassButton_clicked()
{
    showAddClassDialog();
}

void LoginSplashForm::on_addFirstClassButton_clicked()
{
    showAddClassDialog();
}

void LoginSplashForm::on_backButton_clicked()
{
    mw->hideDialog(mw->loginAddClassForm);
    mw->hideDialog(mw->loginAddTeacherForm);
    ui->stackedWidget->setCurrentWidget(ui->teacherPage);
}

void LoginSplashForm::showAboutPage()
{
    ui->firmwareUpdateProgressBar->setValue(0);
    ui->stackedWidget->setCurrentWidget(ui->aboutPage);
}

void LoginSplashForm::on_aboutButton_clicked()
{
    showAboutPage();
}

void LoginSplashForm::on_aboutButton2_clicked()
{
    showAboutPage();
}

void LoginSplashForm::on_aboutDoneButton_clicked()
{
    ui->stackedWidget->setCurrentWidget(mw->demoMode ? ui->teacherPage : ui->connectPage);
}

void LoginSplashForm::on_licenseButton_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->licensePage);
    ui->licenseDoneButton->setFocus();
}

void LoginSplashForm::on_licenseDoneButton_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->aboutPage);
}

void LoginSplashForm::on_factoryResetButton_clicked()
{
    confirmFactoryResetForm->show();
    confirmFactoryResetForm->raise();
}

void LoginSplashForm::on_systemRestoreButton_clicked()
{
    confirmDatabaseRestoreForm->show();
    confirmDatabaseRestoreForm->raise();
}

void LoginSplashForm::on_updateNotifyButton_clicked()
{
    // Nothing to tell the teacher when no mail program answers.
    QDesktopServices::openUrl(updateNoticeMail());
}

void LoginSplashForm::on_privacyPolicyButton_clicked()
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(sitesettings::PRIVACY_POLICY_URL)));
}

void LoginSplashForm::on_systemBackupButton_clicked()
{
    const QString path = FileDialogs::getSaveFileName(this, QStringLiteral("Save Backup"));
    if (path.isEmpty()) {
        return;
    }
    // A teacher who leaves believing there is a backup must have one that a
    // restore takes: a copy that failed over an older backup leaves that one,
    // which the check alone would take for the new one.
    const bool copied = mw->db->backupDatabaseToFile(path);
    QString reason = QStringLiteral("the copy failed");
    if (!copied || !probeBackupFile(path, &reason)) {
        qWarning().noquote() << "backup:" << path << "does not hold a usable copy:" << reason;
        mw->showSimpleDialog(
            QStringLiteral("There was a problem!"),
            QStringLiteral("The database could not be backed up to %1. Choose another place "
                           "and try again.")
                .arg(HelpDialogForm::outside(path)),
            [] {});
        return;
    }
    mw->showSimpleDialog(QStringLiteral("Backup saved"),
                         QStringLiteral("The database was backed up to \u201c%1\u201d.")
                             .arg(HelpDialogForm::outside(QFileInfo(path).fileName())),
                         [] {});
}

void LoginSplashForm::on_firmwareUpdateButton_clicked()
{
    if (mw->firmwareTimer != nullptr || firmwareStartPending) {
        return;
    }
    qDebug() << mw->availableFirmwareVersion << ui->firmwareVersionLabel->text();
    if (ui->firmwareVersionLabel->text().endsWith(mw->availableFirmwareVersion)) {
        return;
    }
    ui->firmwareUpdateLabel->setText(QLatin1String(FIRMWARE_RUNNING_TEXT));
    // The unit may still be taking in the last image, or storing it: the
    // new request waits until that transfer has ended and the unit has had
    // its time.
    const DatabaseSendRule rule = mw->databaseSendRule();
    if (rule.firmwareRunning || rule.firmwareSettling) {
        const qint64 left =
            DatabaseSendRule::FIRMWARE_SETTLE_MS - mw->pairingClock.since(mw->firmwareEndedMs);
        firmwareStartPending = true;
        QTimer::singleShot(rule.firmwareRunning ? FIRMWARE_START_POLL_MS : int(left) + 1, this,
                           [this] {
                               firmwareStartPending = false;
                               on_firmwareUpdateButton_clicked();
                           });
        return;
    }
    // Before the watchdog exists: the transfer refuses to start while it does.
    mw->exportFileToTU(QLatin1String(FIRMWARE_NAME), QLatin1String(FIRMWARE_IMAGE), false);
    mw->firmwareTimer = new QTimer(this);
    // A coarse timer may fire up to 5 % early; the unit gets its full 3 s.
    mw->firmwareTimer->setTimerType(Qt::PreciseTimer);
    connect(mw->firmwareTimer, &QTimer::timeout, this, &LoginSplashForm::firmwareUpdateFailed);
    mw->firmwareTimer->start(FIRMWARE_WATCHDOG_MS);
}

void LoginSplashForm::firmwareUpdateFailed()
{
    ui->firmwareUpdateLabel->setText(QLatin1String(FIRMWARE_FAILED_TEXT));
    // The button works again at once; a database export held back for the
    // update follows the timer's destruction.
    QTimer* timer = mw->firmwareTimer;
    mw->firmwareTimer = nullptr;
    timer->stop();
    timer->deleteLater();
}
