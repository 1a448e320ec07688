/*
 * Helpers of the control record: zeroing it, reading and writing the sound byte whose top bit is a
 * lock flag, converting the unit address through be32, and reading a record out of a received
 * datagram. A datagram is first copied into a zero-filled receive buffer, and the record's 862
 * bytes are then copied out of that buffer. A short datagram therefore reads as zeros in its
 * missing tail.
 */
#include "link/tavikstate.h"

#include <algorithm>
#include <cstring>

void tavik_state::clear()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

unsigned char tavik_state::getFennicTone() const
{
    return static_cast<unsigned char>(fennicTone & ~FENNIC_LOCK_BIT);
}

void tavik_state::setFennicTone(unsigned char tone)
{
    // Example: lock set and tone 0x85 give 0x80 | 0x05 = 0x85, so bit 7 of the argument is dropped
    // and the stored lock stays.
    fennicTone = static_cast<unsigned char>((fennicTone & FENNIC_LOCK_BIT) | (tone & 0x7f));
}

bool tavik_state::isFennicLocked() const
{
    return (fennicTone & FENNIC_LOCK_BIT) != 0;
}

void tavik_state::setFennicLocked(bool locked)
{
    if (locked) {
        fennicTone = static_cast<unsigned char>(fennicTone | FENNIC_LOCK_BIT);
    } else {
        fennicTone = static_cast<unsigned char>(fennicTone & ~FENNIC_LOCK_BIT);
    }
}

// The address is four bytes in network order, the same layout as a be32 word.
std::uint32_t tavik_state::unitAddressValue() const
{
    be32 word;
    std::memcpy(word.bytes, unitAddress, sizeof(unitAddress));
    return word.get();
}

void tavik_state::setUnitAddressValue(std::uint32_t address)
{
    be32 word;
    word.set(address);
    std::memcpy(unitAddress, word.bytes, sizeof(unitAddress));
}

tavik_state tavikStateFromBuffer(const TavikReceiveBuffer& buffer)
{
    tavik_state record;
    std::memcpy(static_cast<void*>(&record), buffer.data(), sizeof(record));
    return record;
}

tavik_state tavikStateFromDatagram(const char* data, std::size_t size)
{
    TavikReceiveBuffer buffer{};
    if (data != nullptr) {
        std::memcpy(buffer.data(), data, std::min(size, buffer.size()));
    }
    return tavikStateFromBuffer(buffer);
}
