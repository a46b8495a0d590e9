// vexa-demo: runs a registered scene in the host loop and reports what it did.
// With a display it shows the scene in a window (real frame time) until the
// window closes or --seconds have passed; headless it advances a fixed frame
// time and draws only when a screenshot is asked for.
//
//   vexa-demo [--headless] [--seconds N] [--screenshot PATH] [--scene NAME]
//             [--data-dir DIR] [--resources-dir DIR] [--list-scenes] [--help]

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/application.h"
#include "platform/app/debug.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/window.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/procedural_mesh.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/resources.h"

namespace {

struct Options {
  bool headless = false;
  bool listScenes = false;
  double seconds = -1.0;  // < 0: not given
  std::string screenshot;
  std::string scene = "Empty";
  std::string dataDir;
  std::string resourcesDir;
};

void PrintUsage() {
  std::puts(
      "usage: vexa-demo [options]\n"
      "  --headless           run without a window (the default when there is no display)\n"
      "  --seconds N          how long to run the scene, in seconds of frame time (default: 5 headless,\n"
      "                       until the window closes otherwise)\n"
      "  --screenshot PATH    save a PNG of the last frame (drawn offscreen when headless)\n"
      "  --scene NAME         the scene to run (default Empty; --list-scenes shows them)\n"
      "  --data-dir DIR       the persistent data folder (else VEXA_DATA_DIR, else the user's data folder)\n"
      "  --resources-dir DIR  where named assets are read from (else VEXA_RESOURCES_DIR, else the built-in folder)\n"
      "  --list-scenes        print the registered scenes and exit\n"
      "  --help               print this text");
}

// Returns false (after printing why) for a command line that cannot run.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vexa-demo: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--list-scenes") {
      o.listScenes = true;
    } else if (arg == "--seconds") {
      const char* v = value("--seconds");
      if (v == nullptr) return false;
      const std::string_view text = v;
      double seconds = 0.0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
      if (ec != std::errc() || end != text.data() + text.size() || !(seconds >= 0.0) || seconds > 86400.0) {
        std::fprintf(stderr, "vexa-demo: --seconds wants a number of seconds from 0 to 86400, not '%s'\n", v);
        return false;
      }
      o.seconds = seconds;
    } else if (arg == "--screenshot") {
      const char* v = value("--screenshot");
      if (v == nullptr) return false;
      o.screenshot = v;
      if (o.screenshot.empty()) {
        std::fprintf(stderr, "vexa-demo: --screenshot needs a file path\n");
        return false;
      }
    } else if (arg == "--scene") {
      const char* v = value("--scene");
      if (v == nullptr) return false;
      o.scene = v;
    } else if (arg == "--data-dir") {
      const char* v = value("--data-dir");
      if (v == nullptr) return false;
      o.dataDir = v;
    } else if (arg == "--resources-dir") {
      const char* v = value("--resources-dir");
      if (v == nullptr) return false;
      o.resourcesDir = v;
    } else if (arg == "--help" || arg == "-h") {
      PrintUsage();
      std::exit(0);
    } else {
      std::fprintf(stderr, "vexa-demo: unknown option '%s'\n", argv[i]);
      PrintUsage();
      return false;
    }
  }
  return true;
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Meshes and materials of the demo scenes; they outlive every scene load.
struct DemoContent {
  std::unique_ptr<platform::Mesh> box = platform::ProceduralMesh::Box();
  std::unique_ptr<platform::Mesh> ground = platform::ProceduralMesh::Plane({200.0f, 200.0f}, 20);
  std::vector<std::unique_ptr<platform::Material>> materials;

  platform::Material* Paint(platform::Color color) {
    materials.push_back(std::make_unique<platform::Material>());
    materials.back()->color = color;
    return materials.back().get();
  }
};

platform::GameObject* AddShape(const char* name, platform::Mesh* mesh, platform::Material* material,
                               platform::Vector3 position, platform::Vector3 euler, platform::Vector3 scale) {
  auto* go = platform::GameObject::Create(name);
  go->transform().SetPositionAndRotation(position, platform::Quaternion::Euler(euler));
  go->transform().SetLocalScale(scale);
  go->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  go->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
  return go;
}

