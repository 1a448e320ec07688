#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// One station line of a class list: the ports and names of the station's two
// seats, with the seat character already cut from the ports of a split class.
struct CsvStationLine {
    QString port0;
    QString name0;
    QString port1;
    QString name1;
};

// The class a class list describes.
struct CsvClassList {
    QString name;
    QString type; // lower-cased
    int split = 0;
    // The station lines in file order, one for each station row of the form.
    QVector<CsvStationLine> stations;
};

// The class list a teacher exports from a spreadsheet: a fixed form with the
// class name, type and split in the third cell of rows 4, 5 and 6, then one
// row per station (rows 9 to 40) with the port and name of the first seat in
// fields 1 and 2 and of the second seat in fields 5 and 6. Rows and fields
// are counted from 0. Only reading; the import writes the class.
class CsvClassFile {
public:
    static constexpr int NAME_ROW = 4;
    static constexpr int TYPE_ROW = 5;
    static constexpr int SPLIT_ROW = 6;
    static constexpr int CLASS_FIELD = 2;
    static constexpr int FIRST_STATION_ROW = 9;
    static constexpr int LAST_STATION_ROW = 40;
    static constexpr int PORT0_FIELD = 1;
    static constexpr int NAME0_FIELD = 2;
    static constexpr int PORT1_FIELD = 5;
    static constexpr int NAME1_FIELD = 6;

    // The rows of the file at `path`; nothing when it cannot be read, is
    // larger than any class list (RegularFile::LARGEST), or is a folder, a
    // pipe or a device, which is never waited on (`notAFile` says so, when
    // given).
    static std::optional<QVector<QStringList>> readRows(const QString& path,
                                                        bool* notAFile = nullptr);

    // How a file's bytes were read: the text's encoding and the separator
    // of its fields.
    struct Reading {
        bool windows1252 = false; // not UTF-8: read as Windows-1252
        QChar separator = QLatin1Char(',');
    };

    // The rows of a file's bytes: the text before the first NUL byte, as
    // UTF-8 (a byte-order mark dropped) or, when those bytes are no UTF-8,
    // as Windows-1252 (what a spreadsheet's plain CSV is on Western
    // Windows; logged); without carriage returns, one row per line and one
    // more, empty row for the end of the text. The fields are separated by
    // commas, or by semicolons when the lines of the class cells hold
    // semicolons and no commas (outside quotes), as a spreadsheet writes
    // them under German, French, Czech or Polish settings.
    static QVector<QStringList> rowsFromBytes(const QByteArray& bytes, Reading* reading = nullptr);

    // The fields of one line: split at the separator outside double quotes,
    // the quotes themselves dropped; everything else is kept as it stands.
    static QStringList fieldsFromLine(const QString& line, QChar separator = QLatin1Char(','));

    // Field `field` of row `row`, or an empty text when the file is too short
    // to have it.
    static QString cell(const QVector<QStringList>& rows, int row, int field);

    // The class the rows describe; nothing when any of the three class cells
    // is missing. Missing station rows and fields read as empty cells. The
    // type, split and port cells are read without the blanks at their ends
    // (a spreadsheet keeps "Music " as typed); the names stay as typed.
    static std::optional<CsvClassList> classFromRows(const QVector<QStringList>& rows);
};
