/*
 * Tests CsvClassFile, which turns a class list's bytes into rows of fields and then into a
 * CsvClassList of name, type, split and station lines. rowsFromBytes decodes the bytes and splits
 * the lines, fieldsFromLine splits one line with quote handling, and readRows reads a file from
 * disk first. classFromRows picks the class cells and the station rows out of the fixed form. cell
 * is the bounds-checked lookup the tests use on rows. The helpers classRows and formText build
 * rows and bytes laid out as the form expects.
 */
#include "console/csvclassfile.h"
#include "console/regularfile.h"
#include "pipewatch.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Reading a class list: file bytes to rows, a line to fields, and the rows
// to the class's cells. Pure code, no widgets and no database.
class TestCsvClassFile : public QObject {
    Q_OBJECT

private slots:
    void rowsFromBytes_data();
    void rowsFromBytes();
    void encodingAndSeparator_data();
    void encodingAndSeparator();
    void fieldsFromLine_data();
    void fieldsFromLine();
    void readRows();

    void classCells_data();
    void classCells();
    void stationLines_data();
    void stationLines();
    void rowsAfterTheFormIgnored();
    void shortFileReadsEmptyCells();
    void missingClassCellRefused_data();
    void missingClassCellRefused();
    void cellNeverReadsPastTheFile();
};

namespace {

using Rows = QVector<QStringList>;

// A well-formed class list: the class cells, then `stations` lines of
// `port0,name0,...,port1,name1` as given, each field in its column.
Rows classRows(const QString& name, const QString& type, const QString& split,
               const QVector<QStringList>& stations = {})
{
    // Rows up to FIRST_STATION_ROW, each with three empty fields, so the class cells in field 2
    // exist and any row not set stays blank.
    Rows rows(CsvClassFile::FIRST_STATION_ROW, QStringList{QString(), QString(), QString()});
    rows[0] = QStringList{QStringLiteral("Class list")};
    rows[CsvClassFile::NAME_ROW] = QStringList{QString(), QStringLiteral("Name"), name};
    rows[CsvClassFile::TYPE_ROW] = QStringList{QString(), QStringLiteral("Type"), type};
    rows[CsvClassFile::SPLIT_ROW] = QStringList{QString(), QStringLiteral("Split"), split};
    // Station lines are appended from FIRST_STATION_ROW on: port0 and name0 go in fields 1 and 2,
    // port1 and name1 in fields 5 and 6.
    for (const QStringList& station : stations) {
        // station: port0, name0, port1, name1
        rows.append(QStringList{QString(), station.value(0), station.value(1), QString(), QString(),
                                station.value(2), station.value(3)});
    }
    return rows;
}

} // namespace

void TestCsvClassFile::rowsFromBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("rows");

    // Every input ends in one empty row: "a,b\nc\n" and "a,b\nc" both give {a,b}, {c}, {""}.
    QTest::newRow("empty file: one empty row") << QByteArray() << Rows{{""}};
    QTest::newRow("LF, ending in LF") << QByteArray("a,b\nc\n") << Rows{{"a", "b"}, {"c"}, {""}};
    QTest::newRow("LF, no final LF") << QByteArray("a,b\nc") << Rows{{"a", "b"}, {"c"}, {""}};
    QTest::newRow("CR LF reads like LF")
        << QByteArray("a,b\r\nc\r\n") << Rows{{"a", "b"}, {"c"}, {""}};
    // A lone CR is not a line end and is dropped, so "b\rc" reads as "bc".
    QTest::newRow("CR alone: one line") << QByteArray("a,b\rc\r") << Rows{{"a", "bc"}, {""}};
    QTest::newRow("empty lines kept") << QByteArray("\n\nx\n") << Rows{{""}, {""}, {"x"}, {""}};
    // Reading stops at the first NUL; what came before it is split as usual.
    QTest::newRow("bytes after a NUL ignored")
        << QByteArray("a,b\nc", 5) + QByteArray(1, '\0') + QByteArray("d\ne,f\n")
        << Rows{{"a", "b"}, {"c"}, {""}};
    QTest::newRow("NUL first: empty file")
        << QByteArray(1, '\0') + QByteArray("a,b\n") << Rows{{""}};
    QTest::newRow("UTF-8 BOM not part of the first cell") << QByteArray("\xEF\xBB\xBF"
                                                                        "Klasse,b\n")
                                                          << Rows{{"Klasse", "b"}, {""}};
    QTest::newRow("UTF-8 names") << QByteArray("1,J\xC3\xBCrgen \xC3\x98stergaard\n")
                                 << Rows{
                                        {"1", QString::fromUtf8("J\xC3\xBCrgen \xC3\x98stergaard")},
                                        {""}};
    // An unclosed quote ends with its line, so the next line reads as its own fields.
    QTest::newRow("quote open at a line end does not carry on")
        << QByteArray("\"a,b\nc,d\n") << Rows{{"a,b"}, {"c", "d"}, {""}};
}

