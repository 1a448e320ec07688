/*
 * Computes the CRC-32 one byte at a time from a 256-entry table that makeCrcTable builds at
 * compile time. crc32 inverts the running value on entry and on exit, so calls over consecutive
 * buffers chain to the CRC of their concatenation.
 */
#include "link/crc32.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::uint32_t CRC32_POLYNOMIAL = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            // Each of the eight steps shifts one bit out and folds in the polynomial when that bit
            // was set.
            c = (c & 1u) ? (CRC32_POLYNOMIAL ^ (c >> 1)) : (c >> 1);
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> CRC_TABLE = makeCrcTable();

} // namespace

namespace zo {

unsigned long crc32(unsigned long crc, const unsigned char* buf, unsigned int len)
{
    // As in zlib, a null buffer asks for the starting value.
    if (buf == nullptr) {
        return 0;
    }
    if (len == 0) {
        return crc;
    }
    std::uint32_t c = static_cast<std::uint32_t>(crc) ^ 0xFFFFFFFFu;
    for (unsigned int i = 0; i < len; ++i) {
        // The table entry stands for eight bit steps at once.
        c = CRC_TABLE[(c ^ buf[i]) & 0xFFu] ^ (c >> 8);
    }
    return static_cast<unsigned long>(c ^ 0xFFFFFFFFu);
}

} // namespace zo
