/*
 * Builds the road tunnel into the city scene: walls, walkways, roof lamps with point lights, jet
 * fans, and the sounds heard in and around it. AddCityTunnel takes its positions from the city's
 * tunnel centre and bore, so the pieces follow if those change. The sound clips are computed from
 * formulas, wrapped in audio sources and handed to a LindmoorTunnelAudio component together with
 * the fans and the route through the bore. A logging component on the same object polls its
 * presence and echo count each frame and writes a line when they change.
 */
#include "apps/vexa-demo/city_tunnel.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "apps/vexa-demo/area_sounds.h"
#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/demo/world/LindmoorTunnelAudio.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace demo_app {

using platform::Color;
using platform::GameObject;
using platform::Vector3;

namespace {

constexpr float kTunnelWalkway = 1.3f;       // m, raised walkway along each wall
constexpr float kTunnelWalkwayHeight = 0.2f;  // m
constexpr float kTunnelLampSpacing = 20.0f;   // m along the bore
constexpr float kTunnelFanSpacing = 30.0f;    // m between the fan pairs

// Concrete wall panels: 2 m tiles with dark joints and a little grain.
platform::Texture2D* TunnelWallTexture() {
  // Texels per tile side: with the 2 m tiling set in AddCityTunnel a texel covers about 3 cm, so
  // the two-texel joint is about 6 cm wide.
  constexpr int kSize = 64;
  auto texture = std::make_unique<platform::Texture2D>(kSize, kSize, true);
  texture->SetName("Tunnel wall panels");
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool joint = x < 2 || y < 2;
      const float grain = 0.06f * AreaNoise(y * kSize + x);
      const float v = joint ? 0.28f : 0.72f + grain;
      texture->SetPixel(x, y, Color(v, v * 0.97f, v * 0.92f, 1.0f));
    }
  texture->Apply();
  // The runtime takes ownership here; the returned pointer is only borrowed, and the local
  // unique_ptr is empty afterwards.
  return static_cast<platform::Texture2D*>(platform::Runtime::Current().OwnRunTimeObject(std::move(texture)));
}

struct TunnelSounds {
  platform::AudioClip* ventilation = nullptr;
  platform::AudioClip* roomTone = nullptr;
  platform::AudioClip* fan = nullptr;
  platform::AudioClip* passEcho = nullptr;
  platform::AudioClip* outdoor = nullptr;
};

// Each clip is a function of the time t in seconds and the sample number i. The steady tones and
// slow swells of the looped clips fit whole cycles into the clip, for instance 50 Hz over 2 s
// makes 100, so they meet themselves at the loop point; a new frequency or length has to keep
// that.
TunnelSounds MakeTunnelSounds() {
  TunnelSounds s;
  // A low mains-like hum with its second partial over a bed of rushing air.
  s.ventilation = AreaSound("Tunnel_Ventilation", 2.0f, [](float t, int i) {
    // i / 4 is an integer division, so each noise value is held for four samples, which dulls the
    // hiss. The other clips do the same with their own divisors.
    return 0.3f * std::sin(2.0f * kAreaPi * 50.0f * t) + 0.15f * std::sin(2.0f * kAreaPi * 100.0f * t) +
           0.12f * AreaNoise(i / 4);
  });
  // Soft, dull noise: the enclosed space's room tone.
  s.roomTone = AreaSound("Tunnel_RoomTone", 2.0f, [](float t, int i) {
    const float slow = 0.7f + 0.3f * std::sin(2.0f * kAreaPi * 0.5f * t);
    return slow * 0.25f * (AreaNoise(i / 16) + AreaNoise(i / 16 + 1)) * 0.5f;
  });
  // A jet fan: a blade-pass whirr at 30 Hz modulating a rush, and its motor tone.
  s.fan = AreaSound("Tunnel_JetFan", 1.0f, [](float t, int i) {
    const float blades = 0.6f + 0.4f * std::sin(2.0f * kAreaPi * 30.0f * t);
    return blades * 0.3f * AreaNoise(i / 2) + 0.12f * std::sin(2.0f * kAreaPi * 180.0f * t);
  });
  // A car passing close by and the bore's echo of it, three times fainter each.
  s.passEcho = AreaSound("Tunnel_PassEcho", 2.5f, [](float t, int i) {
    // One pass lasts 0.8 s and is zero outside that window, so a delayed copy stays silent until
    // its turn. The squared half sine starts and ends at zero, without a click. The phase (90 - 40
    // * local) * local makes the pitch fall by 80 Hz per second, from 90 Hz to 26 Hz at the end.
    const auto swoosh = [&](float local) {
      if (local < 0.0f || local > 0.8f) return 0.0f;
      const float envelope = std::sin(kAreaPi * local / 0.8f);
      return envelope * envelope * (0.5f * AreaNoise(i / 3) + 0.2f * std::sin(2.0f * kAreaPi * (90.0f - 40.0f * local) * local));
    };
    // Each copy is a little under half as loud as the one before. The last ends at 1.05 + 0.8 =
    // 1.85 s, inside the 2.5 s clip.
    return swoosh(t) + 0.45f * swoosh(t - 0.35f) + 0.2f * swoosh(t - 0.7f) + 0.09f * swoosh(t - 1.05f);
  });
  // Outdoors: a breeze and a bird's chirp twice per loop.
  s.outdoor = AreaSound("Tunnel_Outdoor", 4.0f, [](float t, int i) {
    const float breeze = (0.6f + 0.4f * std::sin(2.0f * kAreaPi * 0.25f * t)) * 0.12f * AreaNoise(i / 24);
    // local is the time since the chirp's start: chirps begin at 0.5 s and 2.5 s and last 0.12 s,
    // the pitch rising from 3200 Hz to 4640 Hz.
    const float local = std::fmod(t, 2.0f) - 0.5f;
    const float chirp = local > 0.0f && local < 0.12f
                            ? 0.25f * std::sin(kAreaPi * local / 0.12f) * std::sin(2.0f * kAreaPi * (3200.0f + 6000.0f * local) * local)
                            : 0.0f;
    return breeze + chirp;
  });
  return s;
}

