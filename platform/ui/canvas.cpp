#include "platform/ui/canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/app/debug.h"
#include "platform/render/font.h"
#include "platform/render/screen.h"
#include "platform/render/screen_draw_list.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/game_object.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_hasher.h"

namespace platform {

namespace {

struct CanvasRegistry {
  std::vector<Ref<Canvas>> enabled;  // enable order
  std::vector<Canvas*> sorted;       // bottom first, refreshed on every read
};

CanvasRegistry& Registry() {
  static CanvasRegistry registry;
  return registry;
}

void ResetCanvases() {
  Registry().enabled.clear();
  Registry().sorted.clear();
}

// The default font, process-wide: baking it once serves every runtime.
struct DefaultFontState {
  std::unique_ptr<Font> font;
  bool tried = false;
};

DefaultFontState& FontState() {
  static DefaultFontState state;
  return state;
}

DefaultFontState& BoldFontState() {
  static DefaultFontState state;
  return state;
}

// The canvas that draws a graphic: the nearest canvas at or above its object
// that draws itself; nullptr when a disabled canvas lies on the way.
const Canvas* DrawingCanvas(const GameObject& object) {
  for (const GameObject* g = &object; g != nullptr; g = g->parent()) {
    const Canvas* canvas = g->GetComponent<Canvas>();
    if (canvas == nullptr) continue;
    if (!canvas->enabled()) return nullptr;
    if (canvas->drawsItself()) return canvas;
  }
  return nullptr;
}

using Hasher = UiHasher;

// The screen-space bounds of a rectangle's world corners.
Rect ScreenBounds(const RectTransform& rect) {
  Vector3 c[4];
  rect.GetWorldCorners(c);
  const float x0 = std::min(std::min(c[0].x, c[1].x), std::min(c[2].x, c[3].x));
  const float x1 = std::max(std::max(c[0].x, c[1].x), std::max(c[2].x, c[3].x));
  const float y0 = std::min(std::min(c[0].y, c[1].y), std::min(c[2].y, c[3].y));
  const float y1 = std::max(std::max(c[0].y, c[1].y), std::max(c[2].y, c[3].y));
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

}  // namespace

const std::vector<Canvas*>& Canvas::EnabledCanvases() {
  CanvasRegistry& r = Registry();
  r.sorted.clear();
  for (const Ref<Canvas>& c : r.enabled)
    if (Canvas* canvas = c.get(); canvas != nullptr && canvas->drawsItself()) r.sorted.push_back(canvas);
  // Insertion sort: stable, and it allocates nothing (the list is short).
  for (std::size_t i = 1; i < r.sorted.size(); ++i)
    for (std::size_t j = i; j > 0 && r.sorted[j - 1]->sortingOrder > r.sorted[j]->sortingOrder; --j)
      std::swap(r.sorted[j - 1], r.sorted[j]);
  return r.sorted;
}

void Canvas::Awake() {
  if (GetComponent<RectTransform>() == nullptr) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  StaticResets::Register(&ResetCanvases);
  auto& list = Registry().enabled;
  std::erase_if(list, [this](const Ref<Canvas>& r) { return r.get() == nullptr || r.get() == this; });
  list.emplace_back(this);
  UpdateLayout();
}

void Canvas::OnDisable() {
  std::erase_if(Registry().enabled,
                [this](const Ref<Canvas>& r) { return r.get() == nullptr || r.get() == this; });
}

bool Canvas::isRootCanvas() const {
  const GameObject* parent = gameObject().parent();
  return parent == nullptr || parent->GetComponentInParent<Canvas>(true) == nullptr;
}

bool Canvas::drawsItself() const { return overrideSorting || isRootCanvas(); }

void Canvas::UpdateLayout() {
  graphics_.clear();
  RectTransform* rect = GetComponent<RectTransform>();
  if (rect == nullptr) return;
  const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  if (const CanvasScaler* scaler = GetComponent<CanvasScaler>()) scaleFactor = scaler->ScaleFactorFor(screen.x, screen.y);
  if (isRootCanvas()) {
    const float scale = scaleFactor > 0.0f ? scaleFactor : 1.0f;
    // The canvas's own rectangle is the screen: anchored at the screen's
    // centre, its pivot there, scaled so one interface pixel is `scale` pixels.
    const Vector3 scale3(scale, scale, scale);
    const Vector2 size = screen / scale;
    // Written only when they change: a write lays out every rectangle below.
    if (transform().localRotation() != Quaternion::identity()) transform().SetLocalRotation(Quaternion::identity());
    if (transform().localScale() != scale3) transform().SetLocalScale(scale3);
    if (rect->anchorMin() != Vector2::zero() || rect->anchorMax() != Vector2::zero() ||
        rect->pivot() != Vector2(0.5f, 0.5f) || rect->anchoredPosition() != screen * 0.5f || rect->sizeDelta() != size)
      rect->SetLayout(Vector2::zero(), Vector2::zero(), Vector2(0.5f, 0.5f), screen * 0.5f, size);
  }
  if (isRootCanvas()) {
    CheckLayout();
  } else if (GameObject* parent = gameObject().parent()) {
    // The root canvas lays out the whole tree, this one's part too.
    Canvas* root = parent->GetComponentInParent<Canvas>(true);
    while (root != nullptr && !root->isRootCanvas()) root = root->gameObject().parent()->GetComponentInParent<Canvas>(true);
    if (root != nullptr && root->enabled()) root->CheckLayout();
  }
  graphics_.clear();
  clips_.clear();
  // A canvas under a disabled canvas draws nothing.
  if (DrawingCanvas(gameObject()) != this) return;
  Collect(gameObject(), GraphicClip{});
}

void Canvas::Collect(const GameObject& object, GraphicClip clip) {
  if (!object.activeInHierarchy()) return;
  if (&object != &gameObject())
    if (const Canvas* nested = object.GetComponent<Canvas>(); nested != nullptr && (!nested->enabled() || nested->drawsItself()))
      return;  // it draws itself, or nothing
  for (std::size_t i = 0; i < object.componentCount(); ++i)
    if (auto* graphic = dynamic_cast<Graphic*>(object.GetComponentAtIndex(i)); graphic != nullptr && graphic->enabled()) {
      graphics_.push_back(graphic);
      clips_.push_back(clip);
    }
  if (object.childCount() == 0) return;
  if (const RectMask2D* mask = object.GetComponent<RectMask2D>(); mask != nullptr && mask->enabled()) {
    Rect r = mask->canvasRect();
    if (clip.clipped) {
      const float x0 = std::max(r.xMin(), clip.rect.xMin()), y0 = std::max(r.yMin(), clip.rect.yMin());
      const float x1 = std::min(r.xMax(), clip.rect.xMax()), y1 = std::min(r.yMax(), clip.rect.yMax());
      r = Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
    }
    clip.clipped = true;
    clip.rect = r;
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) Collect(*object.child(i), clip);
}

Rect RectMask2D::canvasRect() const {
  const RectTransform* rect = GetComponent<RectTransform>();
  if (rect == nullptr) return Rect::zero();
  return ScreenBounds(*rect);
}

namespace {

// True when the graphic's rectangle lies wholly outside its clip.
bool OutsideClip(const Graphic& graphic, const Canvas::GraphicClip& clip) {
  if (!clip.clipped) return false;
  const RectTransform* rect = graphic.rectTransform();
  if (rect == nullptr) return false;
  const Rect b = ScreenBounds(*rect);
  // Touching the clip's edge counts as outside: nothing of it would show.
  return b.xMax() <= clip.rect.xMin() || b.xMin() >= clip.rect.xMax() || b.yMax() <= clip.rect.yMin() ||
         b.yMin() >= clip.rect.yMax() ||
         clip.rect.width() <= 0.0f || clip.rect.height() <= 0.0f;
}

}  // namespace

void Canvas::CheckLayout() {
  controllers_.clear();
  LayoutRebuilder::CollectControllers(gameObject(), controllers_);
  if (LayoutRebuilder::CheckAndRun(controllers_)) ++layoutPasses_;
}

std::uint64_t Canvas::Signature() const {
  Hasher h;
  for (std::size_t i = 0; i < graphics_.size(); ++i) {
    const Graphic* graphic = graphics_[i];
    h.Add(graphic);
    h.Add(clips_[i].clipped);
    if (clips_[i].clipped) h.Add(clips_[i].rect);
    const float alpha = CanvasGroup::AlphaOf(graphic->gameObject());
    h.Add(alpha);
    h.Add(graphic->drawnColor());
    if (const RectTransform* rect = graphic->rectTransform()) {
      Vector3 corners[4];
      rect->GetWorldCorners(corners);
      h.Add(corners);
    }
    if (const auto* image = dynamic_cast<const Image*>(graphic)) {
      h.Add(image->sprite.texture);
      const float region[6] = {image->sprite.x, image->sprite.y, image->sprite.width, image->sprite.height,
                               image->fillAmount, static_cast<float>(image->fillOrigin)};
      h.Add(region);
      h.Add(image->type);
      h.Add(image->fillMethod);
    } else if (const auto* text = dynamic_cast<const Text*>(graphic)) {
      // The version covers the text and every field that shapes it.
      h.Add(text->layoutVersion());
      h.Add(text->alignment);
    }
  }
  return h.h;
}

void Canvas::Draw(ScreenDrawList& list) {
  UpdateLayout();
  const std::uint64_t signature = Signature();
  if (!built_ || signature != signature_) {
    drawData_.Clear();
    for (std::size_t i = 0; i < graphics_.size(); ++i) {
      const Graphic* graphic = graphics_[i];
      const float alpha = CanvasGroup::AlphaOf(graphic->gameObject());
      // Nothing shows at alpha 0 or wholly outside its mask: it adds no quads.
      if (alpha * graphic->drawnColor().a <= 0.0f || OutsideClip(*graphic, clips_[i])) continue;
      if (clips_[i].clipped) drawData_.SetClip(clips_[i].rect);
      graphic->Draw(drawData_, alpha);
      drawData_.ClearClip();
    }
    signature_ = signature;
    built_ = true;
    ++rebuilds_;
  }
  list.Append(drawData_);
}

void Canvas::LateUpdate() {
  // Drawn in sorting order: the first canvas of the frame draws all of them.
  const std::vector<Canvas*>& canvases = EnabledCanvases();
  if (canvases.empty() || canvases.front() != this) return;
  ScreenDrawList& list = ScreenDrawList::current();
  // EnabledCanvases reuses its list; Draw does not call it.
  for (Canvas* canvas : canvases) canvas->Draw(list);
}

const Font* Canvas::DefaultFont() {
  DefaultFontState& state = FontState();
  if (!state.tried) {
    state.tried = true;
    state.font = Font::LoadDefault(32.0f);
    if (state.font == nullptr) Debug::LogWarning("Canvas: the default font could not be read; labels are not drawn.");
  }
  return state.font.get();
}

const Font* Canvas::DefaultBoldFont() {
  DefaultFontState& state = BoldFontState();
  if (!state.tried) {
    state.tried = true;
    state.font = Font::LoadDefaultBold(32.0f);
    if (state.font == nullptr) Debug::LogWarning("Canvas: the bold font could not be read; bold labels are not drawn.");
  }
  return state.font.get();
}

float CanvasScaler::ScaleFactorFor(float screenWidth, float screenHeight) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
  if (!(screenWidth > 0.0f && screenHeight > 0.0f && referenceResolution.x > 0.0f && referenceResolution.y > 0.0f))
    return 1.0f;
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  const float logWidth = std::log2(screenWidth / referenceResolution.x);
  const float logHeight = std::log2(screenHeight / referenceResolution.y);
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

namespace {

// Walks the groups at and above an object; `visit` returns false to stop.
template <class Visit>
void VisitGroups(const GameObject& object, Visit visit) {
  for (const GameObject* g = &object; g != nullptr; g = g->parent()) {
    bool stop = false;
    for (std::size_t i = 0; i < g->componentCount(); ++i)
      if (const auto* group = dynamic_cast<const CanvasGroup*>(g->GetComponentAtIndex(i))) {
        if (!visit(*group)) return;
        stop = stop || group->ignoreParentGroups;
      }
    if (stop) return;
  }
}

}  // namespace

float CanvasGroup::AlphaOf(const GameObject& object) {
  float alpha = 1.0f;
  VisitGroups(object, [&alpha](const CanvasGroup& g) {
    alpha *= g.alpha;
    return true;
  });
  return alpha;
}

bool CanvasGroup::InteractableOf(const GameObject& object) {
  bool result = true;
  VisitGroups(object, [&result](const CanvasGroup& g) {
    result = result && g.interactable;
    return result;
  });
  return result;
}

bool CanvasGroup::BlocksRaycastsOf(const GameObject& object) {
  bool result = true;
  VisitGroups(object, [&result](const CanvasGroup& g) {
    result = result && g.blocksRaycasts;
    return result;
  });
  return result;
}

}  // namespace platform
