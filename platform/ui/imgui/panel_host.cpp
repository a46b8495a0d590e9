/*
 * Turns the immediate panel calls into Dear ImGui windows and widgets, and keeps a readable record
 * of what they drew. The host owns the ImGui context and fonts; the free functions reach its state
 * through PanelFrame, which yields it only between BeginPanels and EndPanels, so a call made
 * elsewhere falls through to a neutral result. Items in an area typically run Place, the ImGui
 * widget, Record and then Hold, which together keep the row positions. Values queued through the
 * host's Next methods wait for the following BeginPanels, are consumed by controls with a matching
 * label, and unused presses are reported after EndPanels.
 */
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/font.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/storage/clipboard.h"
#include "vexa/platform/ui/imgui/panel_host_impl.h"

namespace platform {

namespace {

PanelHost* g_panelHost = nullptr;

ImVec2 PanelVec(float x, float y) { return ImVec2(x, y); }
ImVec4 PanelColor(const Color& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Reads ImGui's last submitted item, so it must be called before another item is added. The result
// is in scaled screen pixels, not panel units.
Rect PanelItemRect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return Rect::MinMaxRect(a.x, a.y, b.x, b.y);
}

// ImGui reads the returned pointer after this function has returned, so the text is kept in the
// host's string passed as user data rather than in a local.
const char* PanelClipboardGet(void* user) {
  auto* keep = static_cast<std::string*>(user);
  *keep = Clipboard::text();
  return keep->c_str();
}

void PanelClipboardSet(void*, const char* text) { Clipboard::SetText(text != nullptr ? text : ""); }

// The panels bake the same code points as the canvas font (Latin-1, Greek,
// dashes and quotes, arrows, minus), so texts such as "Δyaw" or "β" read the
// same in both; the list is zero-terminated pairs and must outlive the atlas.
const ImWchar* PanelGlyphRanges() {
  static const auto ranges = [] {
    // One element more than the pairs need: value initialisation leaves it zero, and that zero is
    // the terminator ImGui looks for.
    std::array<ImWchar, 2 * std::size(Font::kCodePointRanges) + 1> list{};
    std::size_t i = 0;
    for (const Font::CodePointRange& r : Font::kCodePointRanges) {
      list[i++] = static_cast<ImWchar>(r.first);
      list[i++] = static_cast<ImWchar>(r.last);
    }
    return list;
  }();
  return ranges.data();
}

// The value the seam set for the control `label` this frame, taken out of `list`.
template <class T>
bool PanelTakeSeamValue(std::vector<std::pair<std::string, T>>& list, const std::string& label, T& value) {
  // Takes the first match and removes that one entry, so two values queued for one label go to two
  // successive controls of that name. Without a match, value is left as it was.
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->first == label) {
      value = std::move(it->second);
      list.erase(it);
      return true;
    }
  return false;
}

// The one frame in progress, or nullptr outside BeginPanels ... EndPanels.
PanelHost::Impl* PanelFrame() {
  if (g_panelHost == nullptr) return nullptr;
  PanelHost::Impl* m = PanelHostAccess::ImplOf(*g_panelHost);
  return m->inFrame ? m : nullptr;
}

}  // namespace

PanelHost::Impl* PanelHostAccess::ImplOf(PanelHost& host) { return host.impl_.get(); }

// ---------------------------------------------------------------------------
// The host

