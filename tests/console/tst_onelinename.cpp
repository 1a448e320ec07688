/*
 * Checks oneLineName, which makes one line of a name as typed, pasted or imported. Line breaks,
 * tabs and other control or line-separating characters each become one space, and blanks at both
 * ends are dropped. Blanks inside, markup, joiners, direction marks, emoji and no-break spaces
 * stay as given. Each row also checks that running the result through oneLineName again leaves it
 * unchanged.
 */
#include "console/onelinename.h"

#include <QtTest>

// Names on one line, wherever a name enters: what is stored of a name typed,
// pasted or imported.
class TestOneLineName : public QObject {
    Q_OBJECT

private slots:
    void oneLine_data();
    void oneLine();
};

void TestOneLineName::oneLine_data()
{
    // The typed text goes in, and the stored column is the exact string expected back, compared
    // character by character.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("a plain name") << "Ann Smith"
                                  << "Ann Smith";
    QTest::newRow("a cell pasted with its line break") << "Ann Smith\n"
                                                       << "Ann Smith";
    QTest::newRow("a line break inside") << "Ann\nSmith"
                                         << "Ann Smith";
    // The two-character break CR LF yields one space, not two, so it is taken as a single break.
    QTest::newRow("a line break of two characters") << "Ann\r\nSmith"
                                                    << "Ann Smith";
    QTest::newRow("a tab") << "Ann\tSmith"
                           << "Ann Smith";
    // U+0001, U+007F and U+0085 each become one space, the same as a line break, so the rule
    // covers more than newline and tab.
    QTest::newRow("other control characters")
        << QStringLiteral("Ann") + QChar(0x01) + QStringLiteral("Smith") + QChar(0x7f) +
               QStringLiteral("Jr") + QChar(0x85) + QStringLiteral("II")
        << "Ann Smith Jr II";
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("Ann") + QChar(0x2028) + QStringLiteral("Smith") + QChar(0x2029)
        << "Ann Smith";
    QTest::newRow("blanks at both ends") << "  Ann Smith \t"
                                         << "Ann Smith";
    QTest::newRow("blanks inside stay") << "Ann  Smith"
                                        << "Ann  Smith";
    // A break is replaced in place and not merged with its neighbours: the blank before the break
    // plus the break's own space leave two blanks.
    QTest::newRow("a blank beside a break stays") << "Ann \nSmith"
                                                  << "Ann  Smith";
    // Text that is all blanks or all breaks trims to the empty string rather than to a single
    // space.
    QTest::newRow("blanks only") << "   "
                                 << "";
    QTest::newRow("line breaks only") << "\r\n\n"
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("markup and ampersands as typed") << "R&&B <b>Lab</b> & co"
                                                    << "R&&B <b>Lab</b> & co";
    QTest::newRow("a mixed-direction name")
        << QStringLiteral("כיתה ג\nGrade 3 English") << QStringLiteral("כיתה ג Grade 3 English");
    // Format characters belong to the name: joiners, direction marks.
    QTest::newRow("joiners and marks kept") << QStringLiteral("\u0645\u200D \u200FAda\u200C")
                                            << QStringLiteral("\u0645\u200D \u200FAda\u200C");
    QTest::newRow("emoji kept whole")
        << QStringLiteral("Choir \U0001F3B5\n") << QStringLiteral("Choir \U0001F3B5");
    QTest::newRow("a no-break space inside stays")
        << QStringLiteral("Ann\u00A0Smith") << QStringLiteral("Ann\u00A0Smith");
}

void TestOneLineName::oneLine()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(oneLineName(typed), stored);
    // Once on one line it stays so.
    QCOMPARE(oneLineName(stored), stored);
}

// No QCoreApplication is created, so oneLineName must work without one.
QTEST_APPLESS_MAIN(TestOneLineName)
#include "tst_onelinename.moc"
