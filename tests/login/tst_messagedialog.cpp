#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "database/tavikdatabase.h"
#include "link/tftppacket.h"
#include "screens/confirmdatabaserestoreform.h"
#include "screens/loginsplashform.h"
#include "ui_helpdialogform.h"
#include "ui_loginsplashform.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <utility>

Q_DECLARE_METATYPE(BackupCheck::Refusal)

// The message dialog shown through MainWindow::showSimpleDialog, stacked over
// whatever dialog is current. Runs in a namespace (the window binds UDP 8080
// and broadcasts).
class TestMessageDialog : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void shownOverTheCurrentDialog();
    void secondMessageReplacesTheFirst();
    void okHandsBackBeforeTheCallback();
    void noCurrentDialog();
    void longTextWraps();
    void unitsReasonFits_data();
    void unitsReasonFits();
    void noticesFit_data();
    void noticesFit();
    void recordNoticeRoads_data();
    void recordNoticeRoads();

private:
    // The window made anew over the same data directory, as the program's
    // next start; false when it was not shown.
    bool startAgain();
    // The notice of changes kept in a file that `road` ends with, through
    // that road.
    void keepChanges(const QString& road);

    // The show events of the dialogs underneath and the callbacks, in order;
    // it outlives the window, whose dialogs may still write to it.
    QStringList log;
    // A home directory of a user's for each case, with the data directory
    // where the program keeps it there: the messages name its files as the
    // teacher sees them ("~/.local/share/Zelvor Ondrel/...").
    std::unique_ptr<QTemporaryDir> home;
};

namespace {

// A dialog that notes its show events in the list the callbacks write too.
class ProbeDialog : public QWidget {
public:
    ProbeDialog(QStringList* log, QWidget* parent) : QWidget(parent), log(log) { resize(200, 100); }

protected:
    void showEvent(QShowEvent* event) override
    {
        log->append(QStringLiteral("show"));
        QWidget::showEvent(event);
    }

private:
    QStringList* log;
};

} // namespace

void TestMessageDialog::initTestCase()
{
    nameApplication();
}

void TestMessageDialog::init()
{
    log.clear();
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    qputenv("HOME", home->path().toUtf8());
    qputenv("XDG_DATA_HOME", (home->path() + QStringLiteral("/.local/share")).toUtf8());
    window = std::make_unique<MainWindow>();
    QVERIFY(showWindow());
}

bool TestMessageDialog::startAgain()
{
    window.reset();
    window = std::make_unique<MainWindow>();
    return showWindow();
}

void TestMessageDialog::cleanup()
{
    stopWindow();
    home.reset();
}

void TestMessageDialog::form()
{
    HelpDialogForm* help = window->helpDialogForm;
    QVERIFY(help->isHidden());
    QVERIFY(!help->callback);
    QCOMPARE(help->objectName(), QStringLiteral("HelpDialogForm"));
    QCOMPARE(help->size(), QSize(280, 190));
    QCOMPARE(help->minimumSize(), QSize(280, 190));
    QCOMPARE(help->maximumSize(), QSize(280, 200));
    QCOMPARE(help->ui->label_2->text(), QStringLiteral("Help"));
    QCOMPARE(help->ui->helpLabel->text(), QStringLiteral("This is a help message."));
    QCOMPARE(help->ui->okButton->text(), QStringLiteral("OK"));
    QVERIFY(help->ui->okButton->isDefault());
    QCOMPARE(help->ui->buttonFrame->height(), 50);
}

void TestMessageDialog::shownOverTheCurrentDialog()
{
    auto* below = new ProbeDialog(&log, window.get());
    window->showDialog(below);
    log.clear();

    window->showSimpleDialog(QStringLiteral("Success!"),
                             QStringLiteral("Your system has been reset."),
                             [this] { log.append(QStringLiteral("callback")); });
    HelpDialogForm* help = window->helpDialogForm;
    QVERIFY(help->isVisible());
    QCOMPARE(help->ui->label_2->text(), QStringLiteral("Success!"));
    QCOMPARE(help->ui->helpLabel->text(), QStringLiteral("Your system has been reset."));
    // The dialog underneath stays current and waits, disabled.
    QVERIFY(!below->isEnabled());
    QVERIFY(below->isVisible());
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(below));
    QVERIFY(log.isEmpty());
}

