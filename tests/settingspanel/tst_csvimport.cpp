/*
 * Drives the settings panel's CSV class import end to end against a real database. Each test
 * writes a class list into the fixture's data directory, makes the file-dialog handler return that
 * path, clicks the panel's import button, then reads the result back through the database
 * interface and plain SQL. init() gives every test and data row the same start: a default room for
 * class 1 at ports 1, 2, 3 and 5, and Ms Alba logged into her class Band with the panel open. The
 * counting database behind the fixture shows how many batches an import opened, committed or
 * rolled back, and refusals are checked through the shared message dialog.
 */
#include "classroom.h"
#include "console/filedialogs.h"
#include "console/helpdialogform.h"
#include "databasefiles.h"
#include "logcapture.h"
#include "panelfixture.h"
#include "pipewatch.h"
#include "screens/loginaddclassform.h"
#include "testfiles.h"
#include "ui_helpdialogform.h"
#include "ui_loginaddclassform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"
#include "ui_studentbox.h"

#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

// The settings panel's CSV class import into a real database: the file goes
// in through the file-dialog seam, the class comes out with the default
// class's room and the file's names. The main window binds UDP 8080: a
// namespace of its own.
class TestCsvImport : public QObject {
    Q_OBJECT

private slots:
    // Runs once for the whole program; each test function and data row gets its own window from
    // init().
    void initTestCase();
    void init();
    void cleanup();

    void wholeStations();
    void splitStations();
    void namesBoundNotSpliced_data();
    void namesBoundNotSpliced();
    void emptyNamesKeepTheDefaults();
    void defaultClassWithoutStations();
    void ninthClassRefused();
    void fileRefused_data();
    void fileRefused();
    void fileThatCannotBeOpened_data();
    void fileThatCannotBeOpened();
    void noFileAtAll_data();
    void noFileAtAll();
    void failedCommitLeavesNoOpenBatch_data();
    void failedCommitLeavesNoOpenBatch();
    void namesStoredWholeOrNotAtAll_data();
    void namesStoredWholeOrNotAtAll();
    void classListsAsSchoolsSaveThem_data();
    void classListsAsSchoolsSaveThem();
    void addClassTellsTheLimit_data();
    void addClassTellsTheLimit();

private:
    // Imports `bytes` as the teacher's file through the panel's button.
    void importFile(const QByteArray& bytes);
    // Port -> the two seat names of the class's stations.
    QMap<int, QStringList> namesByPort(int classId) const;
    // Every student row not of the class, as "id:name".
    QStringList otherStudents(int classId) const;
    // The id of the class added last, read as the highest id in the class table; -1 when the query
    // fails.
    int newestClass() const;
    // The message dialog shows `text` under the import's title; OK closes
    // it and leaves the panel usable.
    void verifyRefusal(const QString& text);
    // Classes "Class 2" to "Class 8" for Ms Alba, who has Band: eight in all.
    void fillUpTheClasses();

    // Set up in init() and torn down in cleanup(), so every test function and every data row
    // starts from a fresh window and database.
    PanelFixture f;
    // Ids of the logged-in teacher and her class, set again by each init().
    int alba = 0;
    int band = 0;
    // The last request the file-dialog handler from importFile() received, cleared in init() so a
    // test sees only its own dialog.
    FileDialogs::Request request;
    // Calls to a handler set by a test; each import click is expected to ask for a file once.
    int dialogs = 0;
};

namespace {

// The default class's room: ports and places.
const QVector<int> DEFAULT_PORTS{1, 2, 3, 5};

// A class list as a spreadsheet writes it: four heading rows, the class
// cells in the third column of rows 4 to 6, two more heading rows, then one
// line per station: ",port0,name0,,,port1,name1".
// The text of a class list with its fields separated by `separator`.
QString classListText(const QString& name, const QString& type, const QString& split,
                      const QVector<QStringList>& stations, const QString& lineEnd, QChar separator)
{
    QStringList lines{QStringLiteral("Class list,,"), QStringLiteral(",,"),
                      QStringLiteral("Teacher,Ms Alba,"), QStringLiteral(",,")};
    lines << QStringLiteral(",Class name,%1").arg(name) << QStringLiteral(",Type,%1").arg(type)
          << QStringLiteral(",Split,%1").arg(split) << QStringLiteral(",,,,,,")
          << QStringLiteral("Seat,Port,Name,,Seat,Port,Name");
    // Entries 0 and 2 of a station are the port cells of its first and second seat, 1 and 3 their
    // names. QStringList::value() returns an empty string for a missing entry, so {"3", "Ben"}
    // gives the line "a,3,Ben,,b,,". The multi-argument arg() fills all four places in one pass,
    // so a name holding "%1" is not substituted again.
    for (const QStringList& s : stations) {
        lines << QStringLiteral("a,%1,%2,,b,%3,%4")
                     .arg(s.value(0), s.value(1), s.value(2), s.value(3));
    }
    // Every comma is swapped, including one inside a cell's text; the rows with a quoted comma go
    // through classList(), whose separator stays a comma.
    for (QString& line : lines) {
        line.replace(QLatin1Char(','), separator);
    }
    // The line end follows the last line too, so the file ends with a line break; with "\r\n" each
    // line ends in a carriage return and a line feed.
    return lines.join(lineEnd) + lineEnd;
}

// The UTF-8, comma-separated form most tests use; lineEnd is read as Latin-1, which leaves "\n"
// and "\r\n" as they are.
QByteArray classList(const QString& name, const QString& type, const QString& split,
                     const QVector<QStringList>& stations, const QByteArray& lineEnd = "\n")
{
    return classListText(name, type, split, stations, QString::fromLatin1(lineEnd),
                         QLatin1Char(','))
        .toUtf8();
}

} // namespace