platform::AudioSource* TunnelSource(GameObject& on, const char* name, platform::AudioClip* clip, bool loop,
                                    float volume, float spatialBlend) {
  platform::AudioSource* source = AreaSource(on, name, clip, loop, volume, 80.0f, spatialBlend);
  source->rolloffMode = platform::AudioRolloffMode::Linear;
  return source;
}

// Tells the run's log when the listener is fully inside (with the ambience
// voices' gains in the mix), when the entry echo plays, and when it is out
// again with those voices silent.
class CityTunnelLog : public platform::Behaviour {
  PLATFORM_TYPE(CityTunnelLog, platform::Behaviour, "Demo.CityTunnelLog", 20)

 public:
  CityTunnelLog() = default;
  CityTunnelLog(const CityTunnelLog&) = default;
  platform::Ref<QuorvaneGames::LindmoorTunnelAudio> tunnel;

 protected:
  // Reports before it updates inside_, so a change seen in one frame is logged in the next. The
  // two thresholds leave a dead band: presence going 0, 0.6, 1, 0.4, 1, 0 gives one "inside" and
  // one "outside" line, since 0.4 changes nothing.
  void Update() override {
    const QuorvaneGames::LindmoorTunnelAudio* t = tunnel.get();
    if (t == nullptr) return;
    const platform::AudioEngine* engine = platform::AudioEngine::CurrentOrNull();
    const auto gain = [&](const platform::Ref<platform::AudioSource>& s) {
      return engine != nullptr && s.get() != nullptr ? engine->MixGain(*s) : 0.0f;
    };
    char text[200];
    // The mix's gains are those of the last frame's hand-over, so each
    // change is told one frame after the presence made it.
    if (toldInside_ != inside_) {
      toldInside_ = inside_;
      if (inside_)
        std::snprintf(text, sizeof text,
                      "Tunnel: inside at %.1f s, presence %.2f, ventilation %.2f and room tone %.2f in the mix.",
                      static_cast<double>(platform::Time::time()), static_cast<double>(t->Presence()),
                      static_cast<double>(gain(t->ventilation)), static_cast<double>(gain(t->roomTone)));
      else
        std::snprintf(text, sizeof text,
                      "Tunnel: outside again at %.1f s, ventilation %.2f and room tone %.2f in the mix.",
                      static_cast<double>(platform::Time::time()), static_cast<double>(gain(t->ventilation)),
                      static_cast<double>(gain(t->roomTone)));
      platform::Debug::Log(text, this);
    }
    if (!inside_ && t->Presence() >= 1.0f) inside_ = true;
    if (inside_ && t->Presence() <= 0.0f) inside_ = false;
    if (t->EchoCount() != echoes_) {
      echoes_ = t->EchoCount();
      const Vector3 at = t->entryEcho.get() != nullptr ? t->entryEcho->transform().position() : Vector3::zero();
      std::snprintf(text, sizeof text, "Tunnel: entry echo %d played at (%.1f, %.1f, %.1f).", echoes_,
                    static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z));
      platform::Debug::Log(text, this);
    }
  }

 private:
  bool inside_ = false;
  // The state last written to the log. Both flags start false, so a run that begins outside logs
  // nothing until the first entry.
  bool toldInside_ = false;
  int echoes_ = 0;
};

}  // namespace

