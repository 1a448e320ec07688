#pragma once

// The standard CRC-32 (bit-reflected polynomial 0xEDB88320, initial value and
// final XOR 0xFFFFFFFF), as zlib and IEEE 802.3 compute it. It guards the
// database image exchanged with the Teacher Unit.
//
// The interface is zlib's: crc32(crc, buf, len) continues the CRC `crc` over
// `len` bytes; a null `buf` gives the starting value 0 (so crc32(0, nullptr, 0)
// is 0), and a zero length returns `crc` unchanged. It lives in namespace zo so that a program
// may also link zlib, whose C function of the same name is a global symbol.
namespace zo {

unsigned long crc32(unsigned long crc, const unsigned char* buf, unsigned int len);

} // namespace zo