void TestCsvImport::initTestCase()
{
    // Called before any fixture makes a window.
    PanelFixture::nameApplication();
}

// Runs before every test function and every data row.
void TestCsvImport::init()
{
    QVERIFY(f.setUp());
    // Class 1's stations are the room a new class copies. Port 4 is left out, so a class list line
    // for port 4 has no station to land on.
    room::addStations(f.db(), 1, DEFAULT_PORTS);
    alba = f.addTeacher(QStringLiteral("Ms Alba"));
    // Band has stations only at ports 1 and 2, which tells its room apart from the default one the
    // import copies.
    band = room::addClassWithStations(f.db(), alba, QStringLiteral("Band"), 0, {1, 2});
    QVERIFY(f.logIn(QStringLiteral("Ms Alba"), QStringLiteral("Band")));
    QVERIFY(f.openPanel());
    // Reset after login and panel opening, since the test object and these members outlive each
    // test function.
    dialogs = 0;
    request = FileDialogs::Request();
}

void TestCsvImport::cleanup()
{
    // Handlers capture this object and a test's path; clearing the handler before the window goes
    // keeps a stale one from answering a later click.
    FileDialogs::setHandler(nullptr);
    f.tearDown();
}

void TestCsvImport::importFile(const QByteArray& bytes)
{
    // Every import writes to the same name in the fixture's data directory; the space in it must
    // survive the trip through the dialog seam.
    const QString path = f.data->filePath(QStringLiteral("class list.csv"));
    QVERIFY(writeFile(path, bytes));
    // Stands in for the open-file dialog: it keeps the request it was given, counts the call and
    // answers with the written path as if the teacher had picked it.
    FileDialogs::setHandler([this, path](const FileDialogs::Request& r) {
        request = r;
        ++dialogs;
        return path;
    });
    f.ui()->csvClassImportButton->click();
    // One dialog per click: none would mean the import stopped before asking, two that it asked
    // again.
    QCOMPARE(dialogs, 1);
}

QMap<int, QStringList> TestCsvImport::namesByPort(int classId) const
{
    QMap<int, QStringList> names;
    // Keyed by port, so there is one entry per station; QMap keeps them in port order.
    f.db().forEachStudentStation(classId, [&names](const StudentStation& s) {
        names.insert(s.port, {s.name0, s.name1});
    });
    return names;
}

// Called with -1 before an import, when every existing row is listed, and with the new class's id
// after it: equal lists mean the import added, removed or renamed no student outside the new
// class.
QStringList TestCsvImport::otherStudents(int classId) const
{
    QStringList rows;
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT id, name FROM student WHERE class != :class;"));
    query.bindValue(QStringLiteral(":class"), classId);
    // The result of exec() is not checked; a failed query leaves the list empty.
    query.exec();
    while (query.next()) {
        rows << query.value(0).toString() + QLatin1Char(':') + query.value(1).toString();
    }
    return rows;
}

int TestCsvImport::newestClass() const
{
    // max(id) over the class table; count() turns a failed query into -1.
    return PanelFixture::count(QStringLiteral("SELECT max(id) FROM class;"));
}

void TestCsvImport::verifyRefusal(const QString& text)
{
    HelpDialogForm* message = f.window->helpDialogForm;
    QVERIFY(message->isVisible());
    QCOMPARE(message->ui->label_2->text(), QStringLiteral("CSV Class Import"));
    QCOMPARE(message->ui->helpLabel->text(), text);
    // Plain text, so a class or file name with markup or an ampersand is shown as typed.
    QCOMPARE(message->ui->helpLabel->textFormat(), Qt::PlainText);
    // OK must hide the message and hand control back to the panel as the current, enabled dialog.
    message->ui->okButton->click();
    QVERIFY(message->isHidden());
    QVERIFY(f.panel()->isEnabled());
    QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(f.panel()));
}

void TestCsvImport::fillUpTheClasses()
{
    // Seven classes added to Band make eight for Ms Alba, so the next class would be the ninth; an
    // id of 0 from addClassForTeacher counts as a failed add.
    for (int i = 2; i <= 8; ++i) {
        QVERIFY(f.db().addClassForTeacher(QStringLiteral("Class %1").arg(i), alba,
                                          Class::MUSIC_TYPE, 0) != 0);
    }
}

