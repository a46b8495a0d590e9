/*
 * Paints the city layout into a top-down picture, then builds the objects that use the same layout
 * in a scene: the map holder with its navigation and overlay, the entrance signs and the clearance
 * yard. The picture is painted once, when the city content is made, and is handed to the map on
 * every scene build, so its bounds and the map's must come from the same function. Light objects
 * are created by day as well and merely switched off. The one piece of state kept between builds
 * is the flag that blocks the yard's third slot.
 */
#include "apps/vexa-demo/city_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "vexa/demo/city/LindmoorNavigation.h"
#include "vexa/demo/city/LindmoorNavigationUI.h"
#include "vexa/featurelab/VEXA_FeatureLabUIFactory.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/ui.h"

namespace demo_app {

using QuorvaneGames::LindmoorCity;
using QuorvaneGames::LindmoorCityArea;
using QuorvaneGames::VEXA_FeatureLabUIFactory;
using QuorvaneGames::Lindmoor::LindmoorNavigation;
using QuorvaneGames::Lindmoor::LindmoorNavigationUI;
using platform::Color;
using platform::Color32;
using platform::Vector3;

namespace {

// Width and height are chosen together so that pixels are nearly square: 1500 / 512 and 1100 / 376
// both give about 2.93 m. Change one without the other and the picture is stretched.
constexpr int kCityMapWidth = 512;   // pixels over the island's 1500 m
constexpr int kCityMapHeight = 376;  // pixels over its 1100 m
// The layout must have an area with this number and at least three arrival slots, because the yard
// code uses both without checking.
constexpr int kCityYardArea = 7;     // the clearance test's area number
// Read while a city scene is being built, so a change shows only at the next build and leaves a
// yard already standing as it is.
bool g_cityYardBlocked = false;

// The picture's pixels, with world rectangles painted into them.
struct CityMapCanvas {
  // Row by row, kCityMapWidth entries a row, starting at the smallest z; x grows along a row.
  std::vector<Color32> pixels;
  platform::Vector4 bounds;

  // Paints every pixel the rectangle touches, even partly, so thin shapes such as rails don't
  // vanish. With 2.93 m pixels, a span from 10 to 20 m past the western edge gives floor(3.41) = 3
  // and ceil(6.83) - 1 = 6, columns 3 to 6. Parts beyond the picture are clamped off, and a
  // rectangle wholly outside leaves an empty loop.
  void Fill(float minX, float minZ, float maxX, float maxZ, Color32 colour) {
    const float sx = (bounds.z - bounds.x) / static_cast<float>(kCityMapWidth);
    const float sz = (bounds.w - bounds.y) / static_cast<float>(kCityMapHeight);
    const int x0 = std::max(0, static_cast<int>(std::floor((minX - bounds.x) / sx)));
    const int x1 = std::min(kCityMapWidth - 1, static_cast<int>(std::ceil((maxX - bounds.x) / sx)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor((minZ - bounds.y) / sz)));
    const int y1 = std::min(kCityMapHeight - 1, static_cast<int>(std::ceil((maxZ - bounds.y) / sz)) - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) pixels[static_cast<std::size_t>(y * kCityMapWidth + x)] = colour;
  }
  // Takes half extents, so callers halve their sizes first; the centre's height is ignored.
  void Around(Vector3 centre, float halfX, float halfZ, Color32 colour) {
    Fill(centre.x - halfX, centre.z - halfZ, centre.x + halfX, centre.z + halfZ, colour);
  }
};

// A sign's world-space canvas over an area's entrance, on a post with a
// lamp that is lit at night.
void AddCityEntranceSign(DemoContent& content, platform::Transform& parent, const LindmoorCityArea& area, bool night) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", area.number);
  const std::string number(digits);
  // The post and the lamp are created without a parent; only the sign hangs under `parent`, so
  // removing that object leaves them standing.
  platform::GameObject* post = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cylinder);
  post->SetName("Entrance Post " + number);
  // The post only shows where the sign stands: it must not block the road it stands by.
  if (auto* collider = post->GetComponent<platform::CapsuleCollider>()) platform::DestroyImmediate(collider);
  post->transform().SetPosition(area.entrance + Vector3(0.0f, 1.5f, 0.0f));
  // With a cylinder two units tall, a y scale of 1.5 centred 1.5 m up runs from the entrance's
  // ground to 3 m, where the board begins.
  post->transform().SetLocalScale({0.16f, 1.5f, 0.16f});
  if (auto* renderer = post->GetComponent<platform::MeshRenderer>())
    renderer->SetSharedMaterial(content.Paint(Color(0.25f, 0.27f, 0.28f)));
  platform::GameObject* lamp = platform::GameObject::Create("Entrance Lamp " + number);
  lamp->transform().SetPosition(area.entrance + Vector3(0.0f, 3.6f, 0.0f));
  auto* light = lamp->AddComponent<platform::Light>();
  light->SetType(platform::LightType::Point);
  light->SetColor(Color(1.0f, 0.9f, 0.7f));
  light->SetIntensity(2.5f);
  light->SetRange(9.0f);
  light->SetEnabled(night);