void TestCsvClassFile::rowsFromBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, rows);
    // Called with no Reading pointer: rowsFromBytes also works without reporting the encoding and
    // separator.
    QCOMPARE(CsvClassFile::rowsFromBytes(bytes), rows);
}

namespace {

// The form's first lines, the class cells in the third field, and one
// station line, each joined by `separator`.
QByteArray formText(const char* separator, const QByteArray& name, const QByteArray& station)
{
    // Rows 0 to 3 come first, then the name at row 4, the type at 5, the split at 6, two blank
    // rows and the station line at row 9.
    QByteArrayList lines{"Class list", "", "", ""};
    lines << QByteArrayList{"", "Class name", name}.join(separator)
          << QByteArrayList{"", "Type", "Music"}.join(separator)
          << QByteArrayList{"", "Split", "no"}.join(separator) << ""
          << "" << station;
    return lines.join("\n") + "\n";
}

} // namespace

void TestCsvClassFile::encodingAndSeparator_data()
{
    // Each row carries the raw bytes, the class name and station line expected after decoding, and
    // the separator and encoding that reading reports.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");     // row 4, field 2
    QTest::addColumn<QStringList>("line"); // row 9
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("windows1252");

    const QString franzoesisch = QString::fromUtf8("Franz\xC3\xB6sisch 8c");
    const QString amelie = QString::fromUtf8("Am\xC3\xA9lie Lef\xC3\xA8vre");
    // The class rows use commas, so the file is read with commas even though the station line has
    // semicolons; that line stays one field.
    QTest::newRow("commas, UTF-8")
        << formText(",", "Franz\xC3\xB6sisch 8c", ";1;Am\xC3\xA9lie Lef\xC3\xA8vre") << franzoesisch
        << QStringList{";1;" + amelie} << "," << false;
    QTest::newRow("UTF-8 with its byte-order mark")
        << QByteArray("\xEF\xBB\xBF") +
               formText(",", "Franz\xC3\xB6sisch 8c", ",1,Am\xC3\xA9lie Lef\xC3\xA8vre")
        << franzoesisch << QStringList{"", "1", amelie} << "," << false;
    // What a spreadsheet writes under German, French, Czech or Polish
    // settings; a comma in a name is quoted there.
    QTest::newRow("semicolons")
        << formText(";", "Franz\xC3\xB6sisch 8c", ";1;\"Lef\xC3\xA8vre, Am\xC3\xA9lie\";;;1b;x")
        << franzoesisch
        << QStringList{"",   "1", QString::fromUtf8("Lef\xC3\xA8vre, Am\xC3\xA9lie"), "", "",
                       "1b", "x"}
        << ";" << false;
    // The quoted comma stays in the class name, and the quotes go.
    QTest::newRow("semicolons, a comma quoted in a class cell")
        << formText(";", "\"Music, Year 7\"", ";1;Ana") << "Music, Year 7"
        << QStringList{"", "1", "Ana"} << ";" << false;
    // In a comma file a semicolon is plain text.
    QTest::newRow("commas, a semicolon in the class name")
        << formText(",", "Band; Year 7", ",1,Ana") << "Band; Year 7" << QStringList{"", "1", "Ana"}
        << "," << false;
    QTest::newRow("a semicolon quoted in a comma file")
        << formText(",", "\"Band; 7\"", ",1,Ana") << "Band; 7" << QStringList{"", "1", "Ana"} << ","
        << false;
    // A spreadsheet's plain "CSV" on Western Windows: ö, é and è as one byte
    // each, and the euro sign and curly quotes of Windows-1252.
    QTest::newRow("Windows-1252")
        << formText(",", "Franz\xF6sisch 8c", ",1,Am\xE9lie Lef\xE8vre \x80 \x93x\x94")
        << franzoesisch
        << QStringList{"", "1",
                       amelie + QString::fromUtf8(" \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D")}
        << "," << true;
    QTest::newRow("Windows-1252 with semicolons")
        << formText(";", "Franz\xF6sisch 8c", ";1;Am\xE9lie Lef\xE8vre") << franzoesisch
        << QStringList{"", "1", amelie} << ";" << true;
    // A lone lead byte after the last line break makes the bytes invalid UTF-8, so the whole file
    // falls back to Windows-1252, and the ASCII cells read the same.
    QTest::newRow("UTF-8 cut in the middle of a character")
        << formText(",", "Band", ",1,Ana") + QByteArray("\xC3") << "Band"
        << QStringList{"", "1", "Ana"} << "," << true;
}

