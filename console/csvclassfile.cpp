#include "console/csvclassfile.h"

#include <QFile>

std::optional<QVector<QStringList>> CsvClassFile::readRows(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    return rowsFromBytes(file.readAll());
}

QVector<QStringList> CsvClassFile::rowsFromBytes(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    QString text = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    text.remove(QLatin1Char('\r'));

    // Every line ends at a line feed; after the last one, the end of the text
    // is read as one more line, which is empty. So a text ending in a line
    // feed already has that empty last part, and one without gets it added.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
        lines.append(QString());
    }

    QVector<QStringList> rows;
    rows.reserve(lines.size());
    for (const QString& line : qAsConst(lines)) {
        rows.append(fieldsFromLine(line));
    }
    return rows;
}

QStringList CsvClassFile::fieldsFromLine(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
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
    list.type = cell(rows, TYPE_ROW, CLASS_FIELD).toLower();
    list.split = cell(rows, SPLIT_ROW, CLASS_FIELD).toLower() == QLatin1String("yes") ? 1 : 0;

    list.stations.reserve(LAST_STATION_ROW - FIRST_STATION_ROW + 1);
    for (int row = FIRST_STATION_ROW; row <= LAST_STATION_ROW; ++row) {
        CsvStationLine line;
        line.port0 = cell(rows, row, PORT0_FIELD);
        line.name0 = cell(rows, row, NAME0_FIELD);
        line.port1 = cell(rows, row, PORT1_FIELD);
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