void TestMessageDialog::secondMessageReplacesTheFirst()
{
    auto* below = new ProbeDialog(&log, window.get());
    window->showDialog(below);

    window->showSimpleDialog(QStringLiteral("First"), QStringLiteral("one"),
                             [this] { log.append(QStringLiteral("first callback")); });
    window->showSimpleDialog(QStringLiteral("Second"), QStringLiteral("two"),
                             [this] { log.append(QStringLiteral("second callback")); });
    HelpDialogForm* help = window->helpDialogForm;
    QCOMPARE(help->ui->label_2->text(), QStringLiteral("Second"));
    QCOMPARE(help->ui->helpLabel->text(), QStringLiteral("two"));
    QVERIFY(help->isVisible());
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(below));
    log.clear();

    help->ui->okButton->click();
    QCOMPARE(log, QStringList({QStringLiteral("show"), QStringLiteral("second callback")}));
    QVERIFY(!log.contains(QStringLiteral("first callback")));
}

void TestMessageDialog::okHandsBackBeforeTheCallback()
{
    auto* below = new ProbeDialog(&log, window.get());
    window->showDialog(below);
    HelpDialogForm* help = window->helpDialogForm;
    bool hiddenInCallback = false;
    window->showSimpleDialog(QStringLiteral("There was a problem!"), QStringLiteral("Again."),
                             [this, &hiddenInCallback, help] {
                                 hiddenInCallback = help->isHidden();
                                 log.append(QStringLiteral("callback"));
                             });
    log.clear();

    help->ui->okButton->click();
    QCOMPARE(log, QStringList({QStringLiteral("show"), QStringLiteral("callback")}));
    QVERIFY(hiddenInCallback);
    QVERIFY(help->isHidden());
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(below));
    // Nothing stacked is left on the message: a later hide hands nothing back.
    QVERIFY(!help->property("showDialogStacked").isValid());
    QVERIFY(!help->property("showDialogStacked_parent").isValid());
    log.clear();
    help->show();
    help->hide();
    QVERIFY(log.isEmpty());
}

void TestMessageDialog::noCurrentDialog()
{
    // Visible, but not the current dialog.
    auto* other = new ProbeDialog(&log, window.get());
    other->show();
    window->hideCurrentDialog();
    log.clear();

    int calls = 0;
    window->showSimpleDialog(QStringLiteral("Note"), QStringLiteral("Text"), [&calls] { ++calls; });
    QVERIFY(other->isEnabled());
    QVERIFY(window->currentDialog == nullptr);

    window->helpDialogForm->ui->okButton->click();
    QCOMPARE(calls, 1);
    QVERIFY(log.isEmpty());
    QVERIFY(other->isEnabled());
    QVERIFY(window->currentDialog == nullptr);
}

void TestMessageDialog::longTextWraps()
{
    HelpDialogForm* help = window->helpDialogForm;
    const QString text = QStringLiteral(
        "Incorrect confirmation word. You must type in YES (in all caps) if you want to perform a "
        "Factory Reset.");
    window->showSimpleDialog(QStringLiteral("There was a problem!"), text, [] {});
    QCoreApplication::processEvents();

    QCOMPARE(help->width(), 280);
    QLabel* message = help->ui->helpLabel;
    QLabel* title = help->ui->label_2;
    const int line = message->fontMetrics().height();
    // Wider than the panel on one line: it wraps onto several, inside it.
    QVERIFY(message->fontMetrics().horizontalAdvance(text) > 280);
    QVERIFY(message->wordWrap());
    const QRect inside = message->geometry().translated(message->parentWidget()->mapTo(help, {}));
    QVERIFY2(QRect(0, 0, 280, help->height()).contains(inside),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(inside.x())
                            .arg(inside.y())
                            .arg(inside.width())
                            .arg(inside.height())));
    // 2.6 widths of text: more than two lines.
    QVERIFY(message->heightForWidth(message->width()) > 2 * line);
    QVERIFY(message->height() >= message->heightForWidth(message->width()));
    // The title stays on one line, inside the panel.
    QVERIFY(!title->wordWrap());
    QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->width());
    QVERIFY(title->width() <= 280);
    QVERIFY(title->height() < 2 * title->fontMetrics().height());
}

