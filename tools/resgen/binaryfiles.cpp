#include "binaryfiles.h"

#include <QtEndian>

namespace {

// The unit stores its version as four bytes, least significant part first,
// each with its bits reversed; the program reads them back the same way.
// 91 = 0b01011011 reversed is 0b11011010 = 218, so 0.0.0.91 is 218, 0, 0, 0.
constexpr unsigned char kVersionBytes[4] = {218, 0, 0, 0};
constexpr int kVersionOffset = 20;
constexpr int kTextOffset = 32;
constexpr int kFillerOffset = 512;
constexpr quint32 kLayoutVersion = 1;
constexpr quint32 kFillerSeed = 0x5a4f5455; // "ZOTU"

// The .qm magic number (Qt's QTranslator file format).
constexpr unsigned char kQmMagic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                        0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};

void putBigEndian(QByteArray& data, int offset, quint32 value)
{
    qToBigEndian(value, data.data() + offset);
}

} // namespace

QByteArray firmwareImage()
{
    QByteArray image(kFirmwareImageSize, '\0');
    image.replace(0, 4, "ZOTU");
    putBigEndian(image, 4, kLayoutVersion);
    putBigEndian(image, 8, quint32(kFirmwareImageSize));
    for (int i = 0; i < 4; ++i) {
        image[kVersionOffset + i] = char(kVersionBytes[i]);
    }

    const QByteArray text =
        "Zelvor Ondrel: placeholder Teacher Unit image, version 0.0.0.91.\n"
        "This is not device software. It is the stand-in image that the project's\n"
        "simulated Teacher Unit accepts in firmware updates, made by tools/resgen.\n"
        "Layout: bytes 0-3 \"ZOTU\", 4-7 layout version, 8-11 image size (big-endian),\n"
        "20-23 the unit's version bytes (bit-reversed, last part first),\n"
        "then this text and deterministic filler up to 48640 bytes.\n";
    Q_ASSERT(kTextOffset + text.size() < kFillerOffset);
    image.replace(kTextOffset, text.size(), text);

    // xorshift32: the same bytes on every run and every machine.
    quint32 state = kFillerSeed;
    for (int i = kFillerOffset; i < kFirmwareImageSize; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image[i] = char(state & 0xff);
    }
    return image;
}

QByteArray emptyTranslationCatalogue()
{
    return QByteArray(reinterpret_cast<const char*>(kQmMagic), sizeof kQmMagic);
}