void TestCsvImport::wholeStations()
{
    // Taken before the import, while only the setup's students exist.
    const QStringList before = otherStudents(-1);
    // The first line names a second seat although the class is not split; the lines with an empty
    // or non-numeric port match no station, so the expected map below has nothing beyond the four
    // default ports.
    importFile(classList(QStringLiteral("Year 7 Strings"), QStringLiteral("Music"),
                         QStringLiteral("no"),
                         {{"1", "Ana O'Neil", "1", "Second seat"},
                          {"2", "", "", ""},
                          {"4", "Nobody sits here", "", ""},
                          {"3", "Ben", "", ""},
                          {"", "No port", "", ""},
                          {"x", "Bad port", "", ""},
                          {"3", "Bea", "", ""}}));

    // The dialog the teacher saw.
    QCOMPARE(request.kind, FileDialogs::Kind::Open);
    // The open dialog is parented to the panel, starts in no given directory and offers only CSV
    // files.
    QCOMPARE(request.parent, static_cast<QWidget*>(f.panel()));
    QCOMPARE(request.caption, QStringLiteral("Import Class from CSV"));
    QVERIFY(request.directory.isEmpty());
    QCOMPARE(request.filter, QStringLiteral("CSV Files (*.csv)"));

    // The highest id belongs to the new class, not to Band.
    const int id = newestClass();
    QVERIFY(id != band);
    // getClass() pairs the class with a flag; false would mean no row has that id.
    const std::pair<Class, bool> created = f.db().getClass(id);
    QVERIFY(created.second);
    QCOMPARE(created.first.name, QStringLiteral("Year 7 Strings"));
    // The file's "Music" is stored in lower case and its split "no" as 0.
    QCOMPARE(created.first.type, QStringLiteral("music"));
    QCOMPARE(created.first.split, 0);
    // Found again among Ms Alba's classes, which shows the class was added for the logged-in
    // teacher.
    QCOMPARE(f.classId(alba, QStringLiteral("Year 7 Strings")), id);

    // The default class's room, station by station.
    QMap<int, QPoint> defaultRoom;
    // Positions are compared port by port, so the new room matches class 1's four stations, not
    // Band's two.
    f.db().forEachStation(1, [&defaultRoom](const Station& s) {
        defaultRoom.insert(s.port, {s.x, s.y});
    });
    QMap<int, QPoint> room;
    f.db().forEachStation(id, [&room](const Station& s) { room.insert(s.port, {s.x, s.y}); });
    QCOMPARE(room, defaultRoom);

    // The names: port 4 has no station, an empty name keeps the default, the
    // later of two lines wins, and whole stations leave the second seat.
    const QMap<int, QStringList> expected{{1, {"Ana O'Neil", "Student 1"}},
                                          {2, {"Student 2", "Student 2"}},
                                          {3, {"Bea", "Student 3"}},
                                          {5, {"Student 5", "Student 5"}}};
    QCOMPARE(namesByPort(id), expected);
    // The students of every other class are unchanged.
    QCOMPARE(otherStudents(id), before);

    // One batch for the room, one for the names.
    QCOMPARE(f.database->starts, 2);
    QCOMPARE(f.database->commits, 2);
    QCOMPARE(f.database->rollbacks, 0);

    // The panel shows the new class in its second row; the room stays.
    QCOMPARE(f.ui()->classNameLineEdit_8->text(), QStringLiteral("Year 7 Strings"));
    QVERIFY(f.ui()->classEditFrame_01->isVisible());
    // The import does not switch the session: the current class is still Band and the panel stays
    // the current dialog.
    QCOMPARE(f.window->currentClassId(), band);
    QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(f.panel()));
}

void TestCsvImport::splitStations()
{
    // Type in capitals, split "Yes" in mixed case and CRLF line ends, all read as the lower-case
    // forms.
    importFile(classList(QStringLiteral("French 2"), QStringLiteral("LANGUAGE"),
                         QStringLiteral("Yes"),
                         {{"1a", "Ana", "1b", "Ben"},
                          {"2a", "", "2b", "Dee"},
                          {"3a", "Cy", "3b", ""},
                          // The last character goes whatever it is: 52 is port 5.
                          {"52", "Eve", "5b", "Fay"},
                          {"7a", "No station", "7b", "No station"}},
                         "\r\n"));
    // For the line {"2a", "", "2b", "Dee"} port 2 keeps "Student 2" in its first seat and takes
    // "Dee" in its second; the "7a" line matches no station and adds none.
    const int id = newestClass();
    const std::pair<Class, bool> created = f.db().getClass(id);
    QCOMPARE(created.first.name, QStringLiteral("French 2"));
    QCOMPARE(created.first.type, QStringLiteral("language"));
    // "Yes" is stored as split 1, "LANGUAGE" as "language".
    QCOMPARE(created.first.split, 1);
    const QMap<int, QStringList> expected{{1, {"Ana", "Ben"}},
                                          {2, {"Student 2", "Dee"}},
                                          {3, {"Cy", "Student 3"}},
                                          {5, {"Eve", "Fay"}}};
    QCOMPARE(namesByPort(id), expected);
    // Shown as the panel shows a split language class.
    QCOMPARE(f.ui()->typeComboBox_22->currentIndex(), 1);
    QVERIFY(f.ui()->splitButton_01->isChecked());
    QVERIFY(!f.ui()->unsplitButton_01->isChecked());
}