PanelHost::PanelHost() : impl_(std::make_unique<Impl>()) {
  // The order matters: the context must be current before its IO is touched, the fonts must be
  // added before the atlas is built, and the host is published last, once it can run a frame.
  Impl& m = *impl_;
  IMGUI_CHECKVERSION();
  m.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(m.context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.GetClipboardTextFn = &PanelClipboardGet;
  io.SetClipboardTextFn = &PanelClipboardSet;
  io.ClipboardUserData = &m.clipboardText;
  // DejaVu Sans and DejaVu Sans Bold at every size the panels use.
  const std::array<const char*, 2> paths{Font::DefaultPath(), Font::DefaultBoldPath()};
  for (int bold = 0; bold < 2; ++bold)
    for (int size = Impl::kMinFont; size <= Impl::kMaxFont; ++size) {
      std::error_code ec;
      ImFont* font = nullptr;
      // ImGui's loader asserts on a file it cannot open, so existence is tested first; the
      // error_code overload reports a failure as false instead of throwing.
      if (std::filesystem::exists(paths[static_cast<std::size_t>(bold)], ec)) {
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 1;
        font = io.Fonts->AddFontFromFileTTF(paths[static_cast<std::size_t>(bold)], static_cast<float>(size), &config,
                                            PanelGlyphRanges());
      }
      if (font == nullptr) {
        // Tied to one face and one size so that a missing font logs a single line instead of one
        // per baked size.
        if (bold == 0 && size == Impl::kMinFont)
          Debug::LogWarning("PanelHost: the DejaVu fonts were not found; panels use the built-in font");
        ImFontConfig config;
        config.SizePixels = static_cast<float>(size);
        font = io.Fonts->AddFontDefault(&config);
      }
      m.fonts[static_cast<std::size_t>(bold)][static_cast<std::size_t>(size - Impl::kMinFont)] = font;
    }
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // Asking for the pixels builds the atlas. NewFrame needs a built atlas, and a headless run has
  // no renderer backend that would do it; the pixels themselves are not used here.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  io.FontDefault = m.Font(PanelStyle{});
  // The unscaled metrics. PushScaledStyle multiplies from this copy, so scales of nested areas do
  // not compound.
  m.baseStyle = ImGui::GetStyle();
  g_panelHost = this;
}

// The backends keep their data in the ImGui context, so they are shut down while it is still alive
// and current. The global is cleared only if it still names this host, as a newer one may have
// replaced it.
PanelHost::~PanelHost() {
  Impl& m = *impl_;
  ImGui::SetCurrentContext(m.context);
  DetachRenderer();
  ImGui::DestroyContext(m.context);
  if (g_panelHost == this) g_panelHost = nullptr;
}

PanelHost* PanelHost::Current() { return g_panelHost; }

void PanelHost::BeginPanels() {
  Impl& m = *impl_;
  ImGui::SetCurrentContext(m.context);
  ImGuiIO& io = ImGui::GetIO();
  // Without a window backend the frame takes its size and time from the engine.
  if (!NewPlatformFrame()) {
    io.DisplaySize = PanelVec(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    const float dt = Time::unscaledDeltaTime();
    // ImGui asserts on a time step that is not positive, which a first or paused frame could give;
    // such a frame counts as a sixtieth of a second.
    io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
  }
  ImGui::NewFrame();
  m.inFrame = true;
  m.scale = 1.0f;
  m.enabled = true;
  m.areaCount = 0;
  m.openAreas = 0;
  m.openScrolls = 0;
  m.rows.clear();
  m.items.clear();
  m.textures.clear();
  // Requests queued before this point become this frame's. Those made while the panels run land in
  // the emptied next lists and wait one frame more.
  m.presses.swap(m.nextPresses);
  m.nextPresses.clear();
  m.toggles.swap(m.nextToggles);
  m.nextToggles.clear();
  m.texts.swap(m.nextTexts);
  m.nextTexts.clear();
}

void PanelHost::EndPanels() {
  Impl& m = *impl_;
  if (!m.inFrame) return;
  ImGui::SetCurrentContext(m.context);
  // A panel that threw half way leaves its areas open: close them here.
  while (m.openScrolls > 0) Panel::EndScrollView();
  while (m.openAreas > 0) Panel::EndArea();
  // Cleared only after the closing loops: EndScrollView and EndArea return at once outside a
  // frame, so clearing it earlier would keep those loops from ever ending.
  m.inFrame = false;
  // Finishes the draw data that the renderer's panel pass fetches later. The texture list is
  // therefore kept until the next BeginPanels, since that pass still needs it.
  ImGui::Render();
  m.last.swap(m.items);
  // Buttons erase the presses they take, so what is left here found no enabled button.
  m.missed.swap(m.presses);
  m.presses.clear();
  m.toggles.clear();
  m.texts.clear();
  ++m.frames;
}

// Queuing a label twice asks for two presses, and a button takes one at a time, so the second
// needs another enabled button with that label in the same frame or counts as missed.
void PanelHost::PressNext(std::string label) { impl_->nextPresses.push_back(std::move(label)); }
void PanelHost::SetToggleNext(std::string label, bool value) {
  impl_->nextToggles.emplace_back(std::move(label), value);
}
void PanelHost::SetTextNext(std::string label, std::string value) {
  impl_->nextTexts.emplace_back(std::move(label), std::move(value));
}
const std::vector<std::string>& PanelHost::missedPresses() const { return impl_->missed; }
const std::vector<PanelItem>& PanelHost::lastFrame() const { return impl_->last; }
// The match is exact and the first in drawing order wins. A text field is found by its content,
// not its label. The pointer refers into the frame record, so do not keep it across frames.
const PanelItem* PanelHost::FindLast(std::string_view text) const {
  for (const PanelItem& item : impl_->last)
    if (item.text == text) return &item;
  return nullptr;
}
std::uint64_t PanelHost::frames() const { return impl_->frames; }

// ---------------------------------------------------------------------------
// The frame's layout

ImFont* PanelHost::Impl::Font(const PanelStyle& style) const {
  // Sizes outside the baked range use the nearest end. With sizes 10 to 20, size 13 gives index 3
  // and size 24 gives index 10.
  const int size = std::clamp(style.fontSize, kMinFont, kMaxFont);
  return fonts[style.bold ? 1 : 0][static_cast<std::size_t>(size - kMinFont)];
}

// Called before an item is submitted. In the vertical flow it does nothing; in a row it moves the
// cursor back up beside the previous item, either to the position Hold reserved or by ImGui's
// normal spacing. It then notes where the new item starts and drops the old reservation.
void PanelHost::Impl::Place() {
  if (rows.empty()) return;
  Row& row = rows.back();
  if (!row.first) {
    if (row.nextX >= 0.0f) {
      // Straight to the held position (SameLine's offset would add the group's indent).
      ImGui::SameLine(0.0f, 0.0f);
      ImGui::SetCursorPosX(row.nextX);
    } else {
      ImGui::SameLine();
    }
  }
  row.first = false;
  row.startX = ImGui::GetCursorPosX();
  row.nextX = -1.0f;
}

// Reserves a column for the item just placed, whatever its drawn width. startX is already in
// pixels, so only the width is scaled: start 8, width 100 and scale 2 put the next item at 208. A
// width of 0 reserves nothing.
void PanelHost::Impl::Hold(float width) {
  if (rows.empty() || width <= 0.0f) return;
  rows.back().nextX = rows.back().startX + width * scale;
}

void PanelHost::Impl::Record(PanelItem::Kind kind, std::string_view text, Rect rect, const PanelStyle& style,
                             bool isEnabled) {
  PanelItem item;
  item.kind = kind;
  item.text = std::string(text);
  item.rect = rect;
  item.style = style;
  item.enabled = isEnabled;
  items.push_back(std::move(item));
}

// Pushes exactly six style variables, which EndArea pops by that count; change both together.
// Padding applies to boxed areas only, so the contents of a plain area start at its very edge.
void PanelHost::Impl::PushScaledStyle(bool padded) {
  const float s = scale;
  const ImVec2 pad = padded ? baseStyle.WindowPadding : PanelVec(0.0f, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, PanelVec(pad.x * s, pad.y * s));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, PanelVec(baseStyle.ItemSpacing.x * s, baseStyle.ItemSpacing.y * s));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, PanelVec(baseStyle.FramePadding.x * s, baseStyle.FramePadding.y * s));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  // ImGui's default minimum window size would enlarge small areas.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, PanelVec(1.0f, 1.0f));
}

