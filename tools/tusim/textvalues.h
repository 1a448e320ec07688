#pragma once

#include <QString>
#include <array>

// Text forms of the values the simulator's options and commands take.
class TextValues {
public:
    // "0x..." hexadecimal, "0..." octal or decimal, up to 32 bits.
    static bool parseWord(const QString& text, quint32* value);
    // "a.b.c.d", each part 0 to 255, as the unit's firmware version bytes.
    static bool parseVersion(const QString& text, std::array<unsigned char, 4>* version);
    // Six hexadecimal pairs separated by ":" or "-".
    static bool parseMac(const QString& text, std::array<unsigned char, 6>* mac);
    // A boolean switch: "on"/"off", "1"/"0", "yes"/"no", "true"/"false".
    static bool parseSwitch(const QString& text, bool* value);

    static QString mac(const unsigned char* bytes);
    static QString word(quint32 value); // 0x%08x
};
