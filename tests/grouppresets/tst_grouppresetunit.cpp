#include "classroom.h"
#include "console/mainwindow.h"
#include "screens/grouppresetrecallform.h"
#include "screens/grouppresetsaveform.h"
#include "screens/grouprenameform.h"
#include "screens/loginsplashform.h"
#include "testfiles.h"
#include "ui_grouppresetrecallform.h"
#include "ui_grouprenameform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QDir>
#include <QHostAddress>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <memory>

// The group presets with the simulated Teacher Unit, end to end: a save sends
// the database once and the unit's copy holds the preset; Cancel, a recall
// and the automatic groupings send no database, and a recall gives the unit
// the routing of the groups it restores in one record. Runs in the
// namespaces of zo-netns-run --unit: the window binds UDP 8080 and
// broadcasts.
class TestGroupPresetUnit : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveSendsTheDatabaseOnce();
    void otherActionsSendNoDatabase_data();
    void otherActionsSendNoDatabase();
    void recallSendsTheRoutingOfTheSavedGroups();

private:
    void showClass(int split, int stations);
    // Names the preset at position k of the current class and saves the
    // room's groups into it, as the teacher does.
    void saveAs(int k, const QString& name);
    QPushButton* recallButton(int k) const;
    // The unit's last received record, once its sequence number is `sequence`.
    QByteArray unitRecordWithSequence(quint32 sequence);
    QString unitStatus(const QString& key) { return unit->status(key); }
    QString tempPath(const QString& name) const { return temp->filePath(name); }

    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UnitSimulator> unit;
    int classId = 0;
};

namespace {

// Bounds for waits on the unit; they only keep a broken run from hanging.
constexpr int TRANSFER_WAIT_MS = 10000;
// After the record of an action has arrived, a database sent with it would
// have arrived too (both leave before the action returns); this leaves the
// unit's file service time to count it.
constexpr int SETTLE_MS = 1000;

quint32 sequenceOf(const QByteArray& record)
{
    tavik_state state{};
    std::memcpy(&state, record.constData(), sizeof(state));
    return state.sequence.get();
}

QByteArray routingOf(const QByteArray& record)
{
    tavik_state state{};
    std::memcpy(&state, record.constData(), sizeof(state));
    return routingBytes(state);
}

} // namespace

void TestGroupPresetUnit::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestGroupPresetUnit::init()
{
    // Without blanks: the simulator's commands take the path as one word.
    temp = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                           QStringLiteral("/zo-grouppresets-XXXXXX"));
    QVERIFY(temp->isValid());
    QVERIFY(startWindow());

    unit = std::make_unique<UnitSimulator>();
    QVERIFY2(unit->start(), qPrintable(unit->lastError()));
    // Paired by hand, without the pairing tick: every record the unit gets
    // is one that an action sent.
    window->pairingTimer->stop();
    window->tavikState.setUnitAddressValue(QHostAddress(unit->address()).toIPv4Address());
    // As after the import at a pairing: the unit's copy has been looked at.
    window->unitCopySettled = true;
}

void TestGroupPresetUnit::cleanup()
{
    unit.reset();
    stopWindow();
    temp.reset();
}

void TestGroupPresetUnit::showClass(int split, int stations)
{
    classId = room::addClassWithStations(*window->db, 1, QStringLiteral("Choir"), split,
                                         room::firstPorts(stations));
    // Logged in as a teacher does: the teacher's button, then the class's.
    logInToGroupMode(*window, QStringLiteral("Choir"), classId, stations * (split != 0 ? 2 : 1));
}

void TestGroupPresetUnit::saveAs(int k, const QString& name)
{
    window->ui->groupPresetSaveButton->click();
    const QString pencil = QStringLiteral("groupSaveButton_%1").arg(k, 2, 10, QLatin1Char('0'));
    window->groupPresetSaveForm->findChild<QPushButton*>(pencil)->click();
    GroupRenameForm* form = window->groupPresetSaveForm->groupRenameForm;
    QVERIFY(form->isVisible());
    form->ui->groupNameLineEdit->setText(name);
    form->ui->saveButton->click();
    QVERIFY(!form->isVisible());
}

QPushButton* TestGroupPresetUnit::recallButton(int k) const
{
    // On screen from the top: _00, _02, _01, _03, _04, _05.
    static const char* const names[] = {"groupPresetButton_00", "groupPresetButton_02",
                                        "groupPresetButton_01", "groupPresetButton_03",
                                        "groupPresetButton_04", "groupPresetButton_05"};
    return window->groupPresetRecallForm->findChild<QPushButton*>(QLatin1String(names[k]));
}

QByteArray TestGroupPresetUnit::unitRecordWithSequence(quint32 sequence)
{
    [&] {
        QTRY_COMPARE_WITH_TIMEOUT(unitStatus(QStringLiteral("last-sequence")),
                                  QString::number(sequence), TRANSFER_WAIT_MS);
    }();
    if (QTest::currentTestFailed()) {
        return QByteArray();
    }
    return unit->dump(QStringLiteral("dump-record"), tempPath(QStringLiteral("record.bin")));
}