namespace Panel {

const PanelStyle& DefaultLabelStyle() {
  static const PanelStyle style{13, false, Color(0.9f, 0.9f, 0.9f, 1.0f), false, Color(0.1f, 0.1f, 0.1f, 0.85f)};
  return style;
}

const PanelStyle& DefaultBoxStyle() {
  static const PanelStyle style{13, false, Color(0.9f, 0.9f, 0.9f, 1.0f), true, Color(0.1f, 0.1f, 0.1f, 0.85f)};
  return style;
}

void SetScale(float value) {
  // Zero, negative and non-finite scales fall back to 1. AvailableWidth and EndScrollView divide
  // by the scale, so it must stay positive.
  if (PanelHost::Impl* m = PanelFrame()) m->scale = std::isfinite(value) && value > 0.0f ? value : 1.0f;
}

float scale() {
  const PanelHost::Impl* m = PanelFrame();
  return m != nullptr ? m->scale : 1.0f;
}

void BeginArea(const Rect& rect) { BeginArea(rect, PanelStyle{}); }

void BeginArea(const Rect& rect, const PanelStyle& style) {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr) return;
  const float s = m->scale;
  ImGui::SetNextWindowPos(PanelVec(rect.x() * s, rect.y() * s));
  // ImGui takes a size of 0 as a request to fit the contents, so an empty rectangle becomes one
  // pixel instead.
  ImGui::SetNextWindowSize(PanelVec(std::max(rect.width() * s, 1.0f), std::max(rect.height() * s, 1.0f)));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
                           ImGuiWindowFlags_NoNav;
  if (!style.box) flags |= ImGuiWindowFlags_NoBackground;
  m->PushScaledStyle(style.box);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, PanelColor(style.boxColor));
  char name[32];
  // The name comes from the area's place in the frame's order, so ImGui finds the same window
  // again as long as areas are opened in the same sequence. An area added before others shifts
  // their stored state.
  std::snprintf(name, sizeof name, "##panel-area-%d", m->areaCount++);
  ImGui::Begin(name, nullptr, flags);
  ImGui::SetWindowFontScale(1.0f);
  ++m->openAreas;
  m->Record(PanelItem::Kind::Area, {}, Rect(rect.x() * s, rect.y() * s, rect.width() * s, rect.height() * s), style,
            true);
}