void TestCsvClassFile::encodingAndSeparator()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QStringList, line);
    QFETCH(QString, separator);
    QFETCH(bool, windows1252);

    // With ignoreMessage, the test fails if this exact line is not logged, and the line is kept
    // out of the output.
    if (windows1252) {
        // The log says how the file was read.
        QTest::ignoreMessage(QtInfoMsg,
                             "CSV class import: the file is not UTF-8; it is read as Windows-1252");
    }
    CsvClassFile::Reading reading;
    const Rows rows = CsvClassFile::rowsFromBytes(bytes, &reading);
    // The same class cell, read after decoding and splitting with whichever separator was found.
    QCOMPARE(CsvClassFile::cell(rows, CsvClassFile::NAME_ROW, CsvClassFile::CLASS_FIELD), name);
    QCOMPARE(rows.value(CsvClassFile::FIRST_STATION_ROW), line);
    QCOMPARE(QString(reading.separator), separator);
    QCOMPARE(reading.windows1252, windows1252);
    const std::optional<CsvClassList> list = CsvClassFile::classFromRows(rows);
    QVERIFY(list.has_value());
    // "Music" in the type row reads as "music".
    QCOMPARE(list->type, QStringLiteral("music"));
}

void TestCsvClassFile::fieldsFromLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("empty line: one empty field") << "" << QStringList{""};
    QTest::newRow("plain") << "1,Ana,x" << QStringList{"1", "Ana", "x"};
    // Leading and trailing blanks stay in the field.
    QTest::newRow("spaces and tabs kept")
        << " 1 , Ana Lee ,\tx" << QStringList{" 1 ", " Ana Lee ", "\tx"};
    QTest::newRow("trailing comma: empty last field") << "a,b," << QStringList{"a", "b", ""};
    QTest::newRow("only commas") << ",," << QStringList{"", "", ""};
    QTest::newRow("quoted comma kept, quotes dropped")
        << "1,\"Lee, Ana\",2" << QStringList{"1", "Lee, Ana", "2"};
    // A quote inside a field turns quoting on without ending the field, so the comma between the
    // two quotes is kept and both quotes are dropped.
    QTest::newRow("quotes inside a field dropped") << "ab\"c,d\"e" << QStringList{"abc,de"};
    // Each quote toggles quoting, so a doubled quote toggles it twice and leaves nothing.
    QTest::newRow("doubled quote inside quotes gives nothing")
        << "\"say \"\"hi\"\"\",x" << QStringList{"say hi", "x"};
    QTest::newRow("empty quotes") << "\"\",a" << QStringList{"", "a"};
    // A quote that is never closed keeps the rest of the line, separators included, in the last
    // field.
    QTest::newRow("quote left open keeps the rest") << "a,\"b,c" << QStringList{"a", "b,c"};
}

void TestCsvClassFile::fieldsFromLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(CsvClassFile::fieldsFromLine(line), fields);
}

