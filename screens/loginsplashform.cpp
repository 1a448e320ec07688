#include "screens/loginsplashform.h"

#include "console/mainwindow.h"
#include "console/sortbyobjectname.h"
#include "database/tavikdatabaseinterface.h"
#include "link/setmacaddressform.h"
#include "screens/loginaddclassform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QList>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <algorithm>

namespace {

constexpr int MAC_FORM_RAISE = 150;

// The push buttons of a family ("teacherLoginButton_00", "_01", ...) in the
// order of their names.
QList<QPushButton*> buttonFamily(const QWidget* parent, const QString& pattern)
{
    QList<QPushButton*> buttons = parent->findChildren<QPushButton*>(QRegularExpression(pattern));
    std::sort(buttons.begin(), buttons.end(), sortByObjectName);
    return buttons;
}

// Walks the buttons in order together with the items (teachers or classes):
// each button is hidden first; while items remain, it takes the next one's
// name, loses its earlier connections, gets what `bind` connects and is
// shown. Returns how many buttons took an item.
template <typename Item, typename Bind>
int assignButtons(const QList<QPushButton*>& buttons, const QList<Item>& items, Bind bind)
{
    int assigned = 0;
    for (QPushButton* button : buttons) {
        button->hide();
        if (assigned == items.size()) {
            continue;
        }
        const Item& item = items.at(assigned++);
        button->setText(item.name);
        button->disconnect();
        bind(button, item);
        button->show();
    }
    return assigned;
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

    ui->tavikVersionLabel->setText(
        QStringLiteral("Tavik Version: %1").arg(QCoreApplication::applicationVersion()));
    ui->stackedWidget->setCurrentWidget(ui->connectPage);
    connect(mw, &MainWindow::teacherRefresh, this, &LoginSplashForm::refreshTeachers);
    connect(mw, &MainWindow::refreshClasses, this, &LoginSplashForm::refreshClasses);
    ui->exitDemoModeButton->hide();
}

void LoginSplashForm::refreshTeachers()
{
    const QList<QPushButton*> buttons = buttonFamily(this, QStringLiteral("teacherLoginButton_*"));
    QList<Teacher> teachers;
    mw->db->forEachTeacher([&teachers](const Teacher& teacher) { teachers.append(teacher); });

    assignButtons(buttons, teachers, [this](QPushButton* button, const Teacher& teacher) {
        connect(button, &QPushButton::clicked, this,
                [this, teacher] { teacherButtonClicked(teacher.id, teacher.name); });
    });
}

void LoginSplashForm::refreshClasses(int teacherId)
{
    const QList<QPushButton*> buttons = buttonFamily(this, QStringLiteral("classLoginButton_*"));
    QList<Class> classes;
    mw->db->forEachClass(teacherId, [&classes](const Class& c) { classes.append(c); });

    // The centred "Add a Class" shows exactly when the teacher has no class.
    ui->addFirstClassButton->show();
    const int offered =
        assignButtons(buttons, classes, [this, teacherId](QPushButton* button, const Class& c) {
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

void LoginSplashForm::teacherButtonClicked(int teacherId, const QString& name)
{
    refreshClasses(teacherId);
    mw->loginAddClassForm->teacherId = teacherId;
    ui->selectClassLabel->setText(QStringLiteral("Select a class for ") + name +
                                  QStringLiteral("."));
    const auto* button = qobject_cast<const QPushButton*>(sender());
    ui->addClassButton->setVisible(button == nullptr ||
                                   button->text() != QLatin1String("Default Teacher"));
    ui->stackedWidget->setCurrentWidget(ui->classPage);
}

void LoginSplashForm::showEvent(QShowEvent* event)
{
    qDebug() << "showEvent................";
    ui->exitDemoModeButton->setVisible(mw->demoMode);
    if (ui->stackedWidget->currentWidget() != ui->connectPage && mw->importTimer == nullptr) {
        qDebug() << "Checking if default class has been set up.......";
        const int numStations = mw->db->getStationCount();
        qDebug() << "numStations = " << numStations;
    }
    if (event != nullptr) {
        QWidget::showEvent(event);
    }
}

LoginSplashForm::~LoginSplashForm()
{
    delete ui;
}