void EndArea() {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr || m->openAreas == 0) return;
  while (!m->rows.empty() && m->rows.back().depth >= m->openAreas + m->openScrolls) m->rows.pop_back();
  // Undoes BeginArea in reverse: the window first, then the one colour and the six variables
  // pushed before it.
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(6);
  --m->openAreas;
}

void BeginHorizontal() {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr) return;
  // The row itself is an item of any enclosing row, so it takes its place there before its own
  // entry is pushed. The group then makes ImGui treat its contents as one item.
  m->Place();
  ImGui::BeginGroup();
  // A nextX of -1 means no position is held. The depth records how many areas and scroll views are
  // open, which lets EndArea and EndScrollView tell the rows inside them from those outside.
  m->rows.push_back({true, 0.0f, -1.0f, m->openAreas + m->openScrolls});
}

void EndHorizontal() {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr || m->rows.empty()) return;
  m->rows.pop_back();
  ImGui::EndGroup();
}

void Space(float units) {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr || m->openAreas == 0) return;
  m->Place();
  const float s = std::max(units, 0.0f) * m->scale;
  // The spacing read here is the scaled one. For 20 units at scale 2 with a scaled spacing of 8,
  // the dummy is 32 high and the gap above it makes up the 40. In a row the full width is used.
  if (m->rows.empty()) {
    // The space replaces the spacing under the previous item.
    ImGui::Dummy(PanelVec(0.0f, std::max(s - ImGui::GetStyle().ItemSpacing.y, 0.0f)));
  } else {
    ImGui::Dummy(PanelVec(s, 0.0f));
  }
}

float AvailableWidth() {
  const PanelHost::Impl* m = PanelFrame();
  if (m == nullptr || m->openAreas == 0) return 0.0f;
  // Back from pixels to units: 640 pixels at scale 2 are 320 units, which can be passed on as a
  // width.
  return ImGui::GetContentRegionAvail().x / m->scale;
}

void SetEnabled(bool value) {
  if (PanelHost::Impl* m = PanelFrame()) m->enabled = value;
}

bool enabled() {
  const PanelHost::Impl* m = PanelFrame();
  return m == nullptr || m->enabled;
}

void Label(std::string_view text) { Label(text, DefaultLabelStyle()); }

void Label(std::string_view text, const PanelStyle& style, float width) {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr || m->openAreas == 0) return;
  m->Place();
  ImGui::PushFont(m->Font(style));
  // Fonts are baked at unscaled sizes, and the window's font scale enlarges them for this one
  // item; it is set back to 1 below.
  ImGui::SetWindowFontScale(m->scale);
  ImGui::PushStyleColor(ImGuiCol_Text, PanelColor(style.textColor));
  // Drawn from a begin and end pointer, so the view needs no terminating zero and a percent sign
  // is not taken as formatting.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();
  Rect rect = PanelItemRect();
  // In a row the record shows the reserved column instead of the text's own width. In the vertical
  // flow the width has no effect.
  if (width > 0.0f && !m->rows.empty()) rect.SetWidth(width * m->scale);
  m->Record(PanelItem::Kind::Label, text, rect, style, true);
  m->Hold(width);
}

