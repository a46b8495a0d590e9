// Fuzz target for the rich-text tag parser and the label layout behind it:
// arbitrary bytes (invalid UTF-8, deep nesting, huge, zero, negative and
// non-numeric sizes, unclosed and stray tags) as the text of a RichText
// label, which is measured, laid out by the layout group of the card it sits
// in and drawn into a draw list by its canvas, without a graphics context.
// Nothing may crash, every size read and every vertex must be finite (the
// layout's sizes also not negative), and the label may add no more glyph
// quads than its text has bytes.
//
// Input: five header bytes, then the text.
//   0: bit 0 wrap, bit 1 best fit, the rest / 4 % 9 the alignment
//   1: the card's width / 4, 2: its height / 2
//   3: bits 0-1 the font size, 2-4 the best fit's minimum, 5-7 its maximum
//   4: the margins (none, small, wide, negative)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_temp_folder.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"

namespace {

using platform::GameObject;
using platform::RectTransform;

constexpr std::size_t kRichTextHeader = 5;
constexpr float kRichTextFontSizes[4] = {8.0f, 14.0f, 32.0f, 100.0f};
constexpr int kRichTextFitSizes[8] = {-5, 0, 1, 10, 14, 40, 200, 1000};
const platform::Vector4 kRichTextMargins[4] = {{0, 0, 0, 0}, {10, 4, 6, 2}, {300, 200, 300, 200}, {-20, -10, -5, -30}};

struct RichTextHarness {
  RichTextHarness() {
    platform::RuntimeOptions options;
    options.dataFolder = folder.path();
    options.freshDataFolder = false;
    runtime = std::make_unique<platform::Runtime>(options);
    platform::Screen::SetSize(1280, 720);
    GameObject* root = GameObject::Create("Canvas");
    canvas = root->AddComponent<platform::Canvas>();
    GameObject* cardObject = GameObject::Create("Card", &root->transform());
    card = cardObject->AddComponent<RectTransform>();
    // The card's group gives the label the card's whole rectangle and reads
    // its preferred sizes.
    cardObject->AddComponent<platform::VerticalLayoutGroup>();
    GameObject* labelObject = GameObject::Create("Label", &cardObject->transform());
    labelObject->AddComponent<RectTransform>();
    label = labelObject->AddComponent<platform::RichText>();
    if (platform::Canvas::DefaultFont() == nullptr) std::abort();  // nothing would be drawn
  }
  fuzzing::TempFolder folder;
  std::unique_ptr<platform::Runtime> runtime;
  platform::Canvas* canvas = nullptr;
  RectTransform* card = nullptr;
  platform::RichText* label = nullptr;
  platform::ScreenDrawList list;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

bool FiniteSize(float v) { return std::isfinite(v) && v >= 0.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RichTextHarness harness;
  std::uint8_t header[kRichTextHeader] = {};
  for (std::size_t i = 0; i < kRichTextHeader && i < size; ++i) header[i] = data[i];
  const std::size_t textBytes = size > kRichTextHeader ? size - kRichTextHeader : 0;

  platform::RichText& label = *harness.label;
  label.text.assign(reinterpret_cast<const char*>(data) + (size - textBytes), textBytes);
  label.horizontalOverflow =
      (header[0] & 1) != 0 ? platform::HorizontalWrapMode::Wrap : platform::HorizontalWrapMode::Overflow;
  label.resizeTextForBestFit = (header[0] & 2) != 0;
  label.alignment = static_cast<platform::TextAnchor>((header[0] >> 2) % 9);
  label.fontSize = kRichTextFontSizes[header[3] & 3];
  label.resizeTextMinSize = kRichTextFitSizes[(header[3] >> 2) & 7];
  label.resizeTextMaxSize = kRichTextFitSizes[(header[3] >> 5) & 7];
  label.margin = kRichTextMargins[header[4] & 3];
  const platform::Vector2 cardSize(static_cast<float>(header[1]) * 4.0f, static_cast<float>(header[2]) * 2.0f);
  harness.card->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, cardSize);

  // Measured (negative margins may take the label's own sizes below 0).
  Check(std::isfinite(label.preferredWidth()));
  Check(std::isfinite(label.preferredHeight()));
  const float drawn = label.drawnFontSize();
  Check(std::isfinite(drawn) && drawn >= 1.0f);

  // Laid out: the forced layout, then the card's sizes read from the label.
  platform::LayoutRebuilder::ForceRebuildLayoutImmediate(*harness.card);
  for (int axis = 0; axis < 2; ++axis) {
    Check(FiniteSize(platform::LayoutUtility::GetMinSize(*harness.card, axis)));
    Check(FiniteSize(platform::LayoutUtility::GetPreferredSize(*harness.card, axis)));
  }
  const platform::Rect rect = label.rectTransform()->rect();
  Check(std::isfinite(rect.width()) && std::isfinite(rect.height()));

  // Drawn by the canvas, which lays its tree out first.
  harness.list.Clear();
  harness.canvas->Draw(harness.list);
  const auto& vertices = harness.list.vertices();
  Check(vertices.size() % 6 == 0);
  Check(vertices.size() / 6 <= textBytes);
  for (const platform::ScreenDrawList::Vertex& v : vertices)
    Check(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v) &&
          std::isfinite(v.r) && std::isfinite(v.g) && std::isfinite(v.b) && std::isfinite(v.a));
  return 0;
}