// "Empty": a ground plane, a few boxes and a ramp under a sun, seen by the main camera.
void BuildEmptyScene(DemoContent& content) {
  const platform::Color sky(0.53f, 0.70f, 0.90f);
  platform::RenderSettings::SetAmbientLight(platform::Color(0.30f, 0.32f, 0.36f));
  platform::RenderSettings::SetFog(true);
  platform::RenderSettings::SetFogMode(platform::FogMode::ExponentialSquared);
  platform::RenderSettings::SetFogDensity(0.012f);
  platform::RenderSettings::SetFogColor(sky);

  auto* cameraObject = platform::GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->transform().SetPosition({0.0f, 3.0f, -11.0f});
  cameraObject->transform().LookAt(platform::Vector3(0.0f, 0.8f, 0.0f));
  auto* camera = cameraObject->AddComponent<platform::Camera>();
  camera->SetClearFlags(platform::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(sky);

  auto* sun = platform::GameObject::Create("Sun");
  sun->transform().SetRotation(platform::Quaternion::Euler(45.0f, 25.0f, 0.0f));
  auto* light = sun->AddComponent<platform::Light>();
  light->SetType(platform::LightType::Directional);
  light->SetColor(platform::Color(1.0f, 0.96f, 0.88f));

  platform::Mesh* box = content.box.get();
  AddShape("Ground", content.ground.get(), content.Paint({0.36f, 0.45f, 0.32f}), {}, {}, platform::Vector3::one());
  AddShape("Crate", box, content.Paint({0.80f, 0.22f, 0.16f}), {-2.5f, 0.5f, 0.0f}, {0.0f, 20.0f, 0.0f},
           platform::Vector3::one());
  AddShape("Crate (1)", box, content.Paint({0.95f, 0.75f, 0.20f}), {2.0f, 0.75f, 2.0f}, {0.0f, -35.0f, 0.0f},
           {1.5f, 1.5f, 1.5f});
  AddShape("Crate (2)", box, content.Paint({0.20f, 0.45f, 0.85f}), {0.0f, 0.4f, 5.0f}, {}, {3.0f, 0.8f, 1.0f});
  AddShape("Ramp", box, content.Paint({0.60f, 0.60f, 0.62f}), {-6.0f, 0.6f, 8.0f}, {-12.0f, 0.0f, 0.0f},
           {4.0f, 0.3f, 8.0f});
  platform::Debug::Log("Scene 'Empty': a ground plane, three crates and a ramp under a sun, seen by the main camera.");
}

void RegisterScenes(DemoContent& content) {
  platform::SceneManager::RegisterScene("Empty", "Scenes/Empty",
                                        [&content](platform::Scene&) { BuildEmptyScene(content); });
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) return 2;
  if (!options.headless && !HasDisplay()) options.headless = true;
  if (options.seconds < 0.0 && options.headless) options.seconds = 5.0;
  const bool draws = !options.headless || !options.screenshot.empty();
  std::filesystem::path screenshot;
  if (!options.screenshot.empty()) screenshot = std::filesystem::absolute(options.screenshot);

  std::filesystem::path dataFolder;
  if (!options.dataDir.empty())
    dataFolder = options.dataDir;
  else {
    platform::Application::SetPersistentDataPath({});
    dataFolder = platform::Application::persistentDataPath();
  }

  platform::RuntimeOptions runtimeOptions;
  runtimeOptions.headless = options.headless;
  runtimeOptions.dataFolder = dataFolder;
  runtimeOptions.freshDataFolder = false;
  platform::Runtime runtime(runtimeOptions);
  if (!options.resourcesDir.empty()) platform::ResourceStore::Current()->SetRoot(options.resourcesDir);

  DemoContent content;
  RegisterScenes(content);
  if (options.listScenes) {
    for (const auto& entry : runtime.sceneEntries())
      std::printf("%d %s (%s)\n", entry.buildIndex, entry.name.c_str(), entry.path.c_str());
    return 0;
  }
  if (!platform::SceneManager::HasScene(options.scene)) {
    std::fprintf(stderr, "vexa-demo: no scene named '%s' (--list-scenes shows them)\n", options.scene.c_str());
    return 2;
  }

  // The window first: it pumps the events the later services listen to.
  platform::GlRenderer* renderer = nullptr;
  if (draws) {
    platform::WindowOptions windowOptions;
    windowOptions.title = "VEXA - " + options.scene;
    windowOptions.headless = options.headless;
    auto& window = runtime.AddService<platform::Window>(windowOptions);
    if (window.Open()) {
      renderer = &runtime.AddService<platform::GlRenderer>(window);
      std::printf("vexa-demo: drawing with %s\n", window.contextDescription().c_str());
    } else if (!options.headless) {
      std::fprintf(stderr, "vexa-demo: no window could be opened; --headless runs without one\n");
      return 1;
    }
  }

  if (options.seconds < 0.0)
    std::printf("vexa-demo: scene '%s' in a window until it closes, data folder %s\n", options.scene.c_str(),
                dataFolder.string().c_str());
  else
    std::printf("vexa-demo: scene '%s', %.3f s, %s, data folder %s\n", options.scene.c_str(), options.seconds,
                options.headless ? "headless" : "in a window", dataFolder.string().c_str());
  platform::SceneManager::LoadScene(options.scene);
  const auto& t = runtime.time();
  const std::int64_t end = options.seconds < 0.0 ? INT64_MAX : platform::SecondsToTicks(options.seconds);
  // At least one frame, so the scene loads (and a screenshot has a frame) even for --seconds 0.
  do runtime.Frame();
  while (t.unscaledTimeTicks < end && !platform::Application::quitRequested());
  std::printf("vexa-demo: %llu frames, %llu fixed steps, %.3f s of game time\n",
              static_cast<unsigned long long>(t.frameCount), static_cast<unsigned long long>(t.fixedStepCount),
              platform::TicksToSeconds(t.timeTicks));

  if (!screenshot.empty()) {
    if (renderer == nullptr || !renderer->SaveLastFrame(screenshot)) {
      std::fprintf(stderr, "vexa-demo: no screenshot was saved\n");
      return 1;
    }
    std::printf("vexa-demo: screenshot saved to %s\n", screenshot.string().c_str());
  }
  // A scene or probe that asked to quit decides the exit code.
  return platform::Application::quitRequested() ? platform::Application::exitCode() : 0;
}