void TestCsvImport::namesBoundNotSpliced_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("stored");
    QTest::newRow("apostrophe") << "D'Arcy O'Neil"
                                << "D'Arcy O'Neil";
    // The same text goes into the class cell and into port 2's first seat; spliced into SQL it
    // would end the statement and drop the student table.
    QTest::newRow("statement end and comment") << "x'); DROP TABLE student; --"
                                               << "x'); DROP TABLE student; --";
    // A quoted cell keeps its comma and loses its quotes.
    QTest::newRow("quoted comma") << "\"Lee, Ana\""
                                  << "Lee, Ana";
    // Words that look like bound parameter names must be stored as text.
    QTest::newRow("placeholder text") << ":name :class :port"
                                      << ":name :class :port";
    // Names on one line: the blanks around go, a tab or other control
    // character is a space.
    QTest::newRow("blanks around") << "  Ana  "
                                   << "Ana";
    // "\t" and "\v" each become one space, giving "Ana Lee Jr".
    QTest::newRow("a tab and a vertical tab") << "Ana\tLee\vJr"
                                              << "Ana Lee Jr";
    // Angle brackets and an ampersand are stored as typed.
    QTest::newRow("markup and ampersand") << "<b>R&B</b>"
                                          << "<b>R&B</b>";
}

void TestCsvImport::namesBoundNotSpliced()
{
    QFETCH(QString, cell);
    QFETCH(QString, stored);
    // The cell is used both as the class name and as the first name on port 2, so both paths of
    // the import are tested with it.
    importFile(
        classList(cell, QStringLiteral("music"), QStringLiteral("no"), {{"2", cell, "", ""}}));
    const int id = newestClass();
    QCOMPARE(f.db().getClass(id).first.name, stored);
    QCOMPARE(namesByPort(id).value(2).value(0), stored);
    // 2 * (4 * 2 + 2) = 20 rows with the four default ports. If a statement from the cell had run,
    // the table would be gone and count() would return -1.
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM student;")),
             2 * (DEFAULT_PORTS.size() * 2 + 2));
}

void TestCsvImport::emptyNamesKeepTheDefaults()
{
    // A null split cell and two lines of empty names still import.
    importFile(classList(QStringLiteral("Quiet"), QStringLiteral("music"), QString(),
                         {{"1", "", "", ""}, {"2", "", "", ""}}));
    const int id = newestClass();
    QCOMPARE(f.db().getClass(id).first.name, QStringLiteral("Quiet"));
    // Every default port gets a station though the file lists only two, and each first seat keeps
    // a name starting with "Student ".
    QCOMPARE(namesByPort(id).size(), DEFAULT_PORTS.size());
    for (const QStringList& names : namesByPort(id)) {
        QVERIFY2(names.at(0).startsWith(QLatin1String("Student ")), qPrintable(names.at(0)));
    }
}

void TestCsvImport::defaultClassWithoutStations()
{
    // A teacher whose school has no room yet.
    QSqlQuery query;
    // Class 1 holds the default room; with its stations gone there is nothing to copy.
    QVERIFY(query.exec(QStringLiteral("DELETE FROM station WHERE class = 1;")));
    importFile(classList(QStringLiteral("Empty room"), QStringLiteral("music"),
                         QStringLiteral("no"), {{"1", "Ana", "", ""}}));
    const int id = newestClass();
    QCOMPARE(f.db().getClass(id).first.name, QStringLiteral("Empty room"));
    // No stations means no names either, even for port 1, which the file lists.
    QVERIFY(namesByPort(id).isEmpty());
}

void TestCsvImport::ninthClassRefused()
{
    fillUpTheClasses();
    // The three tables are counted after filling up, to show the refused import writes no row to
    // any of them.
    const int classes = PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;"));
    const int students = PanelFixture::count(QStringLiteral("SELECT count(*) FROM student;"));
    const int stations = PanelFixture::count(QStringLiteral("SELECT count(*) FROM station;"));
    LogCapture log;
    importFile(classList(QStringLiteral("Ninth"), QStringLiteral("music"), QStringLiteral("no"),
                         {{"1", "Ana", "", ""}}));
    // Logged at debug level when the class cannot be added.
    QVERIFY(log.contains(QtDebugMsg,
                         QStringLiteral("cannot add class for teacher, max class count reached")));
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;")), classes);
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM student;")), students);
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM station;")), stations);
    // No transaction was started: the limit stops the import before any batch.
    QCOMPARE(f.database->starts, 0);
    // Nothing was written, so the panel has nothing new to export.
    QVERIFY(!f.panel()->hasChangesToExport());
    verifyRefusal(QStringLiteral("This teacher already has 8 classes, the most a teacher can "
                                 "have. Delete a class first. Nothing was imported."));
}