void TestGroupPresetUnit::saveSendsTheDatabaseOnce()
{
    showClass(1, 3);
    const QVector<int> seatGroups{0, 0, 1, -1, 1, -1};
    const QVector<StudentFrame*> frames = window->visibleStudentFrames();
    for (int i = 0; i < frames.size(); ++i) {
        frames.at(i)->setGroup(seatGroups.at(i));
    }
    QCOMPARE(unitStatus(QStringLiteral("writes")), QStringLiteral("0"));
    QList<GroupPreset> presets;
    window->db->forEachGroupPreset(classId, [&presets](const GroupPreset& p) { presets << p; });
    const int preset = presets.at(2).id;

    saveAs(2, QStringLiteral("Pairs & Trios"));

    QTRY_COMPARE_WITH_TIMEOUT(unitStatus(QStringLiteral("writes")), QStringLiteral("1"),
                              TRANSFER_WAIT_MS);
    QTest::qWait(SETTLE_MS);
    QCOMPARE(unitStatus(QStringLiteral("writes")), QStringLiteral("1"));
    QCOMPARE(unitStatus(QStringLiteral("image-check")), QStringLiteral("ok"));

    // The unit's copy holds the new name and one row per seat.
    const QString filePath = tempPath(QStringLiteral("unit.db"));
    QVERIFY(unit->dumpDatabase(tempPath(QStringLiteral("image.bin")), filePath));
    QStringList rows;
    QString name;
    {
        QSqlDatabase copy =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit copy"));
        copy.setDatabaseName(filePath);
        copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(copy.open());
        QSqlQuery query(copy);
        QVERIFY(
            query.exec(QStringLiteral("SELECT name FROM group_preset WHERE id = %1;").arg(preset)));
        QVERIFY(query.next());
        name = query.value(0).toString();
        QVERIFY(query.exec(QStringLiteral("SELECT student, index_ FROM group_preset_student "
                                          "WHERE group_preset = %1 ORDER BY id;")
                               .arg(preset)));
        while (query.next()) {
            rows << QStringLiteral("%1:%2").arg(query.value(0).toInt()).arg(query.value(1).toInt());
        }
        copy.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unit copy"));

    QCOMPARE(name, QStringLiteral("Pairs & Trios"));
    QStringList expected;
    for (int i = 0; i < frames.size(); ++i) {
        expected << QStringLiteral("%1:%2").arg(frames.at(i)->studentId).arg(seatGroups.at(i));
    }
    QCOMPARE(rows, expected);
}

void TestGroupPresetUnit::otherActionsSendNoDatabase_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("sendsRecord");

    QTest::newRow("Cancel of the naming dialog") << "cancel" << false;
    QTest::newRow("a recall") << "recall" << true;
    QTest::newRow("Duet") << "duetButton" << true;
    QTest::newRow("Random Duet") << "randomButton" << true;
    QTest::newRow("Quartet") << "quartetButton" << true;
    QTest::newRow("Group All") << "groupAllButton" << true;
    QTest::newRow("Ungroup All") << "ungroupAllButton" << true;
}

void TestGroupPresetUnit::otherActionsSendNoDatabase()
{
    QFETCH(QString, action);
    QFETCH(bool, sendsRecord);
    showClass(0, 4);
    const quint32 before = window->tavikState.sequence.get();
    unitRecordWithSequence(before);

    if (action == QLatin1String("cancel")) {
        window->ui->groupPresetSaveButton->click();
        window->groupPresetSaveForm->findChild<QPushButton*>(QStringLiteral("groupSaveButton_00"))
            ->click();
        GroupRenameForm* form = window->groupPresetSaveForm->groupRenameForm;
        form->ui->groupNameLineEdit->setText(QStringLiteral("Never"));
        form->ui->cancelButton->click();
    } else {
        window->ui->groupPresetRecallButton->click();
        QPushButton* button = action == QLatin1String("recall")
                                  ? recallButton(0)
                                  : window->groupPresetRecallForm->findChild<QPushButton*>(action);
        QVERIFY(button != nullptr);
        button->click();
    }

    const quint32 expected = before + (sendsRecord ? 1 : 0);
    QCOMPARE(window->tavikState.sequence.get(), expected);
    QCOMPARE(sequenceOf(unitRecordWithSequence(expected)), expected);
    QTest::qWait(SETTLE_MS);
    QCOMPARE(unitStatus(QStringLiteral("tftp-received")), QStringLiteral("0"));
    QCOMPARE(unitStatus(QStringLiteral("writes")), QStringLiteral("0"));
}

void TestGroupPresetUnit::recallSendsTheRoutingOfTheSavedGroups()
{
    showClass(0, 5);

    // Two groups formed by hand: seats 1 and 4, then seats 2, 3 and 5.
    const QVector<StudentFrame*> frames = window->visibleStudentFrames();
    for (const QVector<int>& members : {QVector<int>{0, 3}, QVector<int>{1, 2, 4}}) {
        for (int i : members) {
            frames.at(i)->setSelected(true);
        }
        window->ui->groupActionGroupButton->click();
    }
    QCOMPARE(frames.at(0)->group, frames.at(3)->group);
    QCOMPARE(frames.at(1)->group, frames.at(4)->group);
    QVERIFY(frames.at(0)->group != -1 && frames.at(1)->group != -1);
    const QByteArray byHand = unitRecordWithSequence(window->tavikState.sequence.get());
    QVERIFY(!byHand.isEmpty());

    saveAs(0, QStringLiteral("By hand"));
    window->ui->groupPresetRecallButton->click();
    window->groupPresetRecallForm->ui->ungroupAllButton->click();
    const quint32 ungrouped = window->tavikState.sequence.get();
    QVERIFY(routingOf(unitRecordWithSequence(ungrouped)) != routingOf(byHand));

    window->ui->groupPresetRecallButton->click();
    recallButton(0)->click();

    // One record, the next in sequence, with the routing of the groups as
    // they were formed by hand.
    QCOMPARE(window->tavikState.sequence.get(), ungrouped + 1);
    const QByteArray recalled = unitRecordWithSequence(ungrouped + 1);
    QCOMPARE(sequenceOf(recalled), ungrouped + 1);
    QCOMPARE(routingOf(recalled), routingOf(byHand));
}

QTEST_MAIN(TestGroupPresetUnit)
#include "tst_grouppresetunit.moc"