void TestCsvClassFile::readRows()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("class.csv"));
    // A CR LF file with a quoted comma, read through its path the way rowsFromBytes reads bytes.
    QVERIFY(writeFile(path, QByteArray("a,\"b,c\"\r\nd\r\n")));
    const std::optional<Rows> rows = CsvClassFile::readRows(path);
    QVERIFY(rows.has_value());
    QCOMPARE(*rows, (Rows{{"a", "b,c"}, {"d"}, {""}}));

    // Set to true first, so a successful read must clear it.
    bool notAFile = true;
    QVERIFY(CsvClassFile::readRows(path, &notAFile).has_value());
    QVERIFY(!notAFile);

    // A cancelled dialog gives no name; a missing file cannot be opened.
    QVERIFY(!CsvClassFile::readRows(QString(), &notAFile).has_value());
    // Neither an empty name nor a missing file counts as not a file; notAFile stays false.
    QVERIFY(!notAFile);
    QVERIFY(!CsvClassFile::readRows(dir.filePath(QStringLiteral("missing.csv")), &notAFile)
                 .has_value());
    QVERIFY(!notAFile);

    // A folder, and a pipe that nothing writes to: refused, never waited on.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("folder.csv"))));
    QVERIFY(
        !CsvClassFile::readRows(dir.filePath(QStringLiteral("folder.csv")), &notAFile).has_value());
    // A folder sets notAFile.
    QVERIFY(notAFile);
    const PipeWatch pipe(dir.filePath(QStringLiteral("pipe.csv")));
    QVERIFY(pipe.isMade());
    // Cleared again, so the pipe must set it by itself.
    notAFile = false;
    QVERIFY(
        !CsvClassFile::readRows(dir.filePath(QStringLiteral("pipe.csv")), &notAFile).has_value());
    QVERIFY(notAFile);
    // Reading refused the pipe without waiting for a writer to open it.
    QVERIFY(!pipe.readerWaited());

    // Larger than any class list: not read into memory (a sparse file).
    QFile large(dir.filePath(QStringLiteral("large.csv")));
    // resize extends the file without writing data, so it ends one byte over RegularFile::LARGEST
    // without filling the disk.
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(RegularFile::LARGEST + 1));
    large.close();
    QVERIFY(!CsvClassFile::readRows(large.fileName(), &notAFile).has_value());
    // A file that is too large is refused, but is not reported as not a file.
    QVERIFY(!notAFile);
}

void TestCsvClassFile::classCells_data()
{
    QTest::addColumn<QString>("nameCell");
    QTest::addColumn<QString>("typeCell");
    QTest::addColumn<QString>("splitCell");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("split");

    // The type is trimmed and lower-cased; split is 1 only for yes in any case, and 0 for no or an
    // empty cell.
    QTest::newRow("music, no") << "Band 7"
                               << "Music"
                               << "no"
                               << "Band 7"
                               << "music" << 0;
    QTest::newRow("music lower case") << "B"
                                      << "music"
                                      << "No"
                                      << "B"
                                      << "music" << 0;
    QTest::newRow("LANGUAGE, YES") << "French"
                                   << "LANGUAGE"
                                   << "YES"
                                   << "French"
                                   << "language" << 1;
    QTest::newRow("yes") << "x"
                         << "language"
                         << "yes"
                         << "x"
                         << "language" << 1;
    QTest::newRow("Yes") << "x"
                         << "language"
                         << "Yes"
                         << "x"
                         << "language" << 1;
    QTest::newRow("empty split: whole stations") << "x"
                                                 << "music"
                                                 << ""
                                                 << "x"
                                                 << "music" << 0;
    // A spreadsheet keeps blanks typed after a word; the cells are read
    // without them.
    QTest::newRow("blanks around type and split") << "x"
                                                  << "Music "
                                                  << " Yes\t"
                                                  << "x"
                                                  << "music" << 1;
    QTest::newRow("blanks around language and no") << "x"
                                                   << "  Language"
                                                   << "no "
                                                   << "x"
                                                   << "language" << 0;
    // A type other than music or language is kept but lower-cased, a non-ASCII letter included.
    QTest::newRow("other type kept, lower-cased")
        << "x"
        << "Choir Ä"
        << "no"
        << "x" << QString::fromUtf8("choir \xC3\xA4") << 0;
    // Empty cells still give a class list; only missing cells are refused.
    QTest::newRow("empty name and type") << ""
                                         << ""
                                         << ""
                                         << ""
                                         << "" << 0;
    // The name is not trimmed or changed in any way.
    QTest::newRow("name kept as typed") << " O'Neil \"A\"; --"
                                        << "music"
                                        << "no"
                                        << " O'Neil \"A\"; --"
                                        << "music" << 0;
}