void AddCityTunnel(DemoContent& content, const CityAreaLooks& looks) {
  const QuorvaneGames::LindmoorCity& city = QuorvaneGames::LindmoorCity::Default();
  const Vector3 hc = city.tunnelCenter;
  const Vector3 bore = city.tunnelBore;
  const float halfLength = bore.z * 0.5f;
  const float southMouth = hc.z - halfLength, northMouth = hc.z + halfLength;
  GameObject* root = GameObject::Create("Area 04 Tunnel");

  platform::Material* wall = content.Paint(Color(1.0f, 1.0f, 1.0f));
  wall->SetMainTexture(TunnelWallTexture());
  // Repeats the texture once per 2 m, so a bore 100 m long and 6 m high gets 50 by 3 panels.
  wall->SetVector("_MainTex_ST", {bore.z / 2.0f, bore.y / 2.0f, 0.0f, 0.0f});
  platform::Material* fanPaint = content.Paint(Color(0.35f, 0.37f, 0.4f));
  for (int side = -1; side <= 1; side += 2) {
    // The 0.2 m wall lies inside the bore with its outer face on the bore's edge. For a 12 m wide
    // bore the wall's centre is 5.9 m from the middle and the walkway's 6 - 0.2 - 0.65 = 5.15 m,
    // so the walkway spans 4.5 to 5.8 m and touches the wall.
    const float x = hc.x + static_cast<float>(side) * (bore.x * 0.5f - 0.1f);
    AddShape("Tunnel wall", content.box.get(), wall, {x, bore.y * 0.5f, hc.z}, {}, {0.2f, bore.y, bore.z})
        ->transform().SetParent(&root->transform(), true);
    const float wx = hc.x + static_cast<float>(side) * (bore.x * 0.5f - 0.2f - kTunnelWalkway * 0.5f);
    GameObject* walkway = AddShape("Tunnel walkway", content.box.get(), looks.paving,
                                   {wx, kTunnelWalkwayHeight * 0.5f, hc.z}, {}, {kTunnelWalkway, kTunnelWalkwayHeight, bore.z});
    walkway->AddComponent<platform::BoxCollider>();
    walkway->transform().SetParent(&root->transform(), true);
  }
  // The roadway lit from the roof, in both scenes.
  for (float z = southMouth + kTunnelLampSpacing * 0.5f; z < northMouth; z += kTunnelLampSpacing) {
    // Lamps start half a spacing in from the south mouth: at 10, 30, 50, 70 and 90 m in a 100 m
    // bore.
    AddShape("Tunnel lamp", content.box.get(), looks.lampHead, {hc.x, bore.y - 0.1f, z}, {}, {1.6f, 0.15f, 0.4f})
        ->transform().SetParent(&root->transform(), true);
    GameObject* go = GameObject::Create("Tunnel light", &root->transform());
    go->transform().SetPosition({hc.x, bore.y - 0.4f, z});
    auto* light = go->AddComponent<platform::Light>();
    light->SetType(platform::LightType::Point);
    light->SetColor(Color(1.0f, 0.9f, 0.7f));
    light->SetRange(14.0f);
    light->SetIntensity(2.5f);
  }
  // Jet fans in pairs under the roof, lying along the bore.
  auto* tunnel = GameObject::Create("LindmoorTunnelAudio");
  // Inactive while it is wired, so the audio component starts only once its route, fans and voices
  // are all set.
  tunnel->SetActive(false);
  auto* audio = tunnel->AddComponent<QuorvaneGames::LindmoorTunnelAudio>();
  // Keeps the fans off the mouths: the first pair is 20 m in and none comes within 10 m of the
  // north end, so a 100 m bore gets pairs at 20, 50 and 80 m.
  for (float z = southMouth + 20.0f; z < northMouth - 10.0f; z += kTunnelFanSpacing)
    for (int side = -1; side <= 1; side += 2) {
      GameObject* fan = AddShape("Jet fan", content.cylinder.get(), fanPaint,
                                 {hc.x + static_cast<float>(side) * 2.6f, bore.y - 0.9f, z}, {90.0f, 0.0f, 0.0f},
                                 {1.1f, 3.2f, 1.1f});
      fan->transform().SetParent(&root->transform(), true);
      audio->fans.emplace_back(&fan->transform());
    }

  const TunnelSounds sounds = MakeTunnelSounds();
  // One half-width is stored per route point below, so the route has to be filled first.
  audio->route = {{hc.x, 0.0f, southMouth}, {hc.x, 0.0f, hc.z}, {hc.x, 0.0f, northMouth}};
  // The bore's half-width and the walkways: heard as inside up to its walls.
  audio->halfWidths.assign(audio->route.size(), bore.x * 0.5f);
  audio->ventilation = platform::Ref<platform::AudioSource>(
      TunnelSource(*tunnel, "Tunnel ventilation", sounds.ventilation, true, 0.0f, 0.0f));
  audio->roomTone =
      platform::Ref<platform::AudioSource>(TunnelSource(*tunnel, "Tunnel room tone", sounds.roomTone, true, 0.0f, 0.0f));
  audio->nearbyFan =
      platform::Ref<platform::AudioSource>(TunnelSource(*tunnel, "Tunnel jet fan", sounds.fan, true, 0.0f, 1.0f));
  audio->entryEcho =
      platform::Ref<platform::AudioSource>(TunnelSource(*tunnel, "Tunnel pass echo", sounds.passEcho, false, 0.0f, 1.0f));
  platform::AudioSource* outdoor = TunnelSource(*root, "Outdoor ambience", sounds.outdoor, true, 0.35f, 0.0f);
  outdoor->playOnAwake = true;
  audio->outdoorAmbience.emplace_back(outdoor);
  tunnel->AddComponent<CityTunnelLog>()->tunnel = platform::Ref<QuorvaneGames::LindmoorTunnelAudio>(audio);
  tunnel->SetActive(true);
}

}  // namespace demo_app
