#pragma once
// Little-endian binary reading and writing over a byte range. The reader
// refuses to read past the end of its range: every read checks the bytes
// left first and throws BinaryReadError ("unexpected end of the data")
// instead, so a parser built on it can never read out of range. Sizes are
// 64-bit throughout.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class BinaryReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BinaryReader {
 public:
  explicit BinaryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t Position() const { return position_; }
  std::uint64_t Size() const { return bytes_.size(); }
  std::uint64_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return position_ == bytes_.size(); }

  std::uint8_t ReadU8();
  std::int8_t ReadI8() { return static_cast<std::int8_t>(ReadU8()); }
  std::uint16_t ReadU16();
  std::int32_t ReadI32();
  std::int64_t ReadI64();
  float ReadF32();
  // Copies `count` bytes; throws when fewer are left.
  void ReadBytes(void* out, std::uint64_t count);
  // A view of the next `count` bytes, consumed.
  std::span<const std::uint8_t> Take(std::uint64_t count);

 private:
  void Need(std::uint64_t count) const;
  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

// Appends little-endian values to a growing byte vector, or writes into a
// fixed range, refusing (std::length_error) to
// write past its end.
class BinaryWriter {
 public:
  BinaryWriter() = default;
  // Writes into a fixed range that never grows.
  explicit BinaryWriter(std::span<std::uint8_t> fixed) : fixed_(fixed), isFixed_(true) {}

  std::uint64_t Position() const { return isFixed_ ? position_ : grow_.size(); }
  void Reserve(std::uint64_t bytes) { if (!isFixed_) grow_.reserve(bytes); }

  void WriteU8(std::uint8_t value) { WriteBytes(&value, 1); }
  void WriteI8(std::int8_t value) { WriteU8(static_cast<std::uint8_t>(value)); }
  void WriteU16(std::uint16_t value);
  void WriteI32(std::int32_t value);
  void WriteI64(std::int64_t value);
  void WriteF32(float value);
  void WriteBytes(const void* data, std::uint64_t count);

  // The bytes written to a growing writer.
  std::vector<std::uint8_t>& Bytes() { return grow_; }

 private:
  void WriteLittle(std::uint64_t value, int bytes);
  std::vector<std::uint8_t> grow_;
  std::span<std::uint8_t> fixed_;
  std::uint64_t position_ = 0;
  bool isFixed_ = false;
};

}  // namespace platform
