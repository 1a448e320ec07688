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

std::uint32_t tavik_state::unitAddressValue() const
{
    return (std::uint32_t(unitAddress[0]) << 24) | (std::uint32_t(unitAddress[1]) << 16) |
           (std::uint32_t(unitAddress[2]) << 8) | std::uint32_t(unitAddress[3]);
}

void tavik_state::setUnitAddressValue(std::uint32_t address)
{
    unitAddress[0] = static_cast<unsigned char>(address >> 24);
    unitAddress[1] = static_cast<unsigned char>(address >> 16);
    unitAddress[2] = static_cast<unsigned char>(address >> 8);
    unitAddress[3] = static_cast<unsigned char>(address);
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
