#ifndef KOVISK_TEXT_CODING_H_
#define KOVISK_TEXT_CODING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovisk::text {

// The 16-bit fields of the host's records, in either byte order, whatever the byte order of the
// machine we run on. A signed field is the two's complement of the unsigned one.

// Returns the 16 bits at `offset`, low byte first; a byte the view does not hold reads as zero.
inline uint16_t DecodeLowByteFirst16(std::string_view bytes, size_t offset) {
  auto byte = [&](size_t i) -> unsigned {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
  };
  return static_cast<uint16_t>(byte(offset) | (byte(offset + 1) << 8));
}

// Returns the 16 bits at `offset`, high byte first; a byte the view does not hold reads as zero.
inline uint16_t DecodeHighByteFirst16(std::string_view bytes, size_t offset) {
  auto byte = [&](size_t i) -> unsigned {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
  };
  return static_cast<uint16_t>((byte(offset) << 8) | byte(offset + 1));
}

// Writes `value` low byte first into the two bytes at `offset`, which `bytes` must hold.
inline void EncodeLowByteFirst16(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// Writes `value` high byte first into the two bytes at `offset`, which `bytes` must hold.
inline void EncodeHighByteFirst16(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value >> 8);
  bytes[offset + 1] = static_cast<char>(value & 0xFF);
}

}  // namespace kovisk::text

#endif  // KOVISK_TEXT_CODING_H_