void TestCsvImport::fileRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("handedIn");
    QTest::addColumn<bool>("warned");
    // Five lines; the fifth holds "Name" in the second column, and there are no type or split
    // rows.
    QTest::newRow("no class cells")
        << QByteArray("Class list\n,,\n,,\n,,\n,Name\n") << true << true;
    QTest::newRow("empty file") << QByteArray() << true << true;
    // Four empty lines, then a NUL byte before the class cells of rows 4 to 6; the file is refused
    // though the cells follow.
    QTest::newRow("the class cells after a NUL")
        << QByteArray("\n\n\n\n", 4) + QByteArray(1, '\0') + QByteArray(",,A\n,,music\n,,no\n")
        << true << true;
    // Tab-separated cells in the right rows: tabs are not taken as a separator.
    QTest::newRow("tabs between the cells")
        << QByteArray("\n\n\n\n\tName\tBand\n\tType\tmusic\n\tSplit\tno\n") << true << true;
    // Nothing is written: the handler below returns an empty path instead.
    QTest::newRow("dialog cancelled") << QByteArray() << false << false;
}

void TestCsvImport::fileRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, handedIn);
    QFETCH(bool, warned);
    const int classes = PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;"));
    LogCapture log;
    // A false handedIn sets a handler that returns an empty string, which is what a cancelled
    // dialog gives.
    if (handedIn) {
        importFile(bytes);
    } else {
        FileDialogs::setHandler([this](const FileDialogs::Request&) {
            ++dialogs;
            return QString();
        });
        f.ui()->csvClassImportButton->click();
        QCOMPARE(dialogs, 1);
    }
    // Compared, not only verified: a refusal must log the warning and a cancel must not.
    QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("CSV class import refused")), warned);
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;")), classes);
    // In every row no transaction was started and nothing new waits to be exported.
    QCOMPARE(f.database->starts, 0);
    QVERIFY(!f.panel()->hasChangesToExport());
    if (warned) {
        verifyRefusal(QStringLiteral("This file is not a class list: the class name, type and "
                                     "split belong in column C of lines 5, 6 and 7. Nothing was "
                                     "imported."));
    } else {
        // A cancelled dialog is no refusal.
        QVERIFY(f.window->helpDialogForm->isHidden());
    }
}

void TestCsvImport::fileThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("fileName");
    // A name under 20 characters, with angle brackets, which the message must show in full and as
    // plain text.
    QTest::newRow("a short name") << QStringLiteral("gone <1>.csv");
    // Longer than the message has room for: shortened there.
    QTest::newRow("a long name") << QStringLiteral(
        "Klassenliste Französisch 8c mit allen Schülerinnen und Schülern des zweiten Halbjahres, "
        "Kopie vom Lehrerzimmer.csv");
}

void TestCsvImport::fileThatCannotBeOpened()
{
    QFETCH(QString, fileName);
    // Gone since the dialog listed it (a USB stick pulled out).
    const QString path = f.data->filePath(fileName);
    FileDialogs::setHandler([this, path](const FileDialogs::Request&) {
        ++dialogs;
        return path;
    });
    const int classes = PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;"));
    LogCapture log;
    f.ui()->csvClassImportButton->click();
    QCOMPARE(dialogs, 1);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("CSV class import refused")));
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;")), classes);
    const QString lead = QStringLiteral("The file \u201c");
    const QString end = QStringLiteral("\u201d could not be opened. Check that it is still there "
                                       "and that you may open it. Nothing was imported.");
    QLabel* message = f.window->helpDialogForm->ui->helpLabel;
    const QString text = message->text();
    QVERIFY2(text.startsWith(lead) && text.endsWith(end), qPrintable(text));
    // The name as shown, between the curly quotes.
    const QString shownName = text.mid(lead.size(), text.size() - lead.size() - end.size());
    // Under 20 characters the name is shown whole; the long name must instead end in an ellipsis
    // (U+2026) after a leading part of the real name.
    if (fileName.size() < 20) {
        verifyRefusal(lead + fileName + end);
    } else {
        QVERIFY2(shownName.endsWith(QChar(0x2026)) && fileName.startsWith(shownName.chopped(1)),
                 qPrintable(shownName));
    }
    // The label must be at least as tall as its text needs at its width, so a long message is not
    // cut off.
    QVERIFY2(message->height() >= message->heightForWidth(message->width()), qPrintable(text));
}

void TestCsvImport::noFileAtAll_data()
{
    QTest::addColumn<QString>("kind");
    // The path the dialog returns is made a directory.
    QTest::newRow("a folder") << "folder";
    // Refused at once: its opening would wait for a writer, and the window
    // with it.
    QTest::newRow("a named pipe") << "pipe";
}