bool Button(std::string_view label, float width, float height) {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr || m->openAreas == 0) return false;
  m->Place();
  const bool on = m->enabled;
  // To ImGui a tiny negative width means up to the right edge, while 0 means fit the text. So a
  // button without a width spans the area in the flow and hugs its text in a row.
  const float w = width > 0.0f ? width * m->scale : (m->rows.empty() ? -FLT_MIN : 0.0f);
  const float h = height > 0.0f ? height * m->scale : 0.0f;
  const std::string text(label);
  const PanelStyle& style = DefaultLabelStyle();
  ImGui::PushFont(m->Font(style));
  ImGui::SetWindowFontScale(m->scale);
  if (!on) ImGui::BeginDisabled(true);
  bool pressed = ImGui::Button(text.c_str(), PanelVec(w, h));
  if (!on) ImGui::EndDisabled();
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();
  if (!on) {
    pressed = false;
  } else {
    // A queued press is taken by the first enabled button with the label and removed, so a second
    // button of the same name does not fire too. A disabled button leaves it in the list.
    auto it = std::find(m->presses.begin(), m->presses.end(), text);
    if (it != m->presses.end()) {
      m->presses.erase(it);
      pressed = true;
    }
  }
  m->Record(PanelItem::Kind::Button, text, PanelItemRect(), style, on);
  m->Hold(width);
  return pressed;
}

bool Toggle(bool& value, std::string_view label) {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr || m->openAreas == 0) return false;
  m->Place();
  const bool on = m->enabled;
  const std::string text(label);
  const PanelStyle& style = DefaultLabelStyle();
  ImGui::PushFont(m->Font(style));
  ImGui::SetWindowFontScale(m->scale);
  if (!on) ImGui::BeginDisabled(true);
  // The widget edits a copy, so the caller's value changes only once the result is known.
  bool shown = value;
  bool changed = ImGui::Checkbox(text.c_str(), &shown) && on;
  if (!on) ImGui::EndDisabled();
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();
  if (on && PanelTakeSeamValue(m->toggles, text, shown)) changed = true;
  // A queued value overrides a click, and only a real difference counts: setting true on a toggle
  // that is already true uses up the request but returns false.
  changed = changed && shown != value;
  if (changed) value = shown;
  m->Record(PanelItem::Kind::Toggle, text, PanelItemRect(), style, on);
  return changed;
}

bool TextField(std::string& value, std::string_view label, float width) {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr || m->openAreas == 0) return false;
  m->Place();
  const bool on = m->enabled;
  const std::string name(label);
  // The prefix hides the label while still giving ImGui an id. Queued texts are matched against
  // the plain name.
  const std::string id = "##" + name;
  const PanelStyle& style = DefaultLabelStyle();
  ImGui::PushFont(m->Font(style));
  ImGui::SetWindowFontScale(m->scale);
  // Without a width the field runs to the right edge, in a row as well, unlike a button.
  ImGui::SetNextItemWidth(width > 0.0f ? width * m->scale : -FLT_MIN);
  if (!on) ImGui::BeginDisabled(true);
  std::string shown = value;
  bool changed = ImGui::InputText(id.c_str(), &shown) && on;
  if (!on) ImGui::EndDisabled();
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();
  if (on && PanelTakeSeamValue(m->texts, name, shown)) changed = true;
  changed = changed && shown != value;
  if (changed) value = shown;
  m->Record(PanelItem::Kind::TextField, value, PanelItemRect(), style, on);
  m->Hold(width);
  return changed;
}

