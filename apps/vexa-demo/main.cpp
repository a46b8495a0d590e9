// vexa-demo: runs a registered scene (the demo hub, Menu, unless --scene names
// another) in the host loop and reports what it did.
// With a display it shows the scene in a window (real frame time) until the
// window closes or --seconds have passed; headless it advances a fixed frame
// time and draws only when a screenshot is asked for.
//
//   vexa-demo [--headless] [--seconds N] [--screenshot PATH] [--scene NAME]
//             [--size WxH] [--mobile] [--hold KEY]... [--start road|wall|trailer|slide|scrape|station] [--area NUMBER] [--block-yard] [--touch KIND] [--disable TYPE]... [--input-debugger] [--telemetry]
//             [--click NAME@SECONDS]... [--scroll NAME@SECONDS]... [--type TEXT@SECONDS]... [--tap KEY@SECONDS]... [--camera chase|hood|wheel|roadside|cinematic]
//             [--audio device|null|wav:PATH] [--data-dir DIR] [--resources-dir DIR] [--workers N]
//             [--probe CLASS[.ENTRY[(ARG)]]] [--list-scenes] [--version] [--help]
//
// In a window the keyboard, the mouse and game controllers reach the scene
// through the input actions.

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/vexa-demo/audio_log.h"
#include "apps/vexa-demo/camera_start.h"
#include "apps/vexa-demo/component_disabler.h"
#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/demo_hub_scenes.h"
#include "apps/vexa-demo/drive_scene.h"
#include "apps/vexa-demo/feature_lab_scene.h"
#include "apps/vexa-demo/input_debugger.h"
#include "apps/vexa-demo/night_scene.h"
#include "apps/vexa-demo/option_names.h"
#include "apps/vexa-demo/chassis_scene.h"
#include "apps/vexa-demo/city_map.h"
#include "apps/vexa-demo/city_scene.h"
#include "apps/vexa-demo/city_traffic_scene.h"
#include "apps/vexa-demo/pileup_scene.h"
#include "apps/vexa-demo/probe_runner.h"
#include "apps/vexa-demo/probe_track_scene.h"
#include "apps/vexa-demo/scripted_press.h"
#include "apps/vexa-demo/bench_scenes.h"
#include "apps/vexa-demo/stability_bench_scene.h"
#include "apps/vexa-demo/telemetry.h"
#include "apps/vexa-demo/replay_log.h"
#include "apps/vexa-demo/replay_shot_log.h"
#include "apps/vexa-demo/scripted_click.h"
#include "apps/vexa-demo/scripted_repair.h"
#include "apps/vexa-demo/showroom_scene.h"
#include "apps/vexa-demo/touch_controls.h"
#include "vexa/demo/VEXA_DemoLayers.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/input/sdl/sdl_input.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/gl/gl_renderer.h"
#include "vexa/platform/render/gl/window.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/render_settings.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/render/visibility.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/platform/ui/imgui/panel.h"
#include "vexa/version.h"