void TestMessageDialog::unitsReasonFits_data()
{
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<bool>("whole");
    // The reason alone, without the notice's sentence around it: room for
    // its lines, none for its width.
    QTest::addColumn<bool>("alone");
    QTest::newRow("a short reason") << QByteArray("disk full") << true << false;
    QTest::newRow("a short reason that ends with its own mark")
        << QString::fromUtf8("disk full…").toUtf8() << true << false;
    QTest::newRow("wide letters") << QByteArray("WWWWWW MMMMMM WWWWWW MMMMMM WWWWWW MMMMMM WWWWWW")
                                  << false << false;
    QTest::newRow("one long word")
        << QByteArray("Speicherkartenplatzueberschreitungsmeldung") << false << false;
    QTest::newRow("one long word of wide letters") << QByteArray(40, 'W') << false << false;
    QTest::newRow("one long word alone") << QByteArray(40, 'W') << false << true;
    QTest::newRow("Chinese")
        << QString::fromUtf8("存储卡已满无法保存数据库副本请删除旧文件后重试一次谢谢您的耐心等待")
               .toUtf8()
        << false << false;
    QTest::newRow("emoji")
        << QString::fromUtf8("card full 💾💾💾 remove 🗑️🗑️ old copies 📁📁📁 "
                             "then try again 🔁🔁🔁 please 🙏🙏🙏")
               .toUtf8()
        << false << false;
}

void TestMessageDialog::unitsReasonFits()
{
    QFETCH(QByteArray, reason);
    QFETCH(bool, whole);
    QFETCH(bool, alone);
    // The notice of a copy the unit refused, with the reason as the unit
    // sent it.
    const QString given = TftpPacket::parse(TftpPacket::makeError(3, reason)).errorReason();
    const QString before =
        alone ? QString()
              : QStringLiteral("Your change is saved on this computer, but the unit refused the "
                               "copy: ");
    const QString after = alone ? QString() : QStringLiteral(". It is sent again later.");
    HelpDialogForm* help = window->helpDialogForm;
    window->showSimpleDialog(QStringLiteral("Not Yet on the Teacher Unit"), before + given + after,
                             [] {});
    QCoreApplication::processEvents();
    QVERIFY(help->isVisible());

    QLabel* message = help->ui->helpLabel;
    const QString text = message->text();
    const QString sent = QString::fromUtf8(reason);
    // A reason that ends with "…" (cut short here, or so sent) ends the
    // sentence with it: the sentence's full stop goes, one mark stays.
    const QChar mark(0x2026);
    const QString end = !after.isEmpty() && (!whole || sent.endsWith(mark)) ? after.mid(1) : after;
    QVERIFY2(!text.contains(QString(mark) + QLatin1Char('.')), qPrintable(text));
    // The whole notice, its end included, and no mark of the reason shown.
    QVERIFY2(text.startsWith(before) && text.endsWith(end), qPrintable(text));
    const QString shown = text.mid(before.size(), text.size() - before.size() - end.size());
    if (whole) {
        QCOMPARE(shown, sent);
    } else {
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        const QString kept = shown.chopped(1);
        QVERIFY2(!kept.isEmpty() && sent.startsWith(kept), qPrintable(shown));
        // Cut after a whole word where the reason has words.
        if (sent.contains(QLatin1Char(' '))) {
            QCOMPARE(sent.at(kept.size()), QLatin1Char(' '));
        }
        // No half of a pair of surrogates.
        QVERIFY(!kept.back().isHighSurrogate());
    }
    // Within the dialog: no line wider than the label, all of them within
    // its height, and the label inside the panel.
    const QRect drawn = message->fontMetrics().boundingRect(
        QRect(0, 0, message->contentsRect().width(), 10000), Qt::TextWordWrap, text);
    QVERIFY2(drawn.width() <= message->contentsRect().width(),
             qPrintable(QString::number(drawn.width())));
    QVERIFY2(message->height() >= message->heightForWidth(message->width()),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(message->height())
                            .arg(message->heightForWidth(message->width()))));
    const QRect inside = message->geometry().translated(message->parentWidget()->mapTo(help, {}));
    QVERIFY(QRect(QPoint(0, 0), help->size()).contains(inside));
}

