#include "console/csvclassfile.h"

#include "console/regularfile.h"

#include <QDebug>
#include <QTextCodec>

std::optional<QVector<QStringList>> CsvClassFile::readRows(const QString& path, bool* notAFile)
{
    QByteArray bytes;
    const RegularFile::Result read =
        path.isEmpty() ? RegularFile::Result::Failed : RegularFile::read(path, &bytes);
    if (notAFile != nullptr) {
        *notAFile = read == RegularFile::Result::NotAFile;
    }
    if (read != RegularFile::Result::Read) {
        return std::nullopt;
    }
    return rowsFromBytes(bytes);
}

namespace {

constexpr char WINDOWS_1252[] = "windows-1252";

// The text of a file's bytes: UTF-8 when they are that (a byte-order mark is
// no part of the text), else Windows-1252.
QString decode(const QByteArray& bytes, bool* windows1252)
{
    QTextCodec::ConverterState state;
    const QString utf8 =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    *windows1252 = state.invalidChars > 0 || state.remainingChars > 0;
    if (!*windows1252) {
        return utf8;
    }
    const QTextCodec* windows = QTextCodec::codecForName(WINDOWS_1252);
    // Latin-1 is Windows-1252 but for the 32 characters from 0x80 (the euro
    // sign, curly quotes, Š, Ž, Œ ...); Qt without its codecs has only that.
    return windows != nullptr ? windows->toUnicode(bytes) : QString::fromLatin1(bytes);
}

// Whether the line holds the character outside double quotes.
bool holdsUnquoted(const QString& line, QChar wanted)
{
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == wanted && !quoted) {
            return true;
        }
    }
    return false;
}

// Commas, unless the lines of the class cells are written with semicolons
// alone: a class or student name may hold the other character.
QChar separatorOf(const QStringList& lines)
{
    bool semicolons = false;
    for (const int row :
         {CsvClassFile::NAME_ROW, CsvClassFile::TYPE_ROW, CsvClassFile::SPLIT_ROW}) {
        const QString line = lines.value(row);
        if (holdsUnquoted(line, QLatin1Char(','))) {
            return QLatin1Char(',');
        }
        semicolons = semicolons || holdsUnquoted(line, QLatin1Char(';'));
    }
    return semicolons ? QLatin1Char(';') : QLatin1Char(',');
}

} // namespace

QVector<QStringList> CsvClassFile::rowsFromBytes(const QByteArray& bytes, Reading* reading)
{
    const int nul = bytes.indexOf('\0');
    Reading read;
    QString text = decode(nul < 0 ? bytes : bytes.left(nul), &read.windows1252);
    if (read.windows1252) {
        qInfo() << "CSV class import: the file is not UTF-8; it is read as Windows-1252";
    }
    text.remove(QLatin1Char('\r'));

    // Every line ends at a line feed; after the last one, the end of the text
    // is read as one more line, which is empty. So a text ending in a line
    // feed already has that empty last part, and one without gets it added.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
        lines.append(QString());
    }

    read.separator = separatorOf(lines);
    QVector<QStringList> rows;
    rows.reserve(lines.size());
    for (const QString& line : qAsConst(lines)) {
        rows.append(fieldsFromLine(line, read.separator));
    }
    if (reading != nullptr) {
        *reading = read;
    }
    return rows;
}

QStringList CsvClassFile::fieldsFromLine(const QString& line, QChar separator)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            fields.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    fields.append(field);
    return fields;
}

QString CsvClassFile::cell(const QVector<QStringList>& rows, int row, int field)
{
    if (row < 0 || row >= rows.size() || field < 0 || field >= rows.at(row).size()) {
        return QString();
    }
    return rows.at(row).at(field);
}

std::optional<CsvClassList> CsvClassFile::classFromRows(const QVector<QStringList>& rows)
{
    for (const int row : {NAME_ROW, TYPE_ROW, SPLIT_ROW}) {
        if (row >= rows.size() || CLASS_FIELD >= rows.at(row).size()) {
            return std::nullopt;
        }
    }

    CsvClassList list;
    list.name = cell(rows, NAME_ROW, CLASS_FIELD);
    list.type = cell(rows, TYPE_ROW, CLASS_FIELD).trimmed().toLower();
    list.split =
        cell(rows, SPLIT_ROW, CLASS_FIELD).trimmed().toLower() == QLatin1String("yes") ? 1 : 0;

    list.stations.reserve(LAST_STATION_ROW - FIRST_STATION_ROW + 1);
    for (int row = FIRST_STATION_ROW; row <= LAST_STATION_ROW; ++row) {
        CsvStationLine line;
        line.port0 = cell(rows, row, PORT0_FIELD).trimmed();
        line.name0 = cell(rows, row, NAME0_FIELD);
        line.port1 = cell(rows, row, PORT1_FIELD).trimmed();
        line.name1 = cell(rows, row, NAME1_FIELD);
        if (list.split != 0) {
            // Split files carry the seat after the number ("3a", "3b"); the
            // last character goes whatever it is.
            line.port0.chop(1);
            line.port1.chop(1);
        }
        list.stations.append(line);
    }
    return list;
}
