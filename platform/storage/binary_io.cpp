/*
 * Converts numbers to and from little-endian bytes by shifting, so the host's byte order doesn't
 * matter. Each read passes Need before it touches the bytes or moves the position, so a read that
 * throws leaves the reader where it was. The number writers all end in WriteBytes, which alone
 * stores bytes.
 */
#include "vexa/platform/storage/binary_io.h"

#include <bit>
#include <cstring>

namespace platform {

// Comparing with the bytes left, not position plus count, keeps a huge count from wrapping round.
void BinaryReader::Need(std::uint64_t count) const {
  if (count > Remaining()) throw BinaryReadError("unexpected end of the data");
}

std::uint8_t BinaryReader::ReadU8() {
  Need(1);
  return bytes_[position_++];
}

std::uint16_t BinaryReader::ReadU16() {
  Need(2);
  const std::uint16_t value = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
  position_ += 2;
  return value;
}

std::int32_t BinaryReader::ReadI32() {
  Need(4);
  std::uint32_t value = 0;
  // Highest byte first: 01 02 00 00 gives 2, then 2 * 256 + 1 = 513.
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes_[position_ + static_cast<std::uint64_t>(i)];
  position_ += 4;
  return static_cast<std::int32_t>(value);
}

std::int64_t BinaryReader::ReadI64() {
  Need(8);
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes_[position_ + static_cast<std::uint64_t>(i)];
  position_ += 8;
  return static_cast<std::int64_t>(value);
}

float BinaryReader::ReadF32() { return std::bit_cast<float>(static_cast<std::uint32_t>(ReadI32())); }

void BinaryReader::ReadBytes(void* out, std::uint64_t count) {
  Need(count);
  // An empty range may have a null data pointer, which memcpy must not get.
  if (count > 0) std::memcpy(out, bytes_.data() + position_, count);
  position_ += count;
}

// The view shares the reader's bytes, so it is valid only while their storage lives.
std::span<const std::uint8_t> BinaryReader::Take(std::uint64_t count) {
  Need(count);
  const std::span<const std::uint8_t> view = bytes_.subspan(position_, count);
  position_ += count;
  return view;
}

void BinaryWriter::WriteLittle(std::uint64_t value, int bytes) {
  std::uint8_t buffer[8];
  for (int i = 0; i < bytes; ++i) buffer[i] = static_cast<std::uint8_t>(value >> (8 * i));
  WriteBytes(buffer, static_cast<std::uint64_t>(bytes));
}

void BinaryWriter::WriteU16(std::uint16_t value) { WriteLittle(value, 2); }
void BinaryWriter::WriteI32(std::int32_t value) { WriteLittle(static_cast<std::uint32_t>(value), 4); }
void BinaryWriter::WriteI64(std::int64_t value) { WriteLittle(static_cast<std::uint64_t>(value), 8); }
void BinaryWriter::WriteF32(float value) { WriteLittle(std::bit_cast<std::uint32_t>(value), 4); }

void BinaryWriter::WriteBytes(const void* data, std::uint64_t count) {
  if (count == 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (isFixed_) {
    // Thrown before copying, so a refused write stores nothing.
    if (count > fixed_.size() - position_) throw std::length_error("write past the end of the range");
    std::memcpy(fixed_.data() + position_, bytes, count);
    position_ += count;
    return;
  }
  // `data` must not point into grow_ itself: insert forbids it.
  grow_.insert(grow_.end(), bytes, bytes + count);
}

}  // namespace platform
