#pragma once
// Whole-number readouts of the interface: rounded to the nearest integer
// with halves going to the even neighbour (0.5 shows "0", 1.5 shows "2"),
// then written without a fraction.

#include <string>

namespace QuorvaneGames::ui_format {

// The value rounded half to even; 0 for a value that is not finite.
long long RoundHalfEven(double value);
// The rounded value as text ("-0" never appears).
std::string Whole(double value);

}  // namespace QuorvaneGames::ui_format