void TestCsvImport::noFileAtAll()
{
    QFETCH(QString, kind);
    const QString path = f.data->filePath(QStringLiteral("class list.csv"));
    // Set only for the pipe row; for a folder it stays empty and the pipe check below is skipped.
    std::unique_ptr<PipeWatch> pipe;
    if (kind == QLatin1String("pipe")) {
        pipe = std::make_unique<PipeWatch>(path);
        QVERIFY(pipe->isMade());
    } else {
        // mkpath() makes the whole path a directory, so the chosen "class list.csv" is a folder.
        QVERIFY(QDir().mkpath(path));
    }
    FileDialogs::setHandler([this, path](const FileDialogs::Request&) {
        ++dialogs;
        return path;
    });
    const int classes = PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;"));
    LogCapture log;

    f.ui()->csvClassImportButton->click();

    QCOMPARE(dialogs, 1);
    if (pipe) {
        // The watch must report that no reader waited on the pipe, so the import refused it
        // without opening it to read.
        QVERIFY(!pipe->readerWaited());
    }
    // The message may come after the click returns, so it is polled, with events running, for up
    // to a second.
    QTRY_VERIFY_WITH_TIMEOUT(f.window->helpDialogForm->isVisible(), 1000);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("CSV class import refused")));
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;")), classes);
    QLabel* message = f.window->helpDialogForm->ui->helpLabel;
    QVERIFY2(message->height() >= message->heightForWidth(message->width()),
             qPrintable(message->text()));
    verifyRefusal(QStringLiteral("\u201cclass list.csv\u201d is a folder, a pipe or a device, not "
                                 "a file. Nothing was imported."));
}

void TestCsvImport::failedCommitLeavesNoOpenBatch_data()
{
    // The commits that go through before the refused one: the room's.
    QTest::addColumn<int>("storedBatches");
    // commitsBeforeFailing lets one commit of the import through, the room's, so the names' commit
    // is the one refused.
    QTest::newRow("the names' commit refused") << 1;
    // With 0 the import's first commit, the room's, is refused.
    QTest::newRow("the room's commit refused") << 0;
}

void TestCsvImport::failedCommitLeavesNoOpenBatch()
{
    QFETCH(int, storedBatches);
    // Counted on from the commits made before the import, so storedBatches numbers only the
    // import's own commits.
    f.database->commitsBeforeFailing = f.database->commits + storedBatches;
    f.database->failCommit = true;
    LogCapture log;
    importFile(classList(QStringLiteral("Unlucky"), QStringLiteral("music"), QStringLiteral("no"),
                         {{"1", "Ana", "", ""}}));
    // Turned off before the checks, so the rename below can commit.
    f.database->failCommit = false;
    const int id = newestClass();
    // The class was stored before the batches; the batch whose commit was
    // refused was undone instead of being left open.
    QCOMPARE(f.db().getClass(id).first.name, QStringLiteral("Unlucky"));
    // One rollback: the batch whose commit was refused.
    QCOMPARE(f.database->rollbacks, 1);
    if (storedBatches == 1) {
        // The room is there, with its default names.
        QCOMPARE(namesByPort(id).value(1).value(0), QStringLiteral("Student 1"));
    } else {
        // No part of the room either: a class without students gets the room
        // at its first login.
        QVERIFY(namesByPort(id).isEmpty());
        QCOMPARE(PanelFixture::count(
                     QStringLiteral("SELECT count(*) FROM student WHERE class = %1;").arg(id)),
                 0);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("CSV class import: the new class has no "
                                                          "room yet")));
    }
    // The default connection has no transaction left open, so one more commit on it fails; a
    // pending batch would let it through.
    QVERIFY(QSqlDatabase::database().commit() == false);
    // A later change is stored by itself.
    f.db().updateClassName(id, QStringLiteral("Lucky"));
    QCOMPARE(f.db().getClass(id).first.name, QStringLiteral("Lucky"));
}