void TestMessageDialog::noticesFit_data()
{
    QTest::addColumn<int>("trouble");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<BackupCheck::Refusal>("refusal");
    // Not a notice of the unit's copy but the restore's refusal for this
    // cause, of a file whose name is longer than the message has room for.
    QTest::addColumn<QString>("restoreCause");
    // For a notice of changes kept in a file (trouble 0): the road that
    // keeps them.
    QTest::addColumn<QString>("road");
    using Refusal = BackupCheck::Refusal;
    const QString none;
    const auto trouble = [&none](const char* name, MainWindow::ExportTrouble kind,
                                 const QString& cause = QString(),
                                 Refusal refusal = Refusal::None) {
        QTest::newRow(name) << int(kind) << cause << refusal << none << none;
    };
    trouble("disk full", MainWindow::DiskFull);
    trouble("copy refused", MainWindow::CopyRefused);
    trouble("unit silent", MainWindow::UnitSilent);
    trouble("keep failed", MainWindow::KeepFailed);
    trouble("unit refused", MainWindow::UnitRefused);
    trouble("change not noted as unsent", MainWindow::RecordNotNoted);
    trouble("not taken: the disk is full", MainWindow::TakeFailed,
            QStringLiteral("the disk is full"));
    trouble("not taken: its file could not be written", MainWindow::TakeFailed,
            QStringLiteral("its file could not be written"));
    for (const auto& [name, refusal] :
         {std::pair<const char*, Refusal>{"unit's copy not used: another version",
                                          Refusal::OtherVersion},
          {"unit's copy not used: no teacher", Refusal::NoTeacher},
          {"unit's copy not used: damaged", Refusal::Damaged},
          {"unit's copy not used: not a database", Refusal::NotADatabase}}) {
        trouble(name, MainWindow::UnitCopyUnusable, none, refusal);
    }
    for (const char* road : {"another computer's copy taken", "the unit's copy taken to be safe",
                             "a database that could not be opened", "demo mode that did not end",
                             "demo mode's database not put back", "a factory reset in demo mode"}) {
        QTest::newRow(qPrintable(QStringLiteral("kept: %1").arg(QLatin1String(road))))
            << 0 << none << Refusal::None << none << QString::fromLatin1(road);
    }
    for (const Refusal refusal : {Refusal::Unreadable, Refusal::NotADatabase, Refusal::OtherVersion,
                                  Refusal::NoTeacher, Refusal::Damaged}) {
        BackupCheck check;
        check.refusal = refusal;
        QTest::newRow(qPrintable(QStringLiteral("restore refused: %1").arg(check.teacherText())))
            << -1 << none << Refusal::None << check.teacherText() << none;
    }
    QTest::newRow("restore refused: its log beside it")
        << -1 << none << Refusal::None
        << ConfirmDatabaseRestoreForm::sideFileCause(QStringLiteral("/backups/school.db-wal"))
        << none;
    QTest::newRow("restore refused: a journal beside it")
        << -1 << none << Refusal::None
        << ConfirmDatabaseRestoreForm::sideFileCause(QStringLiteral("/backups/school.db-journal"))
        << none;
    QTest::newRow("restore refused: not a file")
        << -1 << none << Refusal::None << ConfirmDatabaseRestoreForm::notAFileCause() << none;
}