  platform::RectTransform* rect = VEXA_FeatureLabUIFactory::Rect("Entrance Sign " + number, parent);
  platform::GameObject* sign = &rect->gameObject();
  sign->SetLayer(0);  // drawn by the driving camera, which leaves the interface layer to the screen canvases
  auto* canvas = sign->AddComponent<platform::Canvas>();
  canvas->renderMode = platform::Canvas::RenderMode::WorldSpace;
  rect->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {320.0f, 120.0f});
  // The layout above has a zero anchored position; this world position is what puts the sign at
  // its entrance.
  sign->transform().SetPosition(area.entrance + Vector3(0.0f, 3.6f, 0.0f));
  // One canvas unit becomes a centimetre: 320 x 120 units make a board of 3.2 x 1.2 m, reaching
  // from 3.0 to 4.2 m above the entrance.
  sign->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  platform::Image* board = VEXA_FeatureLabUIFactory::Panel("Board", sign->transform(), LindmoorNavigationUI::Background);
  VEXA_FeatureLabUIFactory::Fill(*board->GetComponent<platform::RectTransform>());
  platform::RichText* label =
      VEXA_FeatureLabUIFactory::Text("Label", board->transform(), number + "\n" + area.title, 30,
                                     area.available ? LindmoorNavigationUI::Accent : LindmoorNavigationUI::Planned,
                                     platform::TextAnchor::MiddleCenter, VEXA_FeatureLabUIFactory::FontStyle::Bold);
  VEXA_FeatureLabUIFactory::Fill(*label->GetComponent<platform::RectTransform>());
}

// A loose wooden crate resting on the ground at `at`.
void AddCityYardCrate(DemoContent& content, Vector3 at, const char* name) {
  platform::GameObject* crate = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
  crate->SetName(name);
  // Half the crate's 1.2 m edge, so it starts touching the ground instead of dropping onto it or
  // being pushed out of it.
  crate->transform().SetPosition(at + Vector3(0.0f, 0.6f, 0.0f));
  crate->transform().SetLocalScale({1.2f, 1.2f, 1.2f});
  crate->AddComponent<platform::Rigidbody>()->SetMass(60.0f);
  if (auto* renderer = crate->GetComponent<platform::MeshRenderer>())
    renderer->SetSharedMaterial(content.Paint(Color(0.55f, 0.40f, 0.22f)));
}

}  // namespace

// Packed as x = min x, y = min z, z = max x, w = max z; the painter's arithmetic relies on this
// order.
platform::Vector4 CityMapBounds() {
  return {LindmoorCity::kMinX, LindmoorCity::kMinZ, LindmoorCity::kMaxX, LindmoorCity::kMaxZ};
}

