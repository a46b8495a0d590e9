#pragma once
// Name matching shared by the input sources: control, layout and device names
// compare without regard to ASCII case.

#include <string_view>

#include "vexa/platform/app/text_format.h"

namespace platform::input_detail {

using ::platform::EqualsIgnoreCase;

// Letters, digits and '_': what a control or layout name is made of.
inline bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace platform::input_detail
