#include "vexa/platform/ui/canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/font.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/layout_group.h"
#include "vexa/platform/ui/rect_mask.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/ui_components.h"
#include "vexa/platform/ui/ui_hasher.h"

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
    const Canvas* canvas = ui_components::On<Canvas>(*g);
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

Canvas::~Canvas() { Transform::ReleaseWatch(watch_); }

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

bool Canvas::isWorldSpace() const {
  const Canvas* root = this;
  for (const GameObject* g = gameObject().parent(); g != nullptr; g = g->parent())
    if (const Canvas* c = ui_components::On<Canvas>(*g)) root = c;
  return root->renderMode == RenderMode::WorldSpace;
}

Canvas* Canvas::TreeRoot() {
  if (isRootCanvas()) return this;
  Canvas* root = gameObject().parent()->GetComponentInParent<Canvas>(true);
  while (root != nullptr && !root->isRootCanvas()) root = root->gameObject().parent()->GetComponentInParent<Canvas>(true);
  return root;
}

namespace {

void MarkWithWatch(GameObject& object, std::uint32_t watch) {
  object.transform().SetWatch(watch);
  for (std::size_t i = 0; i < object.childCount(); ++i) MarkWithWatch(*object.child(i), watch);
}

// The structure versions of the object and of every object above it: the
// first covers everything below it, the others what is above.
std::uint64_t StructureKey(const GameObject& object) {
  UiHasher h;
  for (const GameObject* g = &object; g != nullptr; g = g->parent()) {
    h.Add(g);
    h.Add(g->structureVersion());
  }
  return h.h;
}

}  // namespace

void Canvas::WatchTree() {
  if (watch_ == 0) watch_ = Transform::NewWatch();
  const std::uint64_t structure = StructureKey(gameObject());
  if (marked_ && structure == markedStructure_) return;
  // Inactive objects too: switched on, they tell.
  MarkWithWatch(gameObject(), watch_);
  for (GameObject* g = gameObject().parent(); g != nullptr; g = g->parent()) g->transform().SetWatch(watch_);
  marked_ = true;
  markedStructure_ = structure;
}

std::uint64_t Canvas::TreeKey() const {
  UiHasher h;
  h.Add(Transform::WatchCount(watch_));
  h.Add(StructureKey(gameObject()));
  return h.h;
}

void Canvas::ClearGraphics() {
  graphics_.clear();
  clips_.clear();
  nestedMet_.clear();
  groupsMet_.clear();
  collected_ = false;
  ++collects_;
}