// Later fills cover earlier ones, so the order of the steps decides what is seen: streets hide the
// rails where they cross, and the runway lies over everything.
std::unique_ptr<platform::Texture2D> PaintCityMap(const LindmoorCity& city) {
  CityMapCanvas map;
  map.bounds = CityMapBounds();
  map.pixels.assign(static_cast<std::size_t>(kCityMapWidth * kCityMapHeight), Color32(28, 62, 92, 255));  // sea
  map.Fill(LindmoorCity::kMinX, LindmoorCity::kMinZ, LindmoorCity::kMaxX, LindmoorCity::kMaxZ,
           Color32(70, 104, 58, 255));  // ground
  // A plot's size is two-dimensional, its y being the extent along z; a building's size has a real
  // z.
  for (const QuorvaneGames::LindmoorCityArea& area : city.areas)
    map.Around(area.plotCenter, area.plotSize.x * 0.5f, area.plotSize.y * 0.5f, Color32(150, 146, 132, 255));
  for (const QuorvaneGames::LindmoorCityBuilding& building : city.buildings)
    map.Around(building.center, building.size.x * 0.5f, building.size.z * 0.5f, Color32(118, 112, 106, 255));
  // The railway loop: its two straights and, in short steps, its two half circles.
  const Color32 rail(58, 44, 36, 255);
  const Vector3 rc = city.railCenter;
  for (int side = -1; side <= 1; side += 2)
    map.Fill(rc.x + side * city.railRadius - 2.0f, rc.z - city.railHalfStraight, rc.x + side * city.railRadius + 2.0f,
             rc.z + city.railHalfStraight, rail);
  for (int end = -1; end <= 1; end += 2)
    for (int k = 0; k <= 96; ++k) {
      // The angle runs from 0 to 180 degrees, from the end of the -x straight (k = 0) over the far
      // point (k = 48) to the +x straight (k = 96); `end` mirrors it to the other side. The 4 m
      // squares join up while a step, about 0.033 of the radius, stays under 4 m, so up to a
      // radius of roughly 122 m.
      const float a = static_cast<float>(k) / 96.0f * 3.14159265f;
      map.Around(rc + Vector3(-std::cos(a) * city.railRadius, 0.0f,
                              end * (city.railHalfStraight + std::sin(a) * city.railRadius)),
                 2.0f, 2.0f, rail);
    }
  // Half a street's width with its sidewalks. It is added at the street's ends too, which fills
  // the corners where streets meet.
  const float road = LindmoorCity::kCarriageway * 0.5f + LindmoorCity::kSidewalk;
  for (const QuorvaneGames::LindmoorCityStreet& street : city.streets)
    map.Fill(std::min(street.from.x, street.to.x) - road, std::min(street.from.z, street.to.z) - road,
             std::max(street.from.x, street.to.x) + road, std::max(street.from.z, street.to.z) + road,
             Color32(46, 48, 52, 255));
  // The runway runs along x from its start.
  map.Fill(city.runwayStart.x, city.runwayStart.z - city.runwaySize.x * 0.5f, city.runwayStart.x + city.runwaySize.y,
           city.runwayStart.z + city.runwaySize.x * 0.5f, Color32(34, 35, 38, 255));
  auto picture = std::make_unique<platform::Texture2D>(kCityMapWidth, kCityMapHeight);
  picture->SetName("Lindmoor_Map");
  picture->SetPixels32(map.pixels);
  picture->Apply();
  return picture;
}

void AddCityMap(DemoContent& content, const platform::Texture2D& picture, platform::GameObject& hudCanvas, bool night) {
  const LindmoorCity& city = LindmoorCity::Default();
  platform::GameObject* holder = platform::GameObject::Create("Lindmoor Map");
  auto* nav = holder->AddComponent<LindmoorNavigation>();
  // The city content keeps owning the picture, which must live as long as the map shows it. The
  // cast only satisfies the reference's non-const type; nothing here writes to the picture.
  nav->mapTexture = platform::Ref<platform::Texture2D>(const_cast<platform::Texture2D*>(&picture));
  nav->mapBounds = CityMapBounds();
  // Areas that aren't available are listed and signed as well; the flag travels with the
  // destination and picks the sign's text colour.
  for (const LindmoorCityArea& area : city.areas) {
    LindmoorNavigation::Destination d;
    d.number = area.number;
    d.title = area.title;
    d.description = area.description;
    d.tip = area.tip;
    d.available = area.available;
    d.entrance = area.entrance;
    d.arrivals = area.arrivals;
    d.heading = area.heading;
    nav->destinations.push_back(std::move(d));
    AddCityEntranceSign(content, holder->transform(), area, night);
  }
  platform::Button* button = VEXA_FeatureLabUIFactory::TextButton(
      "TEST AREAS", hudCanvas.transform(), "TEST AREAS", LindmoorNavigationUI::Background, LindmoorNavigationUI::Accent, 18);
  // Offsets from the canvas's top right corner, giving a button 213 wide and 40 high.
  VEXA_FeatureLabUIFactory::SetAnchors(*button->GetComponent<platform::RectTransform>(), {1.0f, 1.0f}, {1.0f, 1.0f},
                                       {-233.0f, -250.0f}, {-20.0f, -210.0f});  // above the spawn panel
  auto* ui = holder->AddComponent<LindmoorNavigationUI>();
  ui->testPanelButton = platform::Ref<platform::Button>(button);
}