namespace {

struct Options {
  bool headless = false;
  bool listScenes = false;
  double seconds = -1.0;  // < 0: not given
  std::string screenshot;
  std::string scene = demo_app::kMenuScene;  // the demo opens on its hub
  std::vector<std::string> holdKeys;  // keyboard keys held for the whole run
  std::vector<std::string> disableTypes;  // component types kept disabled
  platform::AudioOutputOptions audio{platform::AudioOutputKind::Device, {}, {}};
  std::string dataDir;  // empty: not given (an empty value is refused)
  std::string resourcesDir;
  int workers = 0;  // job system threads; 0: the processor count
  demo_app::DriveStart start = demo_app::DriveStart::Road;  // where the Drive scene's car starts
  bool touch = false;                                          // the touch controls shown and driving
  QuorvaneGames::VEXA_Settings::MobileController touchKind{};
  bool inputDebugger = false;  // log what each button press did
  bool telemetry = false;      // the telemetry overlay over the driving car
  std::vector<demo_app::ScriptedClick> clicks;  // pointer clicks on named canvas objects
  std::vector<float> replayPresses;  // seconds at which the replay input is raised
  std::vector<std::string> panelPresses;  // panel buttons pressed, in order, from the first frame on
  std::vector<demo_app::ScriptedShot> replayShots;  // shots selected while a replay plays
  std::vector<demo_app::ScriptedSeek> replaySeeks;  // seeks of a playing replay
  bool camera = false;         // --camera given
  QuorvaneGames::VEXA_Camera::CameraMode cameraMode{};
  double repairSeconds = -1.0;  // when to repair every vehicle (below 0: never)
  std::optional<demo_app::ProbeRequest> probe;  // --probe: run that harness and exit by its report
  bool sceneGiven = false;                      // --scene given (a probe run defaults to ProbeTrack)
  int width = platform::Screen::kDefaultWidth;    // pixels of the window or the offscreen frame
  int height = platform::Screen::kDefaultHeight;
  bool mobile = false;  // the mobile controller on and the platform a phone
};

constexpr int kMaxWorkers = 256;
constexpr double kProbeDefaultSeconds = 900.0;  // s of real time a probe run may take

void PrintUsage() {
  std::printf(
      "usage: vexa-demo [options]\n"
      "  --headless           run without a window (the default when there is no display)\n"
      "  --seconds N          how long to run the scene, in seconds of frame time (default: 5 headless,\n"
      "                       until the window closes otherwise)\n"
      "  --screenshot PATH    save a PNG of the last frame (drawn offscreen when headless)\n"
      "  --scene NAME         the scene to run (default Menu, the demo hub with a button per scene;\n"
      "                       Drive is the driving area; --list-scenes shows them)\n"
      "  --hold KEY           hold a keyboard key (w, space, up, ...) for the whole run; may be repeated\n"
      "  --start PLACE        where the Drive scene's car starts: road (default), wall (aimed at the wall)\n"
      "                       or trailer (just ahead of the parked trailer; hold s to back onto it)\n"
      "                       slide (thrown sideways on hot tires), scrape (running along the wall) or\n"
      "                       station (20 m before the customization bay, aimed into it)\n"
      "  --area NUMBER        where the City and CityNight scenes start the car: on the first level\n"
      "                       arrival slot of that area (1 to 8; default 1, the service stations),\n"
      "                       facing its heading\n"
      "  --block-yard         a second loose crate stands on the City scenes' clearance yard (area 07),\n"
      "                       on its flat slot, so a travel there is refused\n"
      "  --disable TYPE       keep every component of that type (VEXA_Light or QuorvaneGames.VEXA_Light)\n"
      "                       disabled from the scene's start on; may be repeated; a type the scene does\n"
      "                       not hold when it starts is refused\n"
      "  --size WxH           the window, or the offscreen frame, in pixels (default 1280x720)\n"
      "  --mobile             run as on a phone: the mobile controller on (touch buttons unless --touch\n"
      "                       says otherwise) and the platform reported as a phone\n"
      "  --touch KIND         show the touch controls over the Drive scene and drive with them: buttons,\n"
      "                       tilt, wheel or joystick (the mouse acts as a finger in a window)\n"
      "  --input-debugger     log what each button press did to the car (the settings' useInputDebugger)\n"
      "  --telemetry          show the telemetry overlay and graph of the player's car (the settings' useTelemetry)\n"
      "  --click NAME@SECONDS click at the centre of the active canvas object NAME (Options, Camera, ...)\n"
      "                       or path of names (Row_abs/Head/Ctrl/Toggle) after SECONDS; whatever lies on\n"
      "                       top there takes it; may be repeated\n"
      "  --scroll NAME@SECONDS turn the mouse wheel one notch toward the user at the centre of the active\n"
      "                       canvas object NAME (Settings List, ...) after SECONDS; may be repeated\n"
      "  --type TEXT@SECONDS  type TEXT on the keyboard after SECONDS (into the focused text field)\n"
      "  --tap KEY@SECONDS    press and release a keyboard key (tab, f2, ...) after SECONDS; may be repeated\n"
      "  --replay-key SECONDS press the replay key (F10) after SECONDS; may be repeated\n"
      "  --replay-shot SHOT@SECONDS select a replay shot (TV, Chase, ...) after SECONDS; may be repeated\n"
      "  --replay-seek TIME@SECONDS move a playing replay to TIME s of its timeline after SECONDS; may be repeated\n"
      "  --press LABEL        press the panel button LABEL (\"Run All Tests\", ...) once it is drawn enabled;\n"
      "                       may be repeated (one press after the other); prints the panel's texts at the end\n"
      "  --camera MODE        start the player camera in a view: chase, hood, wheel, roadside or cinematic\n"
      "  --repair SECONDS     repair every vehicle (VEXA.Repair) after SECONDS\n"
      "  --audio OUTPUT       device (the sound card, else a silent stand-in; the default), null (mix, play\n"
      "                       nothing) or wav:PATH (write the mix to a WAV file)\n"
      "  --data-dir DIR       the persistent data folder (else VEXA_DATA_DIR, else the user's data folder)\n"
      "  --resources-dir DIR  where named assets are read from (else VEXA_RESOURCES_DIR, else the installed\n"
      "                       share/vexa/resources beside the program)\n"
      "  --workers N          threads the job system runs on, 1 to 256 (default: one per processor), so a run\n"
      "                       can be repeated on another count\n"
      "  --probe CLASS[.ENTRY[(ARG)]]  run a test harness headless on the ProbeTrack scene (or --scene) until\n"
      "                       it ends or --seconds (default 900) of real time have passed; prints \"probe report:\n"
      "                       PATH\" and exits 0 when the report says allPass true, 1 when false, 2 without a\n"
      "                       report (refused, threw or out of time); ENTRY defaults to RunAll;\n"
      "                       VEXA_ReplayProbe.PrepareCameraShowcase without --headless plays its replay on\n"
      "                       in a window until --seconds\n"
      "  --list-scenes        print the registered scenes and exit\n"
      "  --version            print the version of VEXA and exit\n"
      "  --help               print this text\n"
      "\n"
      "Keys for --hold (any case, short forms in brackets):\n  %s\n",
      demo_app::HeldKeyNamesText().c_str());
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
      o.sceneGiven = true;
    } else if (arg == "--probe") {
      const char* v = value("--probe");
      if (v == nullptr) return false;
      demo_app::ProbeRequest request;
      std::string error;
      if (!demo_app::ParseProbeRequest(v, request, error)) {
        std::fprintf(stderr, "vexa-demo: --probe wants CLASS[.ENTRY[(ARG)]], not '%s': %s\n", v, error.c_str());
        return false;
      }
      o.probe = std::move(request);
    } else if (arg == "--replay-key") {
      const char* v = value("--replay-key");
      if (v == nullptr) return false;
      char* end = nullptr;
      const float at = std::strtof(v, &end);
      if (end == v || *end != '\0' || !std::isfinite(at) || at < 0.0f) {
        std::fprintf(stderr, "--replay-key needs seconds >= 0, got '%s'\n", v);
        return false;
      }
      o.replayPresses.push_back(at);
    } else if (arg == "--replay-shot") {
      const char* v = value("--replay-shot");
      if (v == nullptr) return false;
      demo_app::ScriptedShot shot;
      if (!demo_app::ParseScriptedShot(v, shot)) {
        std::fprintf(stderr, "--replay-shot needs SHOT@SECONDS with a shot name and seconds >= 0, got '%s'\n", v);
        return false;
      }
      o.replayShots.push_back(shot);
    } else if (arg == "--replay-seek") {
      const char* v = value("--replay-seek");
      if (v == nullptr) return false;
      demo_app::ScriptedSeek seek;
      if (!demo_app::ParseScriptedSeek(v, seek)) {
        std::fprintf(stderr, "--replay-seek needs TIME@SECONDS with both >= 0, got '%s'\n", v);
        return false;
      }
      o.replaySeeks.push_back(seek);
    } else if (arg == "--hold") {
      const char* v = value("--hold");
      if (v == nullptr) return false;
      std::string key = demo_app::HeldKeyName(v);
      if (key.empty()) {
        std::fprintf(stderr, "vexa-demo: --hold: the keyboard has no key '%s' (--help lists the key names)\n", v);
        return false;
      }
      o.holdKeys.push_back(std::move(key));
    } else if (arg == "--disable") {
      const char* v = value("--disable");
      if (v == nullptr) return false;
      if (*v == '\0') {
        std::fprintf(stderr, "vexa-demo: --disable needs a component type name\n");
        return false;
      }
      o.disableTypes.emplace_back(v);
    } else if (arg == "--start") {
      const char* v = value("--start");
      if (v == nullptr) return false;
      const std::string_view place = v;
      if (place == "road") {
        o.start = demo_app::DriveStart::Road;
      } else if (place == "wall") {
        o.start = demo_app::DriveStart::Wall;
      } else if (place == "trailer") {
        o.start = demo_app::DriveStart::Trailer;
      } else if (place == "slide") {
        o.start = demo_app::DriveStart::Slide;
      } else if (place == "scrape") {
        o.start = demo_app::DriveStart::Scrape;
      } else if (place == "station") {
        o.start = demo_app::DriveStart::Station;
      } else {
        std::fprintf(stderr, "vexa-demo: --start wants road, wall, trailer, slide, scrape or station, not '%s'\n",
                     v);
        return false;
      }
    } else if (arg == "--block-yard") {
      demo_app::SetCityYardBlocked(true);
    } else if (arg == "--area") {
      const char* v = value("--area");
      if (v == nullptr) return false;
      char* end = nullptr;
      const long number = std::strtol(v, &end, 10);
      if (end == v || *end != '\0' || number < 1 || number > 99 || !demo_app::SetCityStartArea(static_cast<int>(number))) {
        std::fprintf(stderr, "vexa-demo: --area wants the number of one of the city's areas (1 to 8), not '%s'\n", v);
        return false;
      }
    } else if (arg == "--touch") {
      const char* v = value("--touch");
      if (v == nullptr) return false;
      o.touch = demo_app::ParseTouchKind(v, o.touchKind);
      if (!o.touch) {
        std::fprintf(stderr, "vexa-demo: --touch wants buttons, tilt, wheel or joystick, not '%s'\n", v);
        return false;
      }
    } else if (arg == "--camera") {
      const char* v = value("--camera");
      if (v == nullptr) return false;
      o.camera = demo_app::ParseCameraMode(v, o.cameraMode);
      if (!o.camera) {
        std::fprintf(stderr, "vexa-demo: --camera wants chase, hood, wheel, roadside or cinematic, not '%s'\n", v);
        return false;
      }
    } else if (arg == "--input-debugger") {
      o.inputDebugger = true;
    } else if (arg == "--telemetry") {
      o.telemetry = true;
    } else if (arg == "--tap") {
      const char* v = value("--tap");
      if (v == nullptr) return false;
      demo_app::ScriptedClick tap;
      if (!demo_app::ParseClick(v, tap, demo_app::ScriptedClick::Kind::Tap) ||
          (tap.name = demo_app::HeldKeyName(tap.name)).empty()) {
        std::fprintf(stderr, "vexa-demo: --tap wants KEY@SECONDS (a key --help lists, seconds 0 or more), not '%s'\n",
                     v);
        return false;
      }
      o.clicks.push_back(std::move(tap));
    } else if (arg == "--click" || arg == "--scroll" || arg == "--type") {
      const std::string flag(arg);
      const char* v = value(flag.c_str());
      if (v == nullptr) return false;
      using Kind = demo_app::ScriptedClick::Kind;
      const Kind kind = arg == "--click" ? Kind::Click : arg == "--scroll" ? Kind::Scroll : Kind::Type;
      demo_app::ScriptedClick click;
      if (!demo_app::ParseClick(v, click, kind)) {
        std::fprintf(stderr, "vexa-demo: %s wants %s@SECONDS (seconds 0 or more), not '%s'\n", flag.c_str(),
                     kind == Kind::Type ? "TEXT" : "NAME", v);
        return false;
      }
      o.clicks.push_back(std::move(click));
    } else if (arg == "--repair") {
      const char* v = value("--repair");
      if (v == nullptr) return false;
      if (!demo_app::ParseRepairSeconds(v, o.repairSeconds)) {
        std::fprintf(stderr, "vexa-demo: --repair wants SECONDS (0 or more), not '%s'\n", v);
        return false;
      }
    } else if (arg == "--audio") {
      const char* v = value("--audio");
      if (v == nullptr) return false;
      const std::string_view text = v;
      if (text == "device") {
        o.audio.kind = platform::AudioOutputKind::Device;
      } else if (text == "null") {
        o.audio.kind = platform::AudioOutputKind::Null;
      } else if (text.starts_with("wav:") && text.size() > 4) {
        o.audio.kind = platform::AudioOutputKind::Wav;
        o.audio.wavPath = std::filesystem::absolute(std::filesystem::path(text.substr(4)));
      } else {
        std::fprintf(stderr, "vexa-demo: --audio wants device, null or wav:PATH, not '%s'\n", v);
        return false;
      }
    } else if (arg == "--data-dir" || arg == "--resources-dir") {
      const char* v = value(argv[i]);
      if (v == nullptr) return false;
      if (*v == '\0') {
        std::fprintf(stderr, "vexa-demo: %s needs a folder path\n", argv[i - 1]);
        return false;
      }
      (arg == "--data-dir" ? o.dataDir : o.resourcesDir) = v;
    } else if (arg == "--size") {
      const char* v = value("--size");
      if (v == nullptr) return false;
      const std::string_view text = v;
      const std::size_t cross = text.find('x');
      int w = 0, h = 0;
      bool ok = cross != std::string_view::npos;
      if (ok) {
        const auto [wEnd, wEc] = std::from_chars(text.data(), text.data() + cross, w);
        const auto [hEnd, hEc] = std::from_chars(text.data() + cross + 1, text.data() + text.size(), h);
        ok = wEc == std::errc() && wEnd == text.data() + cross && hEc == std::errc() &&
             hEnd == text.data() + text.size() && w >= 1 && h >= 1 && w <= platform::Texture2D::kMaxSide &&
             h <= platform::Texture2D::kMaxSide;
      }
      if (!ok) {
        std::fprintf(stderr, "vexa-demo: --size wants WIDTHxHEIGHT in pixels (each 1 to %d), not '%s'\n",
                     platform::Texture2D::kMaxSide, v);
        return false;
      }
      o.width = w;
      o.height = h;
    } else if (arg == "--mobile") {
      o.mobile = true;
    } else if (arg == "--workers") {
      const char* v = value("--workers");
      if (v == nullptr) return false;
      const std::string_view text = v;
      int workers = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), workers);
      if (ec != std::errc() || end != text.data() + text.size() || workers < 1 || workers > kMaxWorkers) {
        std::fprintf(stderr, "vexa-demo: --workers wants a whole number from 1 to %d, not '%s'\n", kMaxWorkers, v);
        return false;
      }
      o.workers = workers;
    } else if (arg == "--press") {
      const char* v = value("--press");
      if (v == nullptr) return false;
      if (*v == '\0') {
        std::fprintf(stderr, "vexa-demo: --press needs a button label\n");
        return false;
      }
      o.panelPresses.emplace_back(v);
    } else if (arg == "--help" || arg == "-h") {
      PrintUsage();
      std::exit(0);
    } else if (arg == "--version") {
      std::printf("vexa-demo %s\n", VEXA::Version());
      std::exit(0);
    } else {
      std::fprintf(stderr, "vexa-demo: unknown option '%s'\n", argv[i]);
      PrintUsage();
      return false;
    }
  }
  return true;
}

