/*
 * Parses and formats the text forms of words, firmware versions, MAC addresses and switches used
 * by the simulator's options and commands. Each parser checks the whole text before writing its
 * output, so on false the caller's value stays as it was.
 */
#include "textvalues.h"

#include <QStringList>

bool TextValues::parseWord(const QString& text, quint32* value)
{
    bool ok = false;
    // Base 0 takes the base from the prefix: "0x1f" is 31, "017" is 15 in octal and "17" is 17;
    // "4294967296" parses but fails the 32-bit check.
    const qulonglong v = text.trimmed().toULongLong(&ok, 0);
    if (!ok || v > 0xffffffffull) {
        return false;
    }
    *value = quint32(v);
    return true;
}

bool TextValues::parseVersion(const QString& text, std::array<unsigned char, 4>* version)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    std::array<unsigned char, 4> bytes{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint v = parts.at(i).toUInt(&ok, 10);
        if (!ok || v > 255) {
            return false;
        }
        bytes[std::size_t(i)] = static_cast<unsigned char>(v);
    }
    *version = bytes;
    return true;
}

bool TextValues::parseMac(const QString& text, std::array<unsigned char, 6>* mac)
{
    QString t = text.trimmed();
    // Turning "-" into ":" lets "02-5a-4f-00-00-01" pass, and mixed separators too.
    t.replace(QLatin1Char('-'), QLatin1Char(':'));
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() != 6) {
        return false;
    }
    std::array<unsigned char, 6> bytes{};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint v = parts.at(i).toUInt(&ok, 16);
        // Each part must be exactly two characters, so "2:5a:4f:0:0:1" fails even though every
        // part is hexadecimal.
        if (!ok || parts.at(i).size() != 2 || v > 255) {
            return false;
        }
        bytes[std::size_t(i)] = static_cast<unsigned char>(v);
    }
    *mac = bytes;
    return true;
}

bool TextValues::parseSwitch(const QString& text, bool* value)
{
    // The text is lowercased first, so "ON" and "True" are accepted.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("on") || t == QLatin1String("1") || t == QLatin1String("yes") ||
        t == QLatin1String("true")) {
        *value = true;
        return true;
    }
    if (t == QLatin1String("off") || t == QLatin1String("0") || t == QLatin1String("no") ||
        t == QLatin1String("false")) {
        *value = false;
        return true;
    }
    return false;
}

QString TextValues::mac(const unsigned char* bytes)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i) {
        // Each byte becomes two lowercase hexadecimal digits, padded with zero, so 2 gives "02";
        // `bytes` must point at six bytes.
        parts << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
    }
    return parts.join(QLatin1Char(':'));
}

QString TextValues::word(quint32 value)
{
    // There are always eight digits after "0x", so 255 gives "0x000000ff".
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}