void TestCsvImport::namesStoredWholeOrNotAtAll_data()
{
    QTest::addColumn<bool>("split");
    // Statements that make the name "Cy" fail one way; it is neither the
    // first nor the last name the import writes.
    QTest::addColumn<QStringList>("setup");
    const QVector<std::pair<const char*, QStringList>> failures{
        // As a full disk does it: the engine undoes the whole batch by
        // itself, and a statement after it would be stored on its own.
        {"the engine rolls the batch back",
         {"CREATE TRIGGER full_disk BEFORE UPDATE ON student WHEN NEW.name = 'Cy' "
          "BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); END;"}},
        {"a name refused",
         {"CREATE TRIGGER refused BEFORE UPDATE ON student WHEN NEW.name = 'Cy' "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END;"}},
        // Every statement goes through; the row a trigger adds breaks a
        // deferred reference, which only the commit checks.
        {"the commit refused",
         {"CREATE TABLE anchor (id INTEGER PRIMARY KEY);",
          "CREATE TABLE pending (anchor INTEGER REFERENCES anchor(id) DEFERRABLE INITIALLY "
          "DEFERRED);",
          "CREATE TRIGGER dangling AFTER UPDATE ON student WHEN NEW.name = 'Cy' "
          "BEGIN INSERT INTO pending (anchor) VALUES (42); END;"}},
    };
    // Each failure runs with whole and with split stations: six rows in all.
    for (const bool split : {false, true}) {
        for (const auto& [failure, setup] : failures) {
            QTest::addRow("%s, %s", split ? "split stations" : "whole stations", failure)
                << split << setup;
        }
    }
}

void TestCsvImport::namesStoredWholeOrNotAtAll()
{
    QFETCH(bool, split);
    QFETCH(QStringList, setup);
    // Run on the default connection before the import, so the triggers fire while it writes the
    // names.
    for (const QString& statement : setup) {
        QVERIFY2(QSqlQuery().exec(statement), qPrintable(statement));
    }
    // An ampersand and angle brackets, so the message naming the class must show them as plain
    // text.
    const QString className = QStringLiteral("Strings & <Winds>");
    LogCapture log;

    // A split class's second seat comes first on its line.
    importFile(split ? classList(className, QStringLiteral("music"), QStringLiteral("yes"),
                                 {{"1a", "Ana", "1b", "Ben"},
                                  {"2a", "Cy", "2b", "Dee"},
                                  {"3a", "Eve", "3b", "Fay"},
                                  {"5a", "Gil", "5b", "Hal"}})
                     : classList(className, QStringLiteral("music"), QStringLiteral("no"),
                                 {{"1", "Ana", "", ""},
                                  {"2", "Ben", "", ""},
                                  {"3", "Cy", "", ""},
                                  {"5", "Dee", "", ""}}));

    // The class and its room are there, with none of the file's names: the
    // ones before the failure were undone, the ones after it not written.
    const int id = newestClass();
    QCOMPARE(f.db().getClass(id).first.name, className);
    // QMap runs in port order, so the flat list holds the two seats of port 1, then 2, 3 and 5.
    QStringList seats;
    for (const QStringList& names : namesByPort(id)) {
        seats << names;
    }
    QCOMPARE(seats, (QStringList{"Student 1", "Student 1", "Student 2", "Student 2", "Student 3",
                                 "Student 3", "Student 5", "Student 5"}));
    // One rollback, whichever of the three ways the names failed.
    QCOMPARE(f.database->rollbacks, 1);

    // The teacher is told which class has only the default names.
    HelpDialogForm* message = f.window->helpDialogForm;
    QVERIFY(message->isVisible());
    QCOMPARE(message->ui->label_2->text(), QStringLiteral("CSV Class Import"));
    QVERIFY2(message->ui->helpLabel->text().contains(className),
             qPrintable(message->ui->helpLabel->text()));
    QCOMPARE(message->ui->helpLabel->textFormat(), Qt::PlainText);
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("CSV class import: the names of the class list were not "
                                        "stored")));

    // No batch was left open: a later change is stored for good, as a
    // connection of its own reads the file.
    f.db().updateClassName(id, QStringLiteral("Renamed later"));
    // snapshotOfFile() reads the database file itself; the class's row, shown as
    // class:id|name|teacher|type|split, must carry the new name.
    const QStringList stored =
        snapshotOfFile(TavikDatabase::getDBPath(QStringLiteral("ondrel.db")));
    QVERIFY2(stored.contains(QStringLiteral("class:%1|Renamed later|%2|music|%3")
                                 .arg(id)
                                 .arg(alba)
                                 .arg(split ? 1 : 0)),
             qPrintable(stored.join(QLatin1Char('\n'))));
}

void TestCsvImport::classListsAsSchoolsSaveThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The class stored ("name|type|split", the first names of ports 1 and
    // 2), or empty for none.
    QTest::addColumn<QString>("stored");
    // An empty message goes with a row that imports.
    QTest::addColumn<QString>("message"); // empty for none

    // Names with letters outside ASCII, so how the file is encoded decides what is read back.
    const QString french = QString::fromUtf8("Franz\xC3\xB6sisch 8c");
    const QString amelie = QString::fromUtf8("Am\xC3\xA9lie Lef\xC3\xA8vre");
    const QString dagmar = QString::fromUtf8("Dagmar Novotn\xC3\xA1");
    const QVector<QStringList> seats{{"1", amelie, "", ""}, {"2", dagmar, "", ""}};
    const QVector<QStringList> splitSeats{{"1a", amelie, "1b", "Ben"}, {"2a", dagmar, "2b", "Dee"}};
    // The stored line expected: "Language" lowered, split "no" as 0, then the first names of ports
    // 1 and 2.
    const QString language = french + QStringLiteral("|language|0|") + amelie + '|' + dagmar;
    QTest::newRow("semicolons")
        << classListText(french, "Language", "no", seats, "\r\n", ';').toUtf8() << language
        << QString();
    // toLatin1() writes the same text with one byte per letter rather than UTF-8.
    QTest::newRow("Windows-1252 (a spreadsheet's plain CSV)")
        << classListText(french, "Language", "no", seats, "\r\n", ',').toLatin1() << language
        << QString();
    QTest::newRow("Windows-1252 with semicolons")
        << classListText(french, "Language", "no", seats, "\r\n", ';').toLatin1() << language
        << QString();
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") +
               classListText(french, "Language", "no", seats, "\n", ',').toUtf8()
        << language << QString();
    // Blanks after the name, type, split and port cells, a leading blank on one port and a tab
    // after another, all read as if absent.
    QTest::newRow("blanks after type, split and ports")
        << classListText(QStringLiteral("Band 2 "), "Music ", "Yes ",
                         {{"1a ", amelie + ' ', "1b ", "Ben"}, {" 2a", dagmar, "2b\t", "Dee"}},
                         "\n", ',')
               .toUtf8()
        // Names are stored on one line, without blanks at their ends.
        << QStringLiteral("Band 2|music|1|") + amelie + QStringLiteral("|") + dagmar << QString();
    // Semicolons, but no heading rows and no class cells.
    QTest::newRow("refused: not a class list")
        << QByteArray("Name;Port\nAna;1\n") << QString()
        << QStringLiteral("This file is not a class list: the class name, type and split belong "
                          "in column C of lines 5, 6 and 7. Nothing was imported.");
    // A well-formed file that is refused only because the test fills up the classes first.
    QTest::newRow("refused: a ninth class")
        << classListText(QStringLiteral("Ninth"), "music", "yes", splitSeats, "\n", ';').toUtf8()
        << QString()
        << QStringLiteral("This teacher already has 8 classes, the most a teacher can have. "
                          "Delete a class first. Nothing was imported.");
}