void BeginScrollView(Vector2& scroll, float height) {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr || m->openAreas == 0) return;
  m->Place();
  const float s = m->scale;
  const float kept = std::isfinite(scroll.y) ? std::max(scroll.y, 0.0f) : 0.0f;
  char name[32];
  std::snprintf(name, sizeof name, "##panel-scroll-%d", m->openScrolls);
  // The position written back last frame, kept in the enclosing window: only
  // a position the caller changed since is pushed into the view, so the
  // mouse wheel's scrolling (applied by ImGui itself) is not undone.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  // The key and storage belong to the enclosing window, so both are taken before BeginChild makes
  // the view the current one.
  const ImGuiID key = ImGui::GetID(name);
  const float written = storage->GetFloat(key, -1.0f);
  // Both sides are in pixels. At scale 2 a stored 100 matches a caller's 50 and nothing is pushed;
  // if the caller sets 0, the view jumps to the top. The default of -1 never matches, so a new
  // view takes the caller's position. The x of -1 leaves horizontal scrolling alone.
  if (std::fabs(written - kept * s) > 0.01f) ImGui::SetNextWindowScroll(PanelVec(-1.0f, kept * s));
  ImGui::BeginChild(name, PanelVec(0.0f, height > 0.0f ? height * s : 0.0f), false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav);
  // Keeps the address of the caller's vector, which must stay alive until EndScrollView. The
  // content size comes from the previous frame, so it is zero when the view first appears.
  m->scrolls.push_back({&scroll, storage, key, ImGui::GetCurrentWindow()->ContentSize.y > 0.0f});
  ++m->openScrolls;
  const ImVec2 a = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  m->Record(PanelItem::Kind::ScrollView, {}, Rect(a.x, a.y, size.x, size.y), PanelStyle{}, true);
}

void EndScrollView() {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr || m->openScrolls == 0) return;
  while (!m->rows.empty() && m->rows.back().depth >= m->openAreas + m->openScrolls) m->rows.pop_back();
  const PanelHost::Impl::Scroll view = m->scrolls.back();
  m->scrolls.pop_back();
  // Before the view's content was measured once, its position is clamped to
  // nothing: the caller's position then stands until the next frame.
  const float y = ImGui::GetScrollY();
  ImGui::EndChild();
  --m->openScrolls;
  // Nothing is stored in this case, so the next BeginScrollView still sees a mismatch and pushes
  // the caller's position again, now with a measured content to scroll.
  if (!view.measured) return;
  *view.target = Vector2(view.target->x, y / m->scale);
  // Stored in pixels, the form BeginScrollView compares, while the caller gets units.
  view.storage->SetFloat(view.key, y);
}

void DrawTexture(const Rect& rect, const Texture2D& texture) {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr) return;
  const float s = m->scale;
  const Rect scaled(rect.x() * s, rect.y() * s, rect.width() * s, rect.height() * s);
  // Outside an area the texture goes to the background list, behind the panel windows; inside one
  // it is drawn in order with the area's items.
  ImDrawList* list = m->openAreas > 0 ? ImGui::GetWindowDrawList() : ImGui::GetBackgroundDrawList();
  const auto id = static_cast<ImTextureID>(const_cast<Texture2D*>(&texture));
  // Texture rows run bottom up, as the GPU copy's; the top of the rectangle shows the last row.
  list->AddImage(id, PanelVec(scaled.xMin(), scaled.yMin()), PanelVec(scaled.xMax(), scaled.yMax()),
                 PanelVec(0.0f, 1.0f), PanelVec(1.0f, 0.0f));
  // The id handed to ImGui is the texture's address, and the render pass swaps it for the GPU name
  // only for textures in this list. The texture must therefore outlive that pass.
  if (std::find(m->textures.begin(), m->textures.end(), &texture) == m->textures.end())
    m->textures.push_back(&texture);
  m->Record(PanelItem::Kind::Texture, {}, scaled, PanelStyle{}, true);
}

void Image(const Texture2D& texture, float width, float height) {
  PanelHost::Impl* m = PanelFrame();
  if (m == nullptr || m->openAreas == 0) return;
  m->Place();
  const auto id = static_cast<ImTextureID>(const_cast<Texture2D*>(&texture));
  // Negative sizes become 0. The v coordinates run from 1 to 0 so that row 0 ends up at the
  // bottom.
  ImGui::Image(id, PanelVec(std::max(width, 0.0f) * m->scale, std::max(height, 0.0f) * m->scale), PanelVec(0.0f, 1.0f),
               PanelVec(1.0f, 0.0f));
  if (std::find(m->textures.begin(), m->textures.end(), &texture) == m->textures.end())
    m->textures.push_back(&texture);
  m->Record(PanelItem::Kind::Texture, texture.name(), PanelItemRect(), PanelStyle{}, true);
  m->Hold(width);
}

}  // namespace Panel

}  // namespace platform