void TestCsvClassFile::classCells()
{
    QFETCH(QString, nameCell);
    QFETCH(QString, typeCell);
    QFETCH(QString, splitCell);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(int, split);

    // Only the class cells are set here; all the stations are empty.
    const std::optional<CsvClassList> list =
        CsvClassFile::classFromRows(classRows(nameCell, typeCell, splitCell));
    QVERIFY(list.has_value());
    QCOMPARE(list->name, name);
    QCOMPARE(list->type, type);
    QCOMPARE(list->split, split);
}

void TestCsvClassFile::stationLines_data()
{
    QTest::addColumn<QString>("split");
    QTest::addColumn<QStringList>("cells");    // port0, name0, port1, name1 in the file
    QTest::addColumn<QStringList>("expected"); // the same after reading

    QTest::newRow("whole: ports as they are")
        << "no" << QStringList{"3", "Ana", "3b", "Ben"} << QStringList{"3", "Ana", "3b", "Ben"};
    // With split on, a port is cut to its station number: 3a and 3b read as 3, and 12 reads as 1.
    QTest::newRow("split: seat cut")
        << "yes" << QStringList{"3a", "Ana", "3b", "Ben"} << QStringList{"3", "Ana", "3", "Ben"};
    QTest::newRow("split: 12 becomes 1")
        << "yes" << QStringList{"12", "Ana", "12", "Ben"} << QStringList{"1", "Ana", "1", "Ben"};
    QTest::newRow("split: empty ports stay empty")
        << "yes" << QStringList{"", "Ana", "", ""} << QStringList{"", "Ana", "", ""};
    // Ports are trimmed in both modes; names never are.
    QTest::newRow("whole: blanks around the port go, names kept")
        << "no" << QStringList{" 4 ", " Ana ", "", ""} << QStringList{"4", " Ana ", "", ""};
    QTest::newRow("split: blanks around the seat go before it is cut")
        << "yes" << QStringList{"1a ", "Ana ", " 1b", " Ben"}
        << QStringList{"1", "Ana ", "1", " Ben"};
}

void TestCsvClassFile::stationLines()
{
    QFETCH(QString, split);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, expected);

    const std::optional<CsvClassList> list = CsvClassFile::classFromRows(classRows(
        QStringLiteral("c"), QStringLiteral("music"), split, {cells, {"7a", "Cy", "7b", "Di"}}));
    QVERIFY(list.has_value());
    // One CsvStationLine for each form row from FIRST_STATION_ROW to LAST_STATION_ROW, whether or
    // not the file has that row.
    QCOMPARE(list->stations.size(),
             CsvClassFile::LAST_STATION_ROW - CsvClassFile::FIRST_STATION_ROW + 1);
    const CsvStationLine& line = list->stations.at(0);
    QCOMPARE((QStringList{line.port0, line.name0, line.port1, line.name1}), expected);
    // name1 of the second line shows that fields 5 and 6 are read for every line, not only the
    // first.
    QCOMPARE(list->stations.at(1).name1, QStringLiteral("Di"));
    // Rows the file does not have read as empty lines.
    QVERIFY(list->stations.at(2).port0.isEmpty() && list->stations.at(2).name0.isEmpty());
}

