#pragma once
// Immediate-mode panels (Dear ImGui): the calls a behaviour makes in its
// OnGUI to draw a panel, and the host service that runs them.
//
// A frame's panels are described anew in every frame: an area at a screen
// rectangle, inside it a vertical flow of items (labels, buttons, toggles,
// text fields, spaces) and horizontal rows, vertical scroll views whose
// position the caller keeps, textures stretched over a rectangle. A button
// reports a press in the frame it is clicked; while the enabled switch is
// off, controls are drawn greyed and report nothing. A drawing transform
// scales everything drawn (a panel laid out for 1080 units high can fill
// any screen).
//
// PanelHost is the runtime service: it begins a panel frame before the
// behaviours' OnGUI pass and ends it after, also headless and without a
// renderer, so panel logic runs in tests. With a window it is drawn by Dear
// ImGui's OpenGL3 backend over the 3D view and the canvases (into the window
// and into screenshots), and the window's mouse and keyboard reach it.
//
// Seam for tests and scripted runs: press the enabled button with a label in
// the next frame, set a toggle or a text field, and read back what the last
// frame drew (texts, rectangles in screen units, styles, enabled state).
//
// Outside a panel frame (no host, or a call outside OnGUI) the calls draw
// nothing and report no press. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/rect.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/runtime/runtime.h"

namespace platform {

class GlRenderer;
class Texture2D;
class Window;

// How a label's text is drawn; a panel copies the skin's default and changes it.
struct PanelStyle {
  int fontSize = 13;                        // units, baked from 10 to 20 (others use the nearest)
  bool bold = false;                        // DejaVu Sans Bold instead of DejaVu Sans
  Color textColor = Color(1, 1, 1, 1);      // text colour
  bool box = false;                         // areas: drawn with the skin's box behind them
  Color boxColor = Color(0.1f, 0.1f, 0.1f, 0.85f);  // the box's fill
};

// One thing the last panel frame drew, in drawing order.
struct PanelItem {
  enum class Kind { Area, Label, Button, Toggle, TextField, Texture, ScrollView };
  Kind kind = Kind::Label;
  std::string text;    // the label, button or toggle text; a text field's value; an Image's texture name
  Rect rect;           // screen units, after the drawing transform
  PanelStyle style;    // the style the text was drawn in
  bool enabled = true; // the enabled switch when drawn (areas, labels: always true)
};

namespace Panel {

// The skin's styles: a label (13 units, light grey) and a box (an area's background).
const PanelStyle& DefaultLabelStyle();
const PanelStyle& DefaultBoxStyle();

// The drawing transform: every rectangle and font is multiplied by `scale`
// (1 by default, reset in every frame). Set it before BeginArea.
void SetScale(float scale);
float scale();

// An area at `rect` (screen units before the transform), with the box style's
// background when style.box is set. Items flow down inside it.
void BeginArea(const Rect& rect, const PanelStyle& style);
void BeginArea(const Rect& rect);  // no background
void EndArea();
// A row: the items until EndHorizontal sit side by side.
void BeginHorizontal();
void EndHorizontal();
// Empty space of `height` units in the flow (of width in a row).
void Space(float units);
// The width left in the current area or scroll view, in units.
float AvailableWidth();

// The enabled switch: off greys the following controls, which then report nothing.
void SetEnabled(bool enabled);
bool enabled();

// A label; width 0 takes the text's own width (rows: the width it holds).
void Label(std::string_view text, const PanelStyle& style, float width = 0.0f);
void Label(std::string_view text);
// A button; a size of 0 takes the text's own (width 0 in the vertical flow
// spans the area). True in the frame it is clicked, never while disabled.
bool Button(std::string_view label, float width = 0.0f, float height = 0.0f);
// A toggle bound to `value`; true in the frame it changes.
bool Toggle(bool& value, std::string_view label);
// A one-line text field bound to `value`, `label` names it (not drawn); true when changed.
bool TextField(std::string& value, std::string_view label, float width = 0.0f);
// A vertical scroll view filling the width left and `height` units (0: the
// height left); `scroll` is its position, kept by the caller, and written
// back at EndScrollView.
void BeginScrollView(Vector2& scroll, float height = 0.0f);
void EndScrollView();
// A texture stretched over `rect` (screen units before the transform), its
// row 0 at the bottom.
void DrawTexture(const Rect& rect, const Texture2D& texture);
// A texture in the flow, stretched over `width` × `height` units, its row 0
// at the bottom.
void Image(const Texture2D& texture, float width, float height);

}  // namespace Panel

class PanelHost : public RuntimeService {
 public:
  PanelHost();
  ~PanelHost() override;
  PanelHost(const PanelHost&) = delete;
  PanelHost& operator=(const PanelHost&) = delete;

  // The host of the current runtime, or nullptr.
  static PanelHost* Current();

  // Draws the panels into `window` with the OpenGL3 backend and takes the
  // window's mouse and keyboard. False (logged) when the backend cannot start.
  bool AttachWindow(Window& window, GlRenderer& renderer);
  bool attached() const;

  void BeginPanels() override;
  void EndPanels() override;

  // Seam: in the next panel frame, the enabled button `label` reports a
  // press (once); the toggle or text field `label` takes `value`.
  void PressNext(std::string label);
  void SetToggleNext(std::string label, bool value);
  void SetTextNext(std::string label, std::string value);
  // The presses asked for the last frame that no enabled button took.
  const std::vector<std::string>& missedPresses() const;
  // What the last panel frame drew.
  const std::vector<PanelItem>& lastFrame() const;
  // The last frame's first item with this text, or nullptr.
  const PanelItem* FindLast(std::string_view text) const;
  // Panel frames run so far.
  std::uint64_t frames() const;

  struct Impl;

 private:
  friend struct PanelHostAccess;
  // The window backend's frame start (display size, time, mouse, keys);
  // false without one, when the frame takes the screen size and frame time.
  bool NewPlatformFrame();
  void DetachRenderer();
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