void TestMessageDialog::keepChanges(const QString& road)
{
    // A change the unit lacks, as each of these roads finds it.
    window->unsentChanges.noteChange();
    const QString dataDirectory =
        QFileInfo(TavikDatabase::getDBPath(QStringLiteral("ondrel.db"))).path();
    const QString keptForDemo =
        QDir(dataDirectory).filePath(QStringLiteral("ondrel-before-demo.db"));
    // The database kept for demo mode damaged in place, so that it cannot be
    // put back.
    const auto damageKeptForDemo = [&keptForDemo] {
        QFile file(keptForDemo);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray(1024, 'x')), qint64(1024));
    };
    LoginSplashForm* login = window->loginSplashForm;
    if (road.contains(QLatin1String("copy taken"))) {
        // The unit's copy at a pairing, another console's as far as the
        // record can tell, or one the record cannot place.
        if (road.startsWith(QLatin1String("another"))) {
            window->unsentChanges.noteTaken({0x1111, 4096});
            window->unsentChanges.noteChange();
        }
        const QString copy = home->filePath(QStringLiteral("unit-copy.db"));
        QVERIFY(window->db->backupDatabaseToFile(copy));
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        window->importTimer = new QTimer(window.get());
        window->settleUnitDatabase({0x5eed, 4096}, file.readAll());
    } else if (road.startsWith(QLatin1String("a database that could not"))) {
        // The next start finds no database of this program's in its file.
        window.reset();
        const QString database = QDir(dataDirectory).filePath(QStringLiteral("ondrel.db"));
        for (const QString& log : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile::remove(database + log);
        }
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(QByteArray(4096, 'x')), qint64(4096));
        file.close();
        QVERIFY(startAgain());
    } else {
        // Demo Mode chosen with the change unsent: the database is kept.
        login->ui->demoModeButton->click();
        QVERIFY(QFileInfo::exists(keptForDemo));
        if (road.startsWith(QLatin1String("demo mode that did not end"))) {
            // The program ended in demo mode; its next start cannot put the
            // kept database back.
            window.reset();
            damageKeptForDemo();
            QVERIFY(startAgain());
        } else if (road.startsWith(QLatin1String("demo mode's database"))) {
            damageKeptForDemo();
            login->ui->exitDemoModeButton->click();
        } else {
            QVERIFY(window->factoryReset());
        }
    }
}