// The nearest part of `path` that exists (the rest is created when the run
// writes there).
std::filesystem::path NearestExisting(std::filesystem::path path) {
  std::error_code ec;
  while (!std::filesystem::exists(path, ec) && path.has_relative_path()) path = path.parent_path();
  return path;
}

bool IsWritableFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Returns false (after printing why) when the paths on the command line
// cannot serve the run: checked before anything runs, so a run never ends in
// an error it could have named at its start.
bool CheckPaths(const Options& o) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!o.resourcesDir.empty() && !fs::is_directory(o.resourcesDir, ec)) {
    std::fprintf(stderr, "vexa-demo: --resources-dir: '%s' is not a folder\n", o.resourcesDir.c_str());
    return false;
  }
  if (!o.dataDir.empty()) {
    const fs::path data = fs::absolute(o.dataDir, ec);
    if (fs::exists(data, ec) && !fs::is_directory(data, ec)) {
      std::fprintf(stderr, "vexa-demo: --data-dir: '%s' is a file, not a folder\n", o.dataDir.c_str());
      return false;
    }
    if (const fs::path folder = NearestExisting(data); !IsWritableFolder(folder)) {
      std::fprintf(stderr, "vexa-demo: --data-dir: '%s' cannot be written (%s is no folder this run may write to)\n",
                   o.dataDir.c_str(), folder.string().c_str());
      return false;
    }
  }
  if (o.screenshot.empty()) return true;
  const fs::path shot = fs::absolute(o.screenshot, ec);
  if (ec || !shot.has_filename() || fs::is_directory(shot, ec)) {
    std::fprintf(stderr, "vexa-demo: --screenshot: '%s' names a folder; give the path of a PNG file\n",
                 o.screenshot.c_str());
    return false;
  }
  // The nearest folder that exists must be a folder this process may write;
  // a file there must be writable too.
  const fs::path folder = NearestExisting(shot.parent_path());
  const bool fileWritable = !fs::exists(shot, ec) || (fs::is_regular_file(shot, ec) && ::access(shot.c_str(), W_OK) == 0);
  if (!IsWritableFolder(folder) || !fileWritable) {
    std::fprintf(stderr, "vexa-demo: --screenshot: '%s' cannot be written (%s is no folder this run may write to)\n",
                 o.screenshot.c_str(), folder.string().c_str());
    return false;
  }
  return true;
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// "Empty": a ground plane, a few boxes and a ramp under a sun, seen by the main camera.
void BuildEmptyScene(demo_app::DemoContent& content) {
  const platform::Color sky(0.53f, 0.70f, 0.90f);
  demo_app::AddSkyAndSun(sky);

  auto* cameraObject = platform::GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->transform().SetPosition({0.0f, 3.0f, -11.0f});
  cameraObject->transform().LookAt(platform::Vector3(0.0f, 0.8f, 0.0f));
  auto* camera = cameraObject->AddComponent<platform::Camera>();
  camera->SetClearFlags(platform::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(sky);

  using demo_app::AddShape;
  platform::Mesh* box = content.box.get();
  AddShape("Ground", content.ground.get(), content.Ground(), {}, {}, platform::Vector3::one());
  AddShape("Crate", box, content.Paint({0.80f, 0.22f, 0.16f}), {-2.5f, 0.5f, 0.0f}, {0.0f, 20.0f, 0.0f},
           platform::Vector3::one());
  AddShape("Crate (1)", box, content.Paint({0.95f, 0.75f, 0.20f}), {2.0f, 0.75f, 2.0f}, {0.0f, -35.0f, 0.0f},
           {1.5f, 1.5f, 1.5f});
  AddShape("Crate (2)", box, content.Paint({0.20f, 0.45f, 0.85f}), {0.0f, 0.4f, 5.0f}, {}, {3.0f, 0.8f, 1.0f});
  AddShape("Ramp", box, content.Paint({0.60f, 0.60f, 0.62f}), {-6.0f, 0.6f, 8.0f}, {-12.0f, 0.0f, 0.0f},
           {4.0f, 0.3f, 8.0f});
  platform::Debug::Log("Scene 'Empty': a ground plane, three crates and a ramp under a sun, seen by the main camera.");
}

void RegisterScenes(demo_app::DemoContent& content, demo_app::DriveStart start) {
  platform::SceneManager::RegisterScene(
      "Drive", "Scenes/Drive", [&content, start](platform::Scene&) { demo_app::BuildDriveScene(content, start); });
  platform::SceneManager::RegisterScene(
      "Night", "Scenes/Night", [&content, start](platform::Scene&) { demo_app::BuildNightScene(content, start); });
  platform::SceneManager::RegisterScene("Empty", "Scenes/Empty",
                                        [&content](platform::Scene&) { BuildEmptyScene(content); });
  platform::SceneManager::RegisterScene(
      "Chassis", "Scenes/Chassis", [&content](platform::Scene&) { demo_app::BuildChassisScene(content); });
  platform::SceneManager::RegisterScene("Pileup", "Scenes/Pileup",
                                        [&content](platform::Scene&) { demo_app::BuildPileupScene(content); });
  demo_app::RegisterProbeTrackScene(content);
  demo_app::RegisterStabilityBenchScene(content);
  demo_app::RegisterEspAndBehaviorBenchScenes(content);
  demo_app::RegisterFeatureLabScene(content);
  demo_app::RegisterShowroomScene(content);
  demo_app::RegisterCityScenes(content);
  demo_app::RegisterCityTrafficScene(content);
  demo_app::RegisterDemoHubScenes(content, start);
}

// Holds the named keyboard keys ("w", "space") from the first frame on.
bool HoldKeys(const std::vector<std::string>& keys) {
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Keyboard* keyboard = input.GetCurrent<platform::Keyboard>();
  if (keyboard == nullptr) keyboard = &input.AddDevice<platform::Keyboard>();
  for (const std::string& key : keys) {
    platform::InputControl* control = keyboard->TryGetChildControl(key);
    if (control == nullptr) {
      std::fprintf(stderr, "vexa-demo: --hold: the keyboard has no key '%s'\n", key.c_str());
      return false;
    }
    input.Press(*control);
  }
  return true;
}

// Presses the held keys once more, so the scene's button actions, enabled
// while the keys were already down, see a press; value actions read the same.
void RepressHeldKeys(const std::vector<std::string>& keys) {
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Keyboard* keyboard = input.GetCurrent<platform::Keyboard>();
  if (keyboard == nullptr) return;
  for (const std::string& key : keys)
    if (platform::InputControl* control = keyboard->TryGetChildControl(key)) {
      input.Release(*control);
      input.Press(*control);
    }
}

// The command line's settings of a new runtime, and the demo's scenes on `content`.
void PrepareRuntime(const Options& o, demo_app::DemoContent& content) {
  if (!o.resourcesDir.empty()) platform::ResourceStore::Current()->SetRoot(std::filesystem::absolute(o.resourcesDir));
  platform::Screen::SetSize(o.width, o.height);
  if (o.mobile) platform::Application::SetPlatformOverride(platform::RuntimePlatform::Android);
  if (o.touch || o.mobile)
    demo_app::EnableTouchControls(o.touch ? o.touchKind : QuorvaneGames::VEXA_Settings::MobileController::TouchScreen);
  if (o.inputDebugger) demo_app::EnableInputDebugger();
  if (o.telemetry) demo_app::EnableTelemetry();
  QuorvaneGames::VEXA_DemoLayers::Apply();  // the project's layer table, before any scene names one
  RegisterScenes(content, o.start);
}

// The component types (full and short names, each with its bases) of the
// scene as its first frame leaves it, built in a throwaway runtime with a
// fresh data folder and its log silenced, so that --disable names can be
// checked before the run starts.
std::vector<std::string> SceneTypeNames(const Options& o) {
  std::vector<std::string> names;
  const bool echo = platform::Debug::echo();
  platform::Debug::SetEcho(false);
  {
    platform::RuntimeOptions runtimeOptions;
    runtimeOptions.headless = true;
    platform::Runtime runtime(runtimeOptions);
    demo_app::DemoContent content;
    PrepareRuntime(o, content);
    if (platform::SceneManager::HasScene(o.scene)) {
      platform::SceneManager::LoadScene(o.scene);
      runtime.Frame();
      runtime.ForEachSceneObject([&names](platform::GameObject& object) {
        for (std::size_t i = 0; i < object.componentCount(); ++i) {
          const platform::Component* component = object.GetComponentAtIndex(i);
          if (component == nullptr) continue;
          for (const platform::TypeInfo* t = &component->GetType(); t != nullptr; t = t->base) {
            names.emplace_back(t->fullName);
            names.emplace_back(t->name);
          }
        }
      });
    }
  }
  platform::Debug::SetEcho(echo);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Returns false (after printing why, with the close matches) when a --disable
// type names no component type of the scene.
bool CheckDisabledTypes(const Options& o) {
  if (o.disableTypes.empty() || o.listScenes) return true;
  const std::vector<std::string> known = SceneTypeNames(o);
  if (known.empty()) return true;  // no such scene: said once the run's runtime knows its scenes
  for (const std::string& type : o.disableTypes) {
    if (std::binary_search(known.begin(), known.end(), type)) continue;
    std::string matches;
    for (const std::string& match : demo_app::CloseMatches(type, known)) matches += (matches.empty() ? "" : ", ") + match;
    std::fprintf(stderr, "vexa-demo: --disable: the scene '%s' holds no component of type '%s'%s%s\n",
                 o.scene.c_str(), type.c_str(), matches.empty() ? "" : "; close matches: ", matches.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options) || !CheckPaths(options) || !CheckDisabledTypes(options)) return 2;
  bool watchProbe = false;
  if (options.probe) {
    // A probe run is headless, on the probe scene unless another is named,
    // and ends with the run (at the latest after the time limit); one that
    // leaves something to watch keeps the window when there is one and
    // draws on until the time limit.
    watchProbe = demo_app::ProbeLeavesSomethingToWatch(*options.probe);
    if (!watchProbe) options.headless = true;
    if (!options.sceneGiven) options.scene = demo_app::kProbeTrackScene;
    if (options.seconds < 0.0) options.seconds = kProbeDefaultSeconds;
  }
  if (!options.headless && !HasDisplay()) options.headless = true;
  if (options.seconds < 0.0 && options.headless) options.seconds = 5.0;
  const bool draws = !options.headless || !options.screenshot.empty();
  std::filesystem::path screenshot;
  bool screenshotFolderExisted = true;  // else saving the picture creates it, and the log says so
  if (!options.screenshot.empty()) {
    screenshot = std::filesystem::absolute(options.screenshot);
    std::error_code ec;
    screenshotFolderExisted = std::filesystem::is_directory(screenshot.parent_path(), ec);
  }

  // Both folders are made absolute once, here: every later path built from
  // them (photos, clips, stored settings) is absolute, whatever the working
  // folder becomes.
  std::filesystem::path dataFolder;
  if (!options.dataDir.empty())
    dataFolder = std::filesystem::absolute(options.dataDir);
  else {
    platform::Application::SetPersistentDataPath({});
    dataFolder = platform::Application::persistentDataPath();
  }

  platform::RuntimeOptions runtimeOptions;
  runtimeOptions.headless = options.headless;
  runtimeOptions.dataFolder = dataFolder;
  runtimeOptions.freshDataFolder = false;
  platform::Runtime runtime(runtimeOptions);
  // After the runtime's start, which puts the job system back to its default.
  if (options.workers > 0) platform::Jobs::SetWorkerCount(options.workers);

  demo_app::DemoContent content;
  PrepareRuntime(options, content);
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
  platform::Window* shownWindow = nullptr;
  std::unique_ptr<platform::SdlInput> sdlInput;
  if (draws) {
    platform::WindowOptions windowOptions;
    windowOptions.title = "VEXA - " + options.scene;
    windowOptions.headless = options.headless;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    auto& window = runtime.AddService<platform::Window>(windowOptions);
    if (window.Open()) {
      shownWindow = &window;
      renderer = &runtime.AddService<platform::GlRenderer>(window);
      // Headless, only the saved pictures are drawn: the last frame and the
      // frames that take a screenshot (the simulation does not depend on it).
      if (options.headless) renderer->SetDrawOnlyOnRequest(true);
      if (!options.headless) {
        // Keyboard, mouse and controllers of the window feed the input system.
        sdlInput = std::make_unique<platform::SdlInput>(platform::InputSystem::Current());
        sdlInput->SetWindowSize(window.drawableWidth(), window.drawableHeight());
        sdlInput->StartControllers();
        platform::SdlInput* feed = sdlInput.get();
        window.AddEventListener(feed, [feed](const SDL_Event& event) { feed->HandleEvent(event); });
      }
      std::printf("vexa-demo: drawing with %s\n", window.contextDescription().c_str());
    } else if (!options.headless) {
      std::fprintf(stderr, "vexa-demo: no window could be opened; --headless runs without one\n");
      return 1;
    }
  }
  // Without a renderer no frame is drawn: work that only feeds pictures waits.
  if (renderer == nullptr) platform::Visibility::SetFrameDrawing(platform::FrameDrawing::Never);

  // Immediate-mode panels (the benches'): laid out in every frame, drawn over
  // the scene when there is a renderer.
  platform::PanelHost& panels = runtime.AddService<platform::PanelHost>();
  if (renderer != nullptr) panels.AttachWindow(*shownWindow, *renderer);

  // Sound: the scene's sources are heard through the output asked for.
  platform::AudioEngine& audio = runtime.AddService<platform::AudioEngine>(options.audio);
  audio.Open();
  std::printf("vexa-demo: audio to %s\n", audio.outputDescription().c_str());

  if (options.seconds < 0.0)
    std::printf("vexa-demo: scene '%s' in a window until it closes, %d job workers, data folder %s\n",
                options.scene.c_str(), platform::Jobs::workerCount(), dataFolder.string().c_str());
  else
    std::printf("vexa-demo: scene '%s', %.3f s, %s, %d job workers, data folder %s\n", options.scene.c_str(),
                options.seconds, options.headless ? "headless" : "in a window", platform::Jobs::workerCount(),
                dataFolder.string().c_str());
  if (!HoldKeys(options.holdKeys)) return 2;
  demo_app::ComponentDisabler* disabler = nullptr;
  if (!options.disableTypes.empty()) disabler = &runtime.AddService<demo_app::ComponentDisabler>(options.disableTypes);
  if (!options.clicks.empty()) runtime.AddService<demo_app::ScriptedClicks>(options.clicks);
  if (!options.panelPresses.empty()) runtime.AddService<demo_app::ScriptedPresses>(options.panelPresses);
  demo_app::SetScriptedReplayPresses(options.replayPresses);
  demo_app::SetScriptedReplayShots(options.replayShots);
  demo_app::SetScriptedReplaySeeks(options.replaySeeks);
  if (options.camera) runtime.AddService<demo_app::CameraStart>(options.cameraMode);
  if (options.repairSeconds >= 0.0) runtime.AddService<demo_app::ScriptedRepair>(options.repairSeconds);
  platform::SceneManager::LoadScene(options.scene);
  const auto& t = runtime.time();
  const std::int64_t end = options.seconds < 0.0 ? INT64_MAX : platform::SecondsToTicks(options.seconds);
  // At least one frame, so the scene loads (and a screenshot has a frame) even for --seconds 0.
  runtime.Frame();
  if (options.probe) {
    const int code = demo_app::RunProbeCommand(runtime, *options.probe, options.seconds);
    if (!watchProbe || options.headless) return code;
    std::printf("vexa-demo: %s.%s plays on in the window until %.3f s of real time or the window closes\n",
                options.probe->probeClass.c_str(), options.probe->entryPoint.c_str(), options.seconds);
    while (platform::Time::realtimeSinceStartupAsDouble() < options.seconds &&
           !platform::Application::quitRequested())
      runtime.Frame();
    std::printf("vexa-demo: %llu frames drawn in the window\n", static_cast<unsigned long long>(t.frameCount));
    return code;
  }
  RepressHeldKeys(options.holdKeys);
  while (t.unscaledTimeTicks < end && !platform::Application::quitRequested()) runtime.Frame();
  demo_app::NoteRunEnded();
  std::printf("vexa-demo: %llu frames, %llu fixed steps, %.3f s of game time\n",
              static_cast<unsigned long long>(t.frameCount), static_cast<unsigned long long>(t.fixedStepCount),
              platform::TicksToSeconds(t.timeTicks));
  if (disabler != nullptr)
    std::printf("vexa-demo: --disable kept %zu components disabled\n", disabler->disabledCount());
  demo_app::PrintVehicleAudio();
  if (!options.panelPresses.empty())
    for (const platform::PanelItem& item : panels.lastFrame())
      if (item.kind == platform::PanelItem::Kind::Label)
        std::printf("vexa-demo: panel: %s\n", item.text.c_str());
  platform::Vector3 vehicle;
  if (demo_app::PlayerVehiclePosition(vehicle))
    std::printf("vexa-demo: player vehicle at (%.2f, %.2f, %.2f)\n", static_cast<double>(vehicle.x),
                static_cast<double>(vehicle.y), static_cast<double>(vehicle.z));

  if (!screenshot.empty()) {
    if (renderer != nullptr && options.headless) renderer->DrawNow();
    if (renderer == nullptr || !renderer->SaveLastFrame(screenshot)) {
      std::fprintf(stderr, "vexa-demo: no screenshot was saved\n");
      return 1;
    }
    if (screenshotFolderExisted)
      std::printf("vexa-demo: screenshot saved to %s\n", screenshot.string().c_str());
    else
      std::printf("vexa-demo: screenshot saved to %s (its folder %s was created)\n", screenshot.string().c_str(),
                  screenshot.parent_path().string().c_str());
  }
  // A scene or probe that asked to quit decides the exit code.
  return platform::Application::quitRequested() ? platform::Application::exitCode() : 0;
}
