#pragma once
// The panel host's state, shared by its layout calls (panel_host.cpp) and its
// window and OpenGL backends (panel_backends.cpp). Internal to platform/ui/imgui.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vexa/platform/ui/imgui/panel.h"

namespace platform {

class GlRenderer;

struct PanelHost::Impl {
  static constexpr int kMinFont = 10;  // units, the smallest baked font
  static constexpr int kMaxFont = 20;  // units, the largest

  // A horizontal row in progress: where its last item started and where the
  // next one goes (-1: after the last one's own width).
  struct Row {
    bool first = true;
    float startX = 0.0f;
    float nextX = -1.0f;
    int depth = 0;  // areas and scroll views open when the row began
  };
  struct Scroll {
    Vector2* target = nullptr;       // the caller's position, units
    ImGuiStorage* storage = nullptr;  // the enclosing window's, holding the position last written back
    ImGuiID key = 0;
    bool measured = false;  // the view's content was measured in an earlier frame
  };

  ImGuiContext* context = nullptr;
  std::array<std::array<ImFont*, kMaxFont - kMinFont + 1>, 2> fonts{};  // [bold][size - kMinFont]
  ImGuiStyle baseStyle;
  std::string clipboardText;

  bool inFrame = false;
  float scale = 1.0f;
  bool enabled = true;
  int areaCount = 0;
  int openAreas = 0;
  int openScrolls = 0;
  std::vector<Row> rows;
  std::vector<Scroll> scrolls;
  std::vector<PanelItem> items;
  std::vector<PanelItem> last;
  std::vector<const Texture2D*> textures;  // drawn this frame, by their ImGui texture id
  std::uint64_t frames = 0;

  std::vector<std::string> nextPresses, presses, missed;
  std::vector<std::pair<std::string, bool>> nextToggles, toggles;
  std::vector<std::pair<std::string, std::string>> nextTexts, texts;

  // Backends (panel_backends.cpp).
  Window* window = nullptr;
  GlRenderer* renderer = nullptr;
  bool glReady = false;
  bool sdlReady = false;

  ImFont* Font(const PanelStyle& style) const;
  // Puts the next item beside the previous one inside a row.
  void Place();
  // In a row, the item just drawn holds `width` units.
  void Hold(float width);
  void Record(PanelItem::Kind kind, std::string_view text, Rect rect, const PanelStyle& style, bool isEnabled);
  void PushScaledStyle(bool padded);
};

struct PanelHostAccess {
  static PanelHost::Impl* ImplOf(PanelHost& host);
};

}  // namespace platform
