#pragma once

#include <QByteArray>
#include <QString>

// Firmware versions of the Teacher Unit, written "a.b.c.d".

// Where the firmware image keeps its version: four bytes, each stored with its
// bit order reversed, the last byte holding the first part of the version.
constexpr int FIRMWARE_VERSION_OFFSET = 20;
constexpr int FIRMWARE_VERSION_SIZE = 4;

// The byte with bit 0 swapped for bit 7, bit 1 for bit 6 and so on.
unsigned char reverseBits(unsigned char value);

// The version of a firmware image: bytes 23, 22, 21 and 20, each bit-reversed,
// in decimal. An image too short to hold them gives an empty string.
QString firmwareVersionFromImage(const QByteArray& image);

// The version a Teacher Unit reports in its control record (four bytes, the
// first part first), in decimal.
QString firmwareVersionFromBytes(const unsigned char* bytes);

// True when `version` is older than `available`: the dot-separated parts are
// compared as numbers from the left and the first differing part decides
// ("0.0.0.9" is older than "0.0.0.91", "0.0.0.100" is not). A missing part
// counts as 0; a part that is not a number counts as 0 as well.
bool isFirmwareOlder(const QString& version, const QString& available);
