/*
 * Turns key names typed by a person into the keyboard's own control names, lists those names for a
 * help text, and ranks known names by likeness to one that was not found. The lookup and the list
 * walk the platform's key enumeration beside one table of short forms, so a row added there
 * reaches both. The lookup and the ranking fold case before they compare, yet return names in
 * their own spelling.
 */
#include "apps/vexa-demo/option_names.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <tuple>

#include "vexa/platform/input/devices.h"

namespace demo_app {

namespace {

struct ShortForm {
  const char* typed;
  const char* key;
};
// Each key must be spelled exactly like the control name: the lookup returns it unchecked, and the
// help text compares it with case.
constexpr ShortForm kShortForms[] = {
    {"up", "upArrow"}, {"down", "downArrow"}, {"left", "leftArrow"}, {"right", "rightArrow"}, {"esc", "escape"}};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast comes first because tolower is undefined for negative char values other than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Edits (insert, delete, replace) that turn `a` into `b`.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the edit table is enough: before pass i, row[j] holds the edits from the first i -
  // 1 characters of a to the first j of b. The diagonal keeps the value that the pass overwrites.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string HeldKeyName(std::string_view typed) {
  const std::string lower = Lower(typed);
  for (const ShortForm& form : kShortForms)
    if (lower == form.typed) return form.key;
  for (std::size_t i = 0; i < static_cast<std::size_t>(platform::Key::Count); ++i) {
    const std::string_view name = platform::KeyControlName(static_cast<platform::Key>(i));
    if (Lower(name) == lower) return std::string(name);
  }
  return {};
}

std::string HeldKeyNamesText() {
  constexpr std::size_t kWidth = 100;  // characters per line, the next lines indented by two
  std::string text;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(platform::Key::Count); ++i) {
    std::string entry(platform::KeyControlName(static_cast<platform::Key>(i)));
    for (const ShortForm& form : kShortForms)
      if (entry == form.key) entry += std::string(" (") + form.typed + ")";
    if (!text.empty()) {
      text += ",";
      if (text.size() - lineStart + entry.size() + 1 > kWidth) {
        text += "\n ";
        // The index of the newline just added; the second space of the indent comes from the
        // append below.
        lineStart = text.size() - 2;
      }
      text += " ";
    }
    text += entry;
  }
  return text;
}

std::vector<std::string> CloseMatches(std::string_view name, const std::vector<std::string>& known,
                                      std::size_t count) {
  const std::string wanted = Lower(name);
  // A third of the length, but at least 2: five letters allow 2 edits, twelve allow 4.
  const std::size_t allowed = std::max<std::size_t>(2, wanted.size() / 3);
  // Fewest edits first; among as many edits, the longest shared start, then
  // the nearest length.
  struct Ranked {
    std::size_t edits;
    std::ptrdiff_t sharedStart;  // negated: longer sorts first
    std::size_t lengthGap;
    std::string name;
    bool operator<(const Ranked& o) const {
      return std::tie(edits, sharedStart, lengthGap, name) < std::tie(o.edits, o.sharedStart, o.lengthGap, o.name);
    }
  };
  std::vector<Ranked> ranked;
  for (const std::string& candidate : known) {
    const std::string lower = Lower(candidate);
    std::size_t edits = EditDistance(wanted, lower);
    // Containment caps the edits at the limit, so "page" keeps "pageDown" although 4 edits exceed
    // its 2. An empty name is left out, since it is found in every string.
    if (!wanted.empty() && (lower.find(wanted) != std::string::npos || wanted.find(lower) != std::string::npos))
      edits = std::min(edits, allowed);
    if (edits > allowed) continue;
    const auto shared = std::mismatch(wanted.begin(), wanted.end(), lower.begin(), lower.end()).first - wanted.begin();
    const std::size_t gap = wanted.size() > lower.size() ? wanted.size() - lower.size() : lower.size() - wanted.size();
    ranked.push_back({edits, -shared, gap, candidate});
  }
  std::sort(ranked.begin(), ranked.end());
  std::vector<std::string> matches;
  for (std::size_t i = 0; i < ranked.size() && matches.size() < count; ++i)
    if (std::find(matches.begin(), matches.end(), ranked[i].name) == matches.end()) matches.push_back(ranked[i].name);
  return matches;
}

}  // namespace demo_app
