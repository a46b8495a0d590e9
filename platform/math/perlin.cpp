/*
 * Computes 2D gradient noise from a fixed shuffle table. Noise2D splits a coordinate into a
 * lattice cell and an offset within it, hashes the four cell corners through the table, takes a
 * gradient dot product at each, and blends them with eased weights. It reads only constants, so
 * equal inputs give equal results and calls need no order.
 */
#include "vexa/platform/math/perlin.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "vexa/platform/math/mathf.h"

namespace platform {
namespace {

// A fixed shuffle of 0..255, repeated so lookups of p[p[i] + j] need no wrap.
constexpr std::array<std::uint8_t, 256> kShuffle = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180};

// Noise2D's largest index is 255 + 255 + 1 = 511, so 512 entries are just enough. Entry 256
// repeats entry 0, which makes the cell after 255 join up with cell 0.
constexpr std::array<std::uint8_t, 512> MakeTable() {
  std::array<std::uint8_t, 512> table{};
  for (int i = 0; i < 512; ++i) table[static_cast<std::size_t>(i)] = kShuffle[static_cast<std::size_t>(i & 255)];
  return table;
}
constexpr std::array<std::uint8_t, 512> kTable = MakeTable();

// Eases 0 to 0, 0.5 to 0.5 and 1 to 1 with zero first and second derivatives at both ends, so no
// creases show along cell borders.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of the offset with one of eight lattice gradients.
float LatticeDot(int hash, float x, float y) {
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}

// The cell index in [0, 256) of a floored coordinate, for any magnitude.
int Cell(float floored) {
  // Reducing before the cast matters, since converting a float outside the int range is undefined.
  // The result of fmod keeps the sign of its input, so -1 stays -1 and is lifted to 255.
  float wrapped = std::fmod(floored, 256.0f);
  if (wrapped < 0.0f) wrapped += 256.0f;
  return static_cast<int>(wrapped) & 255;
}

}  // namespace

float Perlin::Noise2D(float x, float y) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int xi = Cell(fx);
  const int yi = Cell(fy);
  const float dx = x - fx;
  const float dy = y - fy;
  const float u = Fade(dx);
  const float v = Fade(dy);
  auto at = [](int i) { return static_cast<int>(kTable[static_cast<std::size_t>(i)]); };
  // Hashes the column first and then adds the row; a and b serve the left and right corners, and
  // adding 1 to either moves to the next row.
  const int a = at(xi) + yi;
  const int b = at(xi + 1) + yi;
  const float n00 = LatticeDot(at(a), dx, dy);
  // Each offset is measured from its own corner, hence the subtracted 1 on the far sides.
  const float n10 = LatticeDot(at(b), dx - 1.0f, dy);
  const float n01 = LatticeDot(at(a + 1), dx, dy - 1.0f);
  const float n11 = LatticeDot(at(b + 1), dx - 1.0f, dy - 1.0f);
  const float n = Mathf::LerpUnclamped(Mathf::LerpUnclamped(n00, n10, u), Mathf::LerpUnclamped(n01, n11, u), v);
  // At a cell centre with all four gradients pointing diagonally inward, each dot product is 1 and
  // the result is 1. The clamp absorbs rounding beyond the range.
  const float result = 0.5f + 0.5f * n;
  return result < 0.0f ? 0.0f : (result > 1.0f ? 1.0f : result);
}

}  // namespace platform
