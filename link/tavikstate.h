#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A 32-bit word held big-endian (network order) in memory as on the wire. The
// record and the routing model keep their words in this form so that the
// routing blocks can be copied into the datagram unchanged.
struct be32 {
    unsigned char bytes[4];

    std::uint32_t get() const
    {
        return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
               (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
    }
    void set(std::uint32_t value)
    {
        bytes[0] = static_cast<unsigned char>(value >> 24);
        bytes[1] = static_cast<unsigned char>(value >> 16);
        bytes[2] = static_cast<unsigned char>(value >> 8);
        bytes[3] = static_cast<unsigned char>(value);
    }
    // Adds 1 modulo 2^32.
    void increment() { set(get() + 1u); }
};
static_assert(sizeof(be32) == 4 && alignof(be32) == 1, "be32 must be four plain bytes");

constexpr int TAVIK_OUTPUTS = 33;
constexpr int TAVIK_WORDS_PER_OUTPUT = 3;
constexpr int TAVIK_INPUTS = 66;

// The control record: the main window's copy of the audio and system state and,
// byte for byte, the control datagram exchanged with the Teacher Unit on UDP
// port 8080. Every member has alignment 1, so the layout has no padding.
struct tavik_state {
    char tag[4];                                            // "ZOLM"
    be32 reserved;                                          // non-zero: receiver drops it
    be32 sequence;                                          // raised before every event send
    be32 takeOver;                                          // 1: take the unit over
    unsigned char unitAddress[4];                           // IPv4, network order; 0 = none
    be32 headsetVolume;                                     // 0..100
    be32 roomVolume;                                        // 0..17
    be32 recordVolume;                                      // 0..17
    be32 classSplit;                                        // 1: split stations
    be32 leftMix[TAVIK_OUTPUTS][TAVIK_WORDS_PER_OUTPUT];    // left-channel input sets
    be32 rightMix[TAVIK_OUTPUTS][TAVIK_WORDS_PER_OUTPUT];   // right-channel input sets
    be32 callsMask;                                         // bit n-1: station n calls
    be32 healthyMask;                                       // bit n-1: station n present
    unsigned char firmwareVersion[4];                       // unit's version, a.b.c.d
    unsigned char teacherMic;                               // 1: teacher's microphone on
    unsigned char micGainSelection;                         // MIC_GAIN_SELECTION
    unsigned char fennicTone;                               // sound in bits 0-6, lock bit 7
    unsigned char spare;                                    // 0
    be32 senderKind;                                        // 1: a control application
    be32 micOneMask;                                        // bit n-1: first mic of station n
    be32 micTwoMask;                                        // bit n-1: second mic of station n
    unsigned char macAddress[6];                            // unit's MAC address

    // All 862 bytes zero.
    void clear();
    // The keyboard sound number (byte 842 without the lock bit).
    unsigned char getFennicTone() const;
    // Stores the low 7 bits of tone, keeping the lock bit.
    void setFennicTone(unsigned char tone);
    bool isFennicLocked() const;
    // Sets or clears the lock bit, keeping the sound.
    void setFennicLocked(bool locked);

    // The unit address as a host-order IPv4 value (what QHostAddress takes).
    std::uint32_t unitAddressValue() const;
    void setUnitAddressValue(std::uint32_t address);
};

constexpr std::size_t TAVIK_STATE_SIZE = 862;
// Received records are read into a zero-filled buffer of this size, so a short
// datagram reads as if its missing tail were zeros and a long one is cut.
constexpr std::size_t TAVIK_RECEIVE_BUFFER_SIZE = 1600;
constexpr unsigned char FENNIC_LOCK_BIT = 0x80;

static_assert(sizeof(tavik_state) == TAVIK_STATE_SIZE, "control record must be 862 bytes");
static_assert(offsetof(tavik_state, tag) == 0, "tag");
static_assert(offsetof(tavik_state, reserved) == 4, "reserved");
static_assert(offsetof(tavik_state, sequence) == 8, "sequence");
static_assert(offsetof(tavik_state, takeOver) == 12, "takeOver");
static_assert(offsetof(tavik_state, unitAddress) == 16, "unitAddress");
static_assert(offsetof(tavik_state, headsetVolume) == 20, "headsetVolume");
static_assert(offsetof(tavik_state, roomVolume) == 24, "roomVolume");
static_assert(offsetof(tavik_state, recordVolume) == 28, "recordVolume");
static_assert(offsetof(tavik_state, classSplit) == 32, "classSplit");
static_assert(offsetof(tavik_state, leftMix) == 36, "leftMix");
static_assert(offsetof(tavik_state, rightMix) == 432, "rightMix");
static_assert(offsetof(tavik_state, callsMask) == 828, "callsMask");
static_assert(offsetof(tavik_state, healthyMask) == 832, "healthyMask");
static_assert(offsetof(tavik_state, firmwareVersion) == 836, "firmwareVersion");
static_assert(offsetof(tavik_state, teacherMic) == 840, "teacherMic");
static_assert(offsetof(tavik_state, micGainSelection) == 841, "micGainSelection");
static_assert(offsetof(tavik_state, fennicTone) == 842, "fennicTone");
static_assert(offsetof(tavik_state, spare) == 843, "spare");
static_assert(offsetof(tavik_state, senderKind) == 844, "senderKind");
static_assert(offsetof(tavik_state, micOneMask) == 848, "micOneMask");
static_assert(offsetof(tavik_state, micTwoMask) == 852, "micTwoMask");
static_assert(offsetof(tavik_state, macAddress) == 856, "macAddress");

using TavikReceiveBuffer = std::array<char, TAVIK_RECEIVE_BUFFER_SIZE>;

// The record carried by the first bytes of a receive buffer.
tavik_state tavikStateFromBuffer(const TavikReceiveBuffer& buffer);
// The record of a datagram as the link reads it: the datagram goes into a
// zero-filled receive buffer first, so missing bytes read as zero.
tavik_state tavikStateFromDatagram(const char* data, std::size_t size);
