#pragma once
// Quiet scalar helpers for the wheel models. Ordered comparisons with a NaN
// raise the invalid-operation flag (and trap where that flag traps), so every
// helper here compares quietly: Min and Max drop a NaN operand like fmin and
// fmax, Clamp and Clamp01 therefore map a NaN to the lower bound, and the
// Greater/Less tests read false for a NaN. Models that must treat non-finite
// input in a particular way test for it explicitly before using these.

#include <cmath>
#include <limits>

namespace QuorvaneGames::wheelmath {

inline bool Greater(float a, float b) { return std::isgreater(a, b); }
inline bool GreaterEqual(float a, float b) { return std::isgreaterequal(a, b); }
inline bool Less(float a, float b) { return std::isless(a, b); }
inline bool LessEqual(float a, float b) { return std::islessequal(a, b); }
inline bool Greater(double a, double b) { return std::isgreater(a, b); }
inline bool Less(double a, double b) { return std::isless(a, b); }

inline float Max(float a, float b) { return (std::isnan(b) || std::isgreater(a, b)) ? a : b; }
inline float Min(float a, float b) { return (std::isnan(b) || std::isless(a, b)) ? a : b; }
inline double Max(double a, double b) { return (std::isnan(b) || std::isgreater(a, b)) ? a : b; }
inline double Min(double a, double b) { return (std::isnan(b) || std::isless(a, b)) ? a : b; }

inline float Clamp(float v, float lo, float hi) { return Min(Max(v, lo), hi); }
inline double Clamp(double v, double lo, double hi) { return Min(Max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

// The value, or the fallback when it is infinite or not a number.
inline float FiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
inline double FiniteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// |v| for finite or infinite v; NaN stays NaN (fabs is quiet).
inline float Abs(float v) { return std::fabs(v); }

// -1, 0 or +1; 0 for NaN.
inline float Sign(float v) { return std::isgreater(v, 0.0f) ? 1.0f : (std::isless(v, 0.0f) ? -1.0f : 0.0f); }

// a × b where 0 × ±∞ counts as 0 rather than an invalid operation.
inline float MulZeroSafe(float a, float b) { return (a == 0.0f || b == 0.0f) ? 0.0f : a * b; }

constexpr float LargestFloat = std::numeric_limits<float>::max();
constexpr float PositiveInfinity = std::numeric_limits<float>::infinity();

}  // namespace QuorvaneGames::wheelmath
