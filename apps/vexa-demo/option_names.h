#pragma once
// Names typed on the demo's command line: keyboard keys for --hold (the
// keyboard's control names, in any case, and the short forms up, down, left,
// right and esc) and the close matches offered for a name that is not known.

#include <string>
#include <string_view>
#include <vector>

namespace demo_app {

// The keyboard control name ("upArrow", "w", "space") for a typed key name,
// or empty when the keyboard has no such key.
std::string HeldKeyName(std::string_view typed);

// Every key name --hold takes, as a text for the help: the control names,
// each short form after its key.
std::string HeldKeyNamesText();

// Up to `count` of `known` closest to `name` (ignoring case): names that
// contain it or that it contains, and names within a few edits of it,
// nearest first.
std::vector<std::string> CloseMatches(std::string_view name, const std::vector<std::string>& known,
                                      std::size_t count = 5);

}  // namespace demo_app