void Canvas::UpdateLayout() {
  RectTransform* rect = ui_components::On<RectTransform>(gameObject());
  if (rect == nullptr) {
    ClearGraphics();
    return;
  }
  const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  const bool world = isWorldSpace();
  if (const CanvasScaler* scaler = ui_components::On<CanvasScaler>(gameObject()); scaler != nullptr && !world)
    scaleFactor = scaler->ScaleFactorFor(screen.x, screen.y);
  Canvas* root = TreeRoot();
  // A world-space canvas keeps the rectangle and pose it was given.
  if (root == this && !world) {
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
  // The root canvas lays out the whole tree, a nested one's part too.
  if (root != nullptr) {
    root->WatchTree();
    if (root == this || root->enabled()) root->CheckLayout();
  }
  // A canvas under a disabled canvas draws nothing.
  if (root == nullptr || DrawingCanvas(gameObject()) != this) {
    ClearGraphics();
    return;
  }
  // The nested canvases met are read only while the tree is as it was, so
  // none of them is gone.
  const std::uint64_t tree = root->TreeKey();
  if (collected_ && tree == collectTree_ && NestedKey() == collectNested_ && collectWorld_ == world) return;
  ClearGraphics();
  collectWorld_ = world;
  Collect(gameObject(), GraphicClip{});
  // The groups above the canvas count in its graphics' alpha too.
  for (const GameObject* g = gameObject().parent(); g != nullptr; g = g->parent())
    for (std::size_t i = 0; i < g->componentCount(); ++i)
      if (const auto* group = ui_components::As<CanvasGroup>(g->GetComponentAtIndex(i))) groupsMet_.push_back(group);
  collectTree_ = root->TreeKey();
  collectNested_ = NestedKey();
  collected_ = true;
}

std::uint64_t Canvas::NestedKey() const {
  UiHasher h;
  for (const Canvas* nested : nestedMet_) h.Add(nested->overrideSorting);
  return h.h;
}

void Canvas::Collect(const GameObject& object, GraphicClip clip) {
  if (!object.activeInHierarchy()) return;
  if (&object != &gameObject())
    if (const Canvas* nested = ui_components::On<Canvas>(object)) {
      nestedMet_.push_back(nested);
      if (!nested->enabled() || nested->drawsItself()) return;  // it draws itself, or nothing
    }
  const RectMask2D* mask = nullptr;
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    Component* component = object.GetComponentAtIndex(i);
    if (auto* graphic = ui_components::As<Graphic>(component); graphic != nullptr && graphic->enabled()) {
      graphics_.push_back(graphic);
      clips_.push_back(clip);
    } else if (const auto* group = ui_components::As<CanvasGroup>(component)) {
      groupsMet_.push_back(group);
    } else if (mask == nullptr) {
      mask = ui_components::As<RectMask2D>(component);
    }
  }
  if (object.childCount() == 0) return;
  if (mask != nullptr && mask->enabled() && !collectWorld_) {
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
  const RectTransform* rect = ui_components::On<RectTransform>(gameObject());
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
  const std::uint64_t tree = TreeKey();
  if (layoutKeyed_ && tree == layoutTree_) {
    // Nothing moved, switched or changed shape: only plain settings can have
    // changed, and a controller whose settings did is laid out.
    for (std::size_t i = 0; i < controllers_.size(); ++i) {
      const std::uint64_t fields = LayoutRebuilder::FieldKeyOf(*controllers_[i]);
      if (fields == controllerFields_[i]) continue;
      controllerFields_[i] = fields;
      controllers_[i]->layoutState().pending = true;
    }
    if (LayoutRebuilder::RunPass(controllers_)) ++layoutPasses_;
  } else {
    controllers_.clear();
    LayoutRebuilder::CollectControllers(gameObject(), controllers_);
    if (LayoutRebuilder::CheckAndRun(controllers_)) ++layoutPasses_;
    controllerFields_.resize(controllers_.size());
    for (std::size_t i = 0; i < controllers_.size(); ++i)
      controllerFields_[i] = LayoutRebuilder::FieldKeyOf(*controllers_[i]);
  }
  // What the pass itself moved is laid out: the tree is settled as it is now.
  layoutTree_ = TreeKey();
  layoutKeyed_ = true;
}

std::uint64_t Canvas::Signature() const {
  Hasher h;
  h.Add(collectWorld_);
  for (std::size_t i = 0; i < graphics_.size(); ++i) {
    const Graphic* graphic = graphics_[i];
    h.Add(graphic);
    h.Add(clips_[i].clipped);
    if (clips_[i].clipped) h.Add(clips_[i].rect);
    const float alpha = CanvasGroup::AlphaOf(graphic->gameObject());
    h.Add(alpha);
    if (const RectTransform* rect = graphic->rectTransform()) {
      Vector3 corners[4];
      rect->GetWorldCorners(corners);
      h.Add(corners);
    }
    graphic->AddDrawnInputs(h);
  }
  return h.h;
}

std::uint64_t Canvas::DrawnFieldsKey() const {
  Hasher h;
  h.Add(collectWorld_);  // the plane the draw data is in
  for (const Graphic* graphic : graphics_) graphic->AddDrawnInputs(h);
  for (const CanvasGroup* group : groupsMet_) {
    h.Add(group->alpha);
    h.Add(group->ignoreParentGroups);
  }
  return h.h;
}

void Canvas::Refresh() {
  UpdateLayout();
  // The same graphics list (nothing of the tree moved) and the same settings
  // of its graphics: the kept draw data holds.
  const std::uint64_t fields = DrawnFieldsKey();
  if (built_ && builtCollects_ == collects_ && fields == builtFields_) return;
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
  builtFields_ = fields;
  builtCollects_ = collects_;
}

void Canvas::Draw(ScreenDrawList& list) {
  Refresh();
  list.Append(drawData_);
}

void Canvas::Draw(WorldUiDrawList& list) {
  Refresh();
  list.Add(drawData_, transform().localToWorldMatrix(), gameObject().layer());
}

void Canvas::LateUpdate() {
  // Drawn in sorting order: the first canvas of the frame draws all of them.
  const std::vector<Canvas*>& canvases = EnabledCanvases();
  if (canvases.empty() || canvases.front() != this) return;
  ScreenDrawList& list = ScreenDrawList::current();
  WorldUiDrawList& world = WorldUiDrawList::current();
  // EnabledCanvases reuses its list; Draw does not call it.
  for (Canvas* canvas : canvases) {
    if (canvas->isWorldSpace()) canvas->Draw(world);
    else canvas->Draw(list);
  }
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
      if (const auto* group = ui_components::As<CanvasGroup>(g->GetComponentAtIndex(i))) {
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