// Each notice of the unit's copy and of changes kept in a file, as its road
// gives it, and each refusal of a restore, whole within the message dialog at the smallest window,
// its last line above the rule over OK by the dialog's margin (the same cases run at twice the
// scale as tst_messagedialog2x).
void TestMessageDialog::noticesFit()
{
    QFETCH(int, trouble);
    QFETCH(QString, cause);
    QFETCH(BackupCheck::Refusal, refusal);
    QFETCH(QString, restoreCause);
    QFETCH(QString, road);
    if (!restoreCause.isEmpty()) {
        window->showSimpleDialog(
            QStringLiteral("Restore Refused"),
            ConfirmDatabaseRestoreForm::refusedText(
                QStringLiteral("/backups/Backup of the classroom database before the spring "
                               "concert, Tuesday 3 March, second copy from the staff room.db"),
                restoreCause),
            [] {});
    } else if (trouble != 0) {
        // What an export's trouble is told of: a change not yet on the unit.
        window->unsentChanges.noteChange();
        window->takeFailedCause = cause;
        window->unitCopyRefusal = refusal;
        window->unitRefusalReason = QStringLiteral("disk full");
        window->reportExportTrouble(MainWindow::ExportTrouble(trouble));
    } else {
        keepChanges(road);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    window->resize(window->minimumSize());
    HelpDialogForm* help = window->helpDialogForm;
    QTRY_VERIFY(help->isVisible());
    if (trouble == 0) {
        QCOMPARE(help->ui->label_2->text(), QStringLiteral("Changes Kept in a File"));
        QVERIFY2(help->ui->helpLabel->text().contains(QStringLiteral("~/\u200b.local/")),
                 qPrintable(help->ui->helpLabel->text()));
    }

    QLabel* message = help->ui->helpLabel;
    const QString text = message->text();
    const int lines = message->heightForWidth(message->width());
    QVERIFY2(message->height() >= lines,
             qPrintable(QStringLiteral("%1 < %2: %3").arg(message->height()).arg(lines).arg(text)));
    const QRect inside = message->geometry().translated(message->parentWidget()->mapTo(help, {}));
    QVERIFY(QRect(QPoint(0, 0), help->size()).contains(inside));
    // The lines as the label draws them, centred in its height, end above
    // the rule (the top border of OK's frame) by the margin the text has at
    // its sides.
    const int lastLine = inside.top() + (inside.height() + lines) / 2;
    const int rule = help->ui->buttonFrame->mapTo(help, QPoint(0, 0)).y();
    const int margin = help->ui->topFrame->layout()->contentsMargins().left();
    QVERIFY2(margin > 0, qPrintable(QString::number(margin)));
    QVERIFY2(rule - lastLine >= margin,
             qPrintable(QStringLiteral("the last line ends %1 px above the rule, not %2: %3")
                            .arg(rule - lastLine)
                            .arg(margin)
                            .arg(text)));
}

void TestMessageDialog::recordNoticeRoads_data()
{
    // How the notice that a change could not be noted as unsent meets the
    // export's own: the export's ("saved on this computer, sent by itself")
    // waiting behind it, on the screen already, or told by its caller.
    QTest::addColumn<QString>("road");
    QTest::newRow("the export's notice waits until the record is stored") << "held";
    QTest::newRow("the export's notice on the screen gives way") << "on screen";
    QTest::newRow("the caller tells of the export itself") << "caller";
}

void TestMessageDialog::recordNoticeRoads()
{
    QFETCH(QString, road);
    HelpDialogForm* help = window->helpDialogForm;
    const auto titled = [help](const char* title) {
        return help->isVisible() && help->ui->label_2->text() == QLatin1String(title);
    };
    constexpr char NOT_NOTED[] = "Change Not Noted as Unsent";
    constexpr char NOT_ON_UNIT[] = "Not Yet on the Teacher Unit";
    // The record in a folder that is not there: it cannot be stored, and
    // there is nothing to overwrite, as on a full disk without one.
    const QString folder = home->filePath(QStringLiteral("gone"));
    MainWindow* w = window.get();
    const auto breakRecord = [w, folder] {
        w->unsentChanges = UnsentChanges(folder + QStringLiteral("/record"));
        w->unsentChanges.setNotedObserver([w] { w->unsentChangesNoted(); });
        w->unsentChanges.load();
        return !w->unsentChanges.isStored();
    };
    if (road == QLatin1String("on screen")) {
        window->noteDatabaseChanged();
        window->reportExportTrouble(MainWindow::DiskFull);
        QTRY_VERIFY(titled(NOT_ON_UNIT));
    }
    QVERIFY(breakRecord());
    window->noteDatabaseChanged();
    if (road != QLatin1String("on screen")) {
        window->reportExportTrouble(MainWindow::DiskFull);
        // Only the export's trouble slows its retries.
        QCOMPARE(window->exportRetryMs, 2 * EXPORT_RETRY_MS);
    }
    if (road == QLatin1String("caller")) {
        window->exportTroubleToldByCaller();
        window->showSimpleDialog(QStringLiteral("Station Assignment"),
                                 QStringLiteral("The student names could not be sent."), [] {});
        help->ui->okButton->click();
    }
    QTRY_VERIFY(titled(NOT_NOTED));
    if (road == QLatin1String("caller")) {
        return;
    }
    if (road == QLatin1String("held")) {
        help->ui->okButton->click();
        QTest::qWait(3 * PAIRING_TICK_MS);
        QVERIFY(help->isHidden());
    }
    // The record can be written again: the next change stores it, the
    // notice goes, and the export's, true now, is told.
    QVERIFY(QDir().mkpath(folder));
    window->noteDatabaseChanged();
    QVERIFY(window->unsentChanges.isStored());
    QTRY_VERIFY(titled(NOT_ON_UNIT));
}

QTEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