void TestCsvClassFile::rowsAfterTheFormIgnored()
{
    // 40 lines, 8 more than the form's 32 station rows.
    QVector<QStringList> stations;
    for (int port = 1; port <= 40; ++port) {
        stations.append(
            {QString::number(port), QStringLiteral("S%1").arg(port), QString(), QString()});
    }
    const std::optional<CsvClassList> list = CsvClassFile::classFromRows(
        classRows(QStringLiteral("c"), QStringLiteral("music"), QStringLiteral("no"), stations));
    QVERIFY(list.has_value());
    // The list never holds more lines than the form has station rows.
    QCOMPARE(list->stations.size(), 32);
    QCOMPARE(list->stations.first().name0, QStringLiteral("S1"));
    QCOMPARE(list->stations.last().port0, QStringLiteral("32"));
    QCOMPARE(list->stations.last().name0, QStringLiteral("S32"));
}

void TestCsvClassFile::shortFileReadsEmptyCells()
{
    // The class cells and one station line with only its first seat: a
    // spreadsheet drops trailing empty rows and cells.
    const Rows rows =
        CsvClassFile::rowsFromBytes(QByteArray("\n\n\n\n,,Short\n,,music\n,,no\n\n\n,5,Ana\n"));
    const std::optional<CsvClassList> list = CsvClassFile::classFromRows(rows);
    QVERIFY(list.has_value());
    QCOMPARE(list->name, QStringLiteral("Short"));
    // Still 32 lines: the 31 rows the file lacks read as empty.
    QCOMPARE(list->stations.size(), 32);
    QCOMPARE(list->stations.at(0).port0, QStringLiteral("5"));
    QCOMPARE(list->stations.at(0).name0, QStringLiteral("Ana"));
    QVERIFY(list->stations.at(0).port1.isEmpty() && list->stations.at(0).name1.isEmpty());
    // From index 1 on, every line is empty.
    for (int i = 1; i < list->stations.size(); ++i) {
        const CsvStationLine& line = list->stations.at(i);
        QVERIFY(line.port0.isEmpty() && line.name0.isEmpty() && line.port1.isEmpty() &&
                line.name1.isEmpty());
    }
}

void TestCsvClassFile::missingClassCellRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    // Row 6 is missing, so the split cell is absent.
    QTest::newRow("rows end before the split row") << QByteArray("\n\n\n\n,,Name\n,,music");
    // Row 4 has only two fields, so field 2, the name, is absent.
    QTest::newRow("name row too short") << QByteArray("\n\n\n\n,Name\n,,music\n,,no\n");
    QTest::newRow("type row too short") << QByteArray("\n\n\n\n,,Name\n,music\n,,no\n");
    // An empty line gives one empty field, so field 2 of the split row is absent; the ",," row at
    // the end of this file has the cell present and empty.
    QTest::newRow("split row empty") << QByteArray("\n\n\n\n,,Name\n,,music\n\n");
    // Everything is on one line, so the class rows do not exist.
    QTest::newRow("one line") << QByteArray("Class,Name,music,no\n");
}

void TestCsvClassFile::missingClassCellRefused()
{
    QFETCH(QByteArray, bytes);
    // rowsFromBytes still returns rows here; classFromRows is what refuses them.
    QVERIFY(!CsvClassFile::classFromRows(CsvClassFile::rowsFromBytes(bytes)).has_value());
}

void TestCsvClassFile::cellNeverReadsPastTheFile()
{
    const Rows rows{{"a", "b"}, {}};
    QCOMPARE(CsvClassFile::cell(rows, 0, 1), QStringLiteral("b"));
    // A cell past the end of a row, a row with no fields, a row past the last one and negative
    // indices all give a null string, not an empty one.
    QVERIFY(CsvClassFile::cell(rows, 0, 2).isNull());
    QVERIFY(CsvClassFile::cell(rows, 1, 0).isNull());
    QVERIFY(CsvClassFile::cell(rows, 2, 0).isNull());
    QVERIFY(CsvClassFile::cell(rows, -1, 0).isNull());
    QVERIFY(CsvClassFile::cell(rows, 0, -1).isNull());
    // An empty but present split cell is a cell: whole stations, not refused.
    QVERIFY(CsvClassFile::classFromRows(
                CsvClassFile::rowsFromBytes(QByteArray("\n\n\n\n,,N\n,,music\n,,\n")))
                .has_value());
}

// No widgets are used, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestCsvClassFile)
#include "tst_csvclassfile.moc"