void AddCityClearanceYard(DemoContent& content, bool night, bool blockFlatSlot) {
  const LindmoorCityArea& yard = *LindmoorCity::Default().Area(kCityYardArea);
  // The first slot stands over a 45 degree ramp whose low end meets the ground.
  constexpr float kRampLength = 7.0f, kRampThickness = 0.4f;
  const Vector3 rampFoot = yard.arrivals[0];
  platform::GameObject* ramp = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
  ramp->SetName("Clearance Ramp");
  // 0.3536 is half the sine of 45 degrees, so the centre sits at 7 x 0.3536 = 2.475 m and the
  // middle of the slab's low end lies exactly at ground level. The +z end is the raised one. A
  // different angle needs a different factor.
  ramp->transform().SetPositionAndRotation({rampFoot.x, kRampLength * 0.3536f, rampFoot.z},
                                           platform::Quaternion::Euler(-45.0f, 0.0f, 0.0f));
  ramp->transform().SetLocalScale({5.0f, kRampThickness, kRampLength});
  if (auto* renderer = ramp->GetComponent<platform::MeshRenderer>())
    renderer->SetSharedMaterial(content.Paint(Color(0.62f, 0.60f, 0.56f)));
  AddCityYardCrate(content, {yard.arrivals[1].x, 0.0f, yard.arrivals[1].z}, "Clearance Crate");
  if (blockFlatSlot) AddCityYardCrate(content, {yard.arrivals[2].x, 0.0f, yard.arrivals[2].z}, "Clearance Crate 2");
  // Two floodlights on tall poles at the yard's back corners, lit at night.
  for (int side = -1; side <= 1; side += 2) {
    // Two metres inside the plot's edges, on its +z side.
    const Vector3 foot = yard.plotCenter + Vector3(side * (yard.plotSize.x * 0.5f - 2.0f), 0.0f, yard.plotSize.y * 0.5f - 2.0f);
    platform::GameObject* pole = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cylinder);
    pole->SetName("Floodlight Pole");
    pole->transform().SetPosition(foot + Vector3(0.0f, 5.0f, 0.0f));
    pole->transform().SetLocalScale({0.3f, 5.0f, 0.3f});
    if (auto* renderer = pole->GetComponent<platform::MeshRenderer>())
      renderer->SetSharedMaterial(content.Paint(Color(0.3f, 0.32f, 0.33f)));
    platform::GameObject* head = platform::GameObject::Create("Floodlight", &pole->transform());
    // Set in world space because the pole's scale would stretch a local offset: 10 m up is only 2
    // in the pole's local y. The head looks at the plot's centre on the ground.
    head->transform().SetPositionAndRotation(foot + Vector3(0.0f, 10.0f, 0.0f),
                                             platform::Quaternion::LookRotation(yard.plotCenter - (foot + Vector3(0.0f, 10.0f, 0.0f))));
    auto* light = head->AddComponent<platform::Light>();
    light->SetType(platform::LightType::Spot);
    light->SetColor(Color(0.95f, 0.97f, 1.0f));
    light->SetIntensity(6.0f);
    light->SetRange(45.0f);
    light->SetSpotAngle(80.0f);
    light->SetEnabled(night);
  }
}

void SetCityYardBlocked(bool blocked) { g_cityYardBlocked = blocked; }
bool CityYardBlocked() { return g_cityYardBlocked; }

}  // namespace demo_app
