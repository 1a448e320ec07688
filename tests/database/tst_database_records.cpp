/*
 * Checks that a default Class is empty and matches neither type constant, and pins the two type
 * strings. It also pins the exact QDebug text that Station and StudentStation produce. printed()
 * turns a value into the text the log would show. studentStationPrinter builds its expected text
 * from the Station printout, so the two printers must stay consistent.
 */
#include "database/class.h"

#include <QtTest>

// The record types: defaults, class-type constants and the debug printers.
class TestDatabaseRecords : public QObject {
    Q_OBJECT

private slots:
    void defaultClassIsNoClass();
    void classTypeConstants();
    void stationPrinter();
    void studentStationPrinter_data();
    void studentStationPrinter();
};

namespace {

// What the log shows: the stream's spacing, without the blank the stream
// leaves after its last item.
template <typename T> QString printed(const T& value)
{
    QString text;
    // QDebug writes into text when this temporary is destroyed at the end of the statement.
    QDebug(&text) << value;
    // QDebug adds one blank after the last item, so at most one trailing space is dropped.
    if (text.endsWith(QLatin1Char(' '))) {
        text.chop(1);
    }
    return text;
}

Station sampleStation()
{
    // Value-initialized, so any field not set below is zero.
    Station station{};
    station.id = 7;
    station.port = 12;
    station.x = 224;
    station.y = -16;
    station.classId = 3;
    station.student0 = 41;
    station.student1 = 42;
    return station;
}

} // namespace

void TestDatabaseRecords::defaultClassIsNoClass()
{
    const Class none;
    QCOMPARE(none.id, 0);
    QCOMPARE(none.split, 0);
    QVERIFY(none.name.isEmpty());
    QVERIFY(none.type.isEmpty());
    QVERIFY(none.type != Class::MUSIC_TYPE);
    QVERIFY(none.type != Class::LANGUAGE_TYPE);
}

void TestDatabaseRecords::classTypeConstants()
{
    QCOMPARE(Class::MUSIC_TYPE, QStringLiteral("music"));
    QCOMPARE(Class::LANGUAGE_TYPE, QStringLiteral("language"));
}

void TestDatabaseRecords::stationPrinter()
{
    // Spacing is pinned character for character, including the double spaces after some labels.
    QCOMPARE(printed(sampleStation()),
             QStringLiteral("Station { id: 7 , port:  12 , x:  224 , y: -16 , class:  3 , "
                            "student_0: 41 , student_1:  42 }"));
}

void TestDatabaseRecords::studentStationPrinter_data()
{
    QTest::addColumn<QString>("name0");
    QTest::addColumn<QString>("name1");
    QTest::addColumn<QString>("namesText");

    QTest::newRow("two names") << "Lea"
                               << "Tomás"
                               << ", name_0:  \"Lea\" , name_1:  \"Tomás\" }";
    QTest::newRow("missing student") << "Lea"
                                     << ""
                                     << ", name_0:  \"Lea\" , name_1:  \"\" }";
    // QDebug prints a QString in quotes and escapes embedded quotes with backslashes.
    QTest::newRow("quote in a name") << "Jo \"JJ\""
                                     << "x"
                                     << ", name_0:  \"Jo \\\"JJ\\\"\" , name_1:  \"x\" }";
}

void TestDatabaseRecords::studentStationPrinter()
{
    QFETCH(QString, name0);
    QFETCH(QString, name1);
    QFETCH(QString, namesText);

    StudentStation station{};
    // Copies only the Station base part, so the expected text can reuse the plain Station
    // printout.
    static_cast<Station&>(station) = sampleStation();
    station.name0 = name0;
    station.name1 = name1;

    // The whole station printout sits between the two headings.
    QCOMPARE(printed(station), "Student Station:{ " + printed(sampleStation()) + " " + namesText);
}

QTEST_GUILESS_MAIN(TestDatabaseRecords)
#include "tst_database_records.moc"
