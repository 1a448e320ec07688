#include "console/mainwindow.h"

#include "console/helpdialogform.h"
#include "console/roomsurround.h"
#include "console/settingsmenu.h"
#include "console/startupmessage.h"
#include "console/studentbox.h"
#include "console/teacherchangeform.h"
#include "console/volumemenu.h"
#include "database/tavikdatabase.h"
#include "link/firmwareversion.h"
#include "link/mixmaster.h"
#include "screens/grouppresetrecallform.h"
#include "screens/grouppresetsaveform.h"
#include "screens/loginaddclassform.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "screens/settingsexpanded.h"
#include "screens/stationassignmentwizard.h"
#include "screens/wizardcompleteform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

MainWindow* mw = nullptr;

namespace {

constexpr char FIRMWARE_IMAGE[] = ":/res/firmware-tu.bin";
constexpr int INITIAL_STATION_TILES = 32;
constexpr std::uint32_t INITIAL_HEADSET_VOLUME = 30;

} // namespace

MainWindow::MainWindow(QWidget* parent, QUdpSocket* boundControlSocket)
    : QMainWindow(parent), ui(new Ui_MainWindow)
{
    // Screens, tiles and the database read the window through this pointer
    // while they are being made.
    mw = this;

    db = std::make_unique<TavikDatabase>();
    mixMaster = std::make_unique<MIX_MASTER>();

    // A peer that goes away must not kill the program with a signal.
    std::signal(SIGPIPE, SIG_IGN);

    QFile firmware(QString::fromLatin1(FIRMWARE_IMAGE));
    if (firmware.open(QIODevice::ReadOnly)) {
        availableFirmwareVersion = firmwareVersionFromImage(firmware.readAll());
    }

    // Before the opening: a program that ended in demo mode left what demo
    // mode changed in the database.
    unsentChanges =
        UnsentChanges(TavikDatabase::getDBPath(QLatin1String(UnsentChanges::FILE_NAME)));
    unsentChanges.setNotedObserver([this] { unsentChangesNoted(); });
    const DemoDatabaseKeeper::Outcome demoRecovery = putBackDatabaseKeptForDemo();
    // The file as found, before the opening writes to it, with its engine's
    // log: one copied in beside a file this program left alone makes it
    // another database than the one left.
    const QString databaseFile = TavikDatabase::getDBPath(QStringLiteral("ondrel.db"));
    const FileIdentity found = FileIdentity::of(databaseFile);
    const FileFingerprint foundBytes = FileFingerprint::ofDatabase(databaseFile);
    if (db->initializeDatabase()) {
        loadUnsentChanges(demoRecovery, found, foundBytes);
    } else {
        // Nothing more is read or written: the record stays as it is, and
        // nothing is sent or taken before the program ends.
        startupFailure = startupFailureText(db->lastOpening());
        qWarning().noquote() << "start-up: the database cannot be used:" << startupFailure;
        // The start-up tells it and ends with a failure status, without
        // showing the window.
    }
    watchDatabaseChanges();

    // The record starts all zero (no take-over request, both routing blocks
    // empty); then the fields that start otherwise.
    tavikState.clear();
    std::memcpy(tavikState.tag, "ZOLM", sizeof(tavikState.tag));
    tavikState.headsetVolume.set(INITIAL_HEADSET_VOLUME);
    tavikState.micGainSelection = db->getGlobalSettings();

    ui->setupUi(this);
    ui->clearCallsButton->hide();
    installEventFilter(this);
    ui->onlyPage->installEventFilter(this);
    ui->titleHFrame->installEventFilter(this);
    new RoomSurround(ui->onlyPageBorder, ui->onlyPage);

    settingsMenu = new SettingsMenu(this);
    settingsMenu->hide();
    settingsExpanded = new SettingsExpanded(db.get(), this);
    settingsExpanded->hide();
    roomLayoutWizardForm = new RoomLayoutWizardForm(this);
    roomLayoutWizardForm->hide();
    stationAssignmentWizard = new StationAssignmentWizard(this);
    stationAssignmentWizard->hide();
    teacherChangeForm = new TeacherChangeForm(this);
    teacherChangeForm->hide();
    volumeMenu = new VolumeMenu(this);
    volumeMenu->hide();
    ui->groupPresetNameLabel->setText(QString());
    groupPresetSaveForm = new GroupPresetSaveForm(this);
    groupPresetSaveForm->hide();
    groupPresetRecallForm = new GroupPresetRecallForm(this);
    groupPresetRecallForm->hide();
    ui->groupPresetFrame->hide();
    loginSplashForm = new LoginSplashForm(this);
    loginSplashForm->ui->outerFrame->installEventFilter(this);
    loginSplashForm->showPageByProgram(loginSplashForm->ui->connectPage);
    loginAddTeacherForm = new LoginAddTeacherForm(this);
    loginAddTeacherForm->hide();
    loginAddClassForm = new LoginAddClassForm(this);
    loginAddClassForm->hide();
    helpDialogForm = new HelpDialogForm(this);
    helpDialogForm->hide();
    wizardCompleteForm = new WizardCompleteForm(this);
    wizardCompleteForm->hide();

    ui->performanceButton->installEventFilter(this);
    ui->footerStackedWidget->setCurrentWidget(ui->footerPlayPage);
    ui->allCallStudentInstrumentsStack->setCurrentWidget(ui->studentInstrumentsPage);
    ui->performanceStackedWidget->setCurrentWidget(ui->performancePage);
    ui->performanceButton->hide();
    ui->titleStackedWidget->setCurrentWidget(ui->titlePlayPage);

    const QList<QPushButton*> groupButtons =
        findChildren<QPushButton*>(QRegularExpression(QStringLiteral("groupActionButton_*")));
    for (QPushButton* button : groupButtons) {
        button->setText(QString());
        connect(button, &QPushButton::clicked, button,
                [this, button] { joinSelectedFramesToGroup(button); });
    }

    for (int i = 0; i < INITIAL_STATION_TILES; ++i) {
        auto* box = new StudentBox(0, ui->onlyPage);
        box->hide();
        studentBoxes.push_back(box);
    }

    // Centred on the primary screen, and kept whole in its work area at the
    // minimum size that main then gives the window from the same corner.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QRect free = screen->availableGeometry();
        const QPoint centred =
            area.topLeft() + QPoint((area.width() - width()) / 2, (area.height() - height()) / 2);
        move(std::max(free.left(), std::min(centred.x(), free.right() + 1 - minimumWidth())),
             std::max(free.top(), std::min(centred.y(), free.bottom() + 1 - minimumHeight())));
    }

    connect(settingsMenu->ui->teacherClassStudentButton, &QPushButton::clicked,
            settingsMenu->ui->teacherClassStudentButton, [this](bool) {
                settingsExpanded->ui->stackedWidget->setCurrentWidget(
                    settingsExpanded->ui->teacherClassPage);
                showDialog(settingsExpanded);
            });
    connect(settingsMenu->ui->roomLayoutButton, &QPushButton::clicked, this,
            &MainWindow::enterRoomLayoutMode);

    connect(roomLayoutWizardForm, &RoomLayoutWizardForm::layoutRoomAutomatically, this,
            &MainWindow::layoutRoomAutomatically);

    setProperty("lastPerformanceButtonRelease", 0);
    connect(&performanceClickTimer, &QTimer::timeout, &performanceClickTimer,
            [this] { performanceSingleClick(); });
    performanceClickTimer.setSingleShot(true);

    pairingTimer = new QTimer(this);
    connect(pairingTimer, &QTimer::timeout, pairingTimer, [this] { pairingTimerTick(); });
    if (startupFailure.isEmpty()) {
        pairingTimer->start(PAIRING_TICK_MS);
    }
    transferTimer.setSingleShot(true);
    connect(&transferTimer, &QTimer::timeout, &transferTimer, [this] { transferTimerExpired(); });
    tuWatchdogTimer = new QTimer(this);
    connect(tuWatchdogTimer, &QTimer::timeout, tuWatchdogTimer, [this] { tuWatchdogTimeout(); });

    tavikState.senderKind.set(SENDER_KIND_CONTROL_APPLICATION);

    initSockets(boundControlSocket);

    mixerStateChanged();

    qDebug() << "MainWindow::MainWindow() done";
}

MainWindow::~MainWindow()
{
    // Hidden while the database and the form still exist: the screens' hide
    // and focus-out handlers run now (a class name being edited is saved)
    // instead of during the teardown of the widgets, after both are gone.
    hide();
    // No notice is shown or withdrawn any more.
    unsentChanges.setNotedObserver(nullptr);
    db->closeDatabase();
    if (startupFailure.isEmpty()) {
        databaseLeft();
    }
    ui.reset();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing needs no confirmation.
    Q_UNUSED(event)
}

void MainWindow::setButtonColor(QPushButton* button, QColor color)
{
    const QString sheet = QStringLiteral("QPushButton { background-color: rgb(%1, %2, %3); }")
                              .arg(color.red())
                              .arg(color.green())
                              .arg(color.blue());
    button->setProperty("color", color);
    button->setStyleSheet(sheet);
    button->style()->unpolish(button);
    button->style()->polish(button);
}