void TestCsvImport::classListsAsSchoolsSaveThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    // Only this row needs the eight classes; its data tag picks it out.
    if (QTest::currentDataTag() == QLatin1String("refused: a ninth class")) {
        fillUpTheClasses();
    }
    const int classes = PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;"));
    importFile(bytes);

    // An empty stored value marks a row that must be refused: no class is added and the message
    // matches.
    if (stored.isEmpty()) {
        QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;")), classes);
        verifyRefusal(message);
        return;
    }
    // A file that imports tells nothing: the new class shows in the panel.
    QVERIFY(f.window->helpDialogForm->isHidden());
    const int id = newestClass();
    const Class created = f.db().getClass(id).first;
    const QMap<int, QStringList> names = namesByPort(id);
    QCOMPARE(QStringList({created.name, created.type, QString::number(created.split),
                          names.value(1).value(0), names.value(2).value(0)})
                 .join(QLatin1Char('|')),
             stored);
    // A split class also keeps the second seats' names from the file.
    if (created.split != 0) {
        QCOMPARE(names.value(1).value(1), QStringLiteral("Ben"));
        QCOMPARE(names.value(2).value(1), QStringLiteral("Dee"));
    }
    // The panel shows the new class's name.
    QCOMPARE(f.ui()->classNameLineEdit_8->text(), created.name);
}

void TestCsvImport::addClassTellsTheLimit_data()
{
    QTest::addColumn<bool>("fromLogin");
    QTest::newRow("+ Add Class of the settings panel") << false;
    QTest::newRow("the login screen's Add a Class") << true;
}

void TestCsvImport::addClassTellsTheLimit()
{
    QFETCH(bool, fromLogin);
    fillUpTheClasses();
    const int classes = PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;"));
    LoginAddClassForm* dialog = f.window->loginAddClassForm;
    if (fromLogin) {
        // Logs out, refreshes the login screen, picks Ms Alba and opens the login screen's
        // add-class dialog: the second way to the same dialog.
        f.window->logoutTeacher();
        f.login()->refreshTeachers();
        QPushButton* teacher = room::shownLoginButton(
            f.login(), QStringLiteral("teacherLoginButton"), QStringLiteral("Ms Alba"));
        QVERIFY(teacher != nullptr);
        teacher->click();
        f.login()->ui->addClassButton->click();
    } else {
        f.ui()->classAddButton->click();
    }
    QVERIFY(dialog->isVisible());
    // The name typed is not among Ms Alba's classes, so only the limit can refuse it.
    dialog->ui->classNameLineEdit->setText(QStringLiteral("Ninth"));
    dialog->ui->classAddButton->click();

    // No class was added.
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;")), classes);
    QVERIFY(dialog->isHidden());
    HelpDialogForm* message = f.window->helpDialogForm;
    QVERIFY(message->isVisible());
    // This message has its own title, and its text leaves out the import's "Nothing was imported."
    QCOMPARE(message->ui->label_2->text(), QStringLiteral("New Class"));
    QCOMPARE(message->ui->helpLabel->text(),
             QStringLiteral("This teacher already has 8 classes, the most a teacher can have. "
                            "Delete a class first."));
    message->ui->okButton->click();
    QVERIFY(message->isHidden());
    // After logging out no panel is open, so only the panel route checks it.
    if (!fromLogin) {
        // Back in the panel, which is usable.
        QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(f.panel()));
        QVERIFY(f.panel()->isVisible() && f.panel()->isEnabled());
    }
}

// The full GUI main, since every test drives widgets.
QTEST_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
