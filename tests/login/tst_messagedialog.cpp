#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "link/tftppacket.h"
#include "screens/confirmdatabaserestoreform.h"
#include "ui_helpdialogform.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTemporaryDir>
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
    // The show events of the dialogs underneath and the callbacks, in order;
    // it outlives the window, whose dialogs may still write to it.
    QStringList log;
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
    QVERIFY(startWindow());
}

void TestMessageDialog::cleanup()
{
    stopWindow();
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
    // The whole notice, its end included, and no mark of the reason shown.
    QVERIFY2(text.startsWith(before) && text.endsWith(after), qPrintable(text));
    const QString shown = text.mid(before.size(), text.size() - before.size() - after.size());
    const QString sent = QString::fromUtf8(reason);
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
    using Refusal = BackupCheck::Refusal;
    const QString none;
    QTest::newRow("disk full") << int(MainWindow::DiskFull) << none << Refusal::None << none;
    QTest::newRow("copy refused") << int(MainWindow::CopyRefused) << none << Refusal::None << none;
    QTest::newRow("unit silent") << int(MainWindow::UnitSilent) << none << Refusal::None << none;
    QTest::newRow("keep failed") << int(MainWindow::KeepFailed) << none << Refusal::None << none;
    QTest::newRow("unit refused") << int(MainWindow::UnitRefused) << none << Refusal::None << none;
    QTest::newRow("change not noted as unsent")
        << int(MainWindow::RecordNotNoted) << none << Refusal::None << none;
    QTest::newRow("not taken: the disk is full")
        << int(MainWindow::TakeFailed) << QStringLiteral("the disk is full") << Refusal::None
        << none;
    QTest::newRow("not taken: its file could not be written")
        << int(MainWindow::TakeFailed) << QStringLiteral("its file could not be written")
        << Refusal::None << none;
    for (const auto& [name, refusal] :
         {std::pair<const char*, Refusal>{"another version", Refusal::OtherVersion},
          {"no teacher", Refusal::NoTeacher},
          {"damaged", Refusal::Damaged},
          {"not a database", Refusal::NotADatabase}}) {
        QTest::newRow(qPrintable(QStringLiteral("unit's copy not used: %1").arg(name)))
            << int(MainWindow::UnitCopyUnusable) << none << refusal << none;
    }
    for (const Refusal refusal : {Refusal::Unreadable, Refusal::NotADatabase, Refusal::OtherVersion,
                                  Refusal::NoTeacher, Refusal::Damaged}) {
        BackupCheck check;
        check.refusal = refusal;
        QTest::newRow(qPrintable(QStringLiteral("restore refused: %1").arg(check.teacherText())))
            << -1 << none << Refusal::None << check.teacherText();
    }
    QTest::newRow("restore refused: its log beside it")
        << -1 << none << Refusal::None
        << ConfirmDatabaseRestoreForm::sideFileCause(QStringLiteral("/backups/school.db-wal"));
    QTest::newRow("restore refused: a journal beside it")
        << -1 << none << Refusal::None
        << ConfirmDatabaseRestoreForm::sideFileCause(QStringLiteral("/backups/school.db-journal"));
    QTest::newRow("restore refused: not a file")
        << -1 << none << Refusal::None << ConfirmDatabaseRestoreForm::notAFileCause();
}

// Each notice of the unit's copy, and each refusal of a restore, whole within the
// message dialog.
void TestMessageDialog::noticesFit()
{
    QFETCH(int, trouble);
    QFETCH(QString, cause);
    QFETCH(BackupCheck::Refusal, refusal);
    QFETCH(QString, restoreCause);
    if (!restoreCause.isEmpty()) {
        window->showSimpleDialog(
            QStringLiteral("Restore Refused"),
            ConfirmDatabaseRestoreForm::refusedText(
                QStringLiteral("/backups/Backup of the classroom database before the spring "
                               "concert, Tuesday 3 March, second copy from the staff room.db"),
                restoreCause),
            [] {});
    } else {
        // What an export's trouble is told of: a change not yet on the unit.
        window->unsentChanges.noteChange();
        window->takeFailedCause = cause;
        window->unitCopyRefusal = refusal;
        window->unitRefusalReason = QStringLiteral("disk full");
        window->reportExportTrouble(MainWindow::ExportTrouble(trouble));
    }
    HelpDialogForm* help = window->helpDialogForm;
    QTRY_VERIFY(help->isVisible());

    QLabel* message = help->ui->helpLabel;
    QVERIFY2(message->height() >= message->heightForWidth(message->width()),
             qPrintable(QStringLiteral("%1 < %2: %3")
                            .arg(message->height())
                            .arg(message->heightForWidth(message->width()))
                            .arg(message->text())));
    const QRect inside = message->geometry().translated(message->parentWidget()->mapTo(help, {}));
    QVERIFY(QRect(QPoint(0, 0), help->size()).contains(inside));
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
    const QString folder = data->filePath(QStringLiteral("gone"));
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
