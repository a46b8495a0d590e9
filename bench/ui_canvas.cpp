// Building the draw data of a heads-up canvas: 100 images and 20 labels in
// a 1920 x 1080 layout, 5 of the labels changing their text every frame (a
// speed readout), so the canvas's kept vertices are built again each frame.
// No graphics context: this is the CPU side only. Budget: under 0.3 ms per
// frame on one core. Counters: allocations and vertices per frame.
//
// BM_SettingsSheet: a settings-like sheet of about 200 graphics: a masked
// scroll view (a sliced panel) whose content (a vertical group with a
// fitter) holds 50 rows, each a horizontal group of a radially filled icon,
// a wrapping best-fit label, a rich-text value and a tinted sliced button,
// beside a raw picture kept at its aspect ratio in a frame. "steady" times a
// frame with nothing changed (the layout check and the draw data; budget
// 0.3 ms, no layout pass, nothing allocated); "layout" times only the layout
// pass that one label's text change causes each frame (budget 0.25 ms,
// nothing allocated once settled), its draw-data rebuild left out of the time.
// Its allocation counter must read 0: a row where it does not fails.
//
// BM_ModernDashboard: the modern dashboard on the demo's heads-up canvas in
// the radial style, its player a demo car accelerating (revolutions and
// speed change every frame, so the arc, the needle and the texts do): the
// dashboard's late pass and the canvas's draw data per frame. Budget: under
// 0.3 ms per frame on one core, nothing allocated (a row that allocates
// fails); "latePass" is the late pass alone, in microseconds per frame.
//
// BM_DemoSettingsSheet: the demo's settings sheet open on its heads-up canvas
// (five categories, the Audio card's rows in its vertical group, the
// viewport's scroll view with its mask), held steady: per frame the sheet's
// late pass (its safe-area comparison and the open-list check) and the
// canvas's draw data. Budget: under 0.3 ms per frame on one core, no layout
// pass (the canvas's pass counter) and nothing allocated (a row where either
// is not 0 fails).
//
// BM_TelemetryCanvas: the demo's telemetry overlay over a demo car whose
// readouts change every frame, its graph widened to four 256-sample series
// (engine RPM, speed, throttle and longitudinal g) pushed by the channel
// driver: per frame the driver, the overlay, the graph's late pass and the
// canvas's draw data. Budget: under 0.3 ms on one core, nothing allocated
// once the rings exist (the allocation counter must read 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/allocation_check.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoHud.h"
#include "vexa/demo/VEXA_DemoTelemetry.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/ui/VEXA_Telemetry.h"
#include "vexa/ui/VEXA_UIGraph.h"
#include "vexa/ui/VEXA_UIGraphDriver.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"
#include "vexa/ui/VEXA_UI_SettingsLayout.h"

namespace {

using platform::GameObject;

void BM_CanvasDrawData(benchmark::State& state) {
  const bool changing = state.range(0) != 0;
  platform::Runtime runtime;
  platform::Screen::SetSize(1920, 1080);
  GameObject* root = GameObject::Create("Canvas");
  auto* canvas = root->AddComponent<platform::Canvas>();
  for (int i = 0; i < 100; ++i) {
    GameObject* object = GameObject::Create("Image", &root->transform());
    object->AddComponent<platform::RectTransform>()->SetLayout(
        {0, 0}, {0, 0}, {0.5f, 0.5f}, {static_cast<float>(40 + (i % 20) * 90), static_cast<float>(60 + (i / 20) * 180)},
        {80, 60});
    auto* image = object->AddComponent<platform::Image>();
    image->color = platform::Color(0.2f, 0.2f, 0.25f, 0.8f);
    if (i % 4 == 0) {
      image->type = platform::Image::Type::Filled;
      image->fillAmount = 0.6f;
    }
  }
  std::vector<platform::Text*> labels;
  for (int i = 0; i < 20; ++i) {
    GameObject* object = GameObject::Create("Label", &root->transform());
    object->AddComponent<platform::RectTransform>()->SetLayout(
        {0, 0}, {0, 0}, {0.5f, 0.5f}, {static_cast<float>(100 + (i % 10) * 180), static_cast<float>(900 + (i / 10) * 80)},
        {170, 60});
    auto* label = object->AddComponent<platform::Text>();
    label->text = "Readout " + std::to_string(i);
    label->fontSize = 32.0f;
    label->bold = i % 2 == 0;
    label->alignment = platform::TextAnchor::MiddleCenter;
    labels.push_back(label);
  }
  platform::ScreenDrawList list;
  canvas->Draw(list);
  int frame = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    ++frame;
    if (changing)
      for (int i = 0; i < 5; ++i) {
        // Short readouts: the text fits the string's own storage.
        std::string& text = labels[static_cast<std::size_t>(i)]->text;
        text.assign(std::to_string((frame * 7 + i) % 300));
      }
    const std::uint64_t before = platform::AllocationCounter::ThreadCount();
    list.Clear();
    canvas->Draw(list);
    allocations += platform::AllocationCounter::ThreadCount() - before;
    benchmark::DoNotOptimize(list.vertices().data());
  }
  state.counters["allocations/frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["vertices"] = static_cast<double>(list.vertices().size());
  state.counters["rebuilds"] = static_cast<double>(canvas->rebuildCount());
}
BENCHMARK(BM_CanvasDrawData)->Arg(1)->Arg(0)->ArgName("changing")->Unit(benchmark::kMicrosecond);

void BM_SettingsSheet(benchmark::State& state) {
  const bool layout = state.range(0) != 0;
  platform::Runtime runtime;
  platform::Screen::SetSize(1920, 1080);
  GameObject* root = GameObject::Create("Canvas");
  auto* canvas = root->AddComponent<platform::Canvas>();
  platform::Texture2D panelTexture(32, 32);
  platform::Sprite panel = platform::Sprite::Create(&panelTexture);
  panel.border = {8, 8, 8, 8};
  GameObject* view = GameObject::Create("Sheet", &root->transform());
  view->AddComponent<platform::RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {900, 700});
  auto* sheetImage = view->AddComponent<platform::Image>();
  sheetImage->color = platform::Color(0.1f, 0.1f, 0.12f, 0.9f);
  sheetImage->sprite = panel;
  sheetImage->type = platform::Image::Type::Sliced;
  // A map picture beside the sheet, kept at its ratio in its frame.
  GameObject* mapFrame = GameObject::Create("Map Area", &root->transform());
  mapFrame->AddComponent<platform::RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {700, 0},
                                                               {400, 300});
  mapFrame->AddComponent<platform::Image>()->color = platform::Color(0, 0, 0, 0.5f);
  GameObject* map = GameObject::Create("Map", &mapFrame->transform());
  map->AddComponent<platform::RectTransform>();
  map->AddComponent<platform::RawImage>()->texture = &panelTexture;
  auto* mapFit = map->AddComponent<platform::AspectRatioFitter>();
  mapFit->aspectMode = platform::AspectRatioFitter::AspectMode::FitInParent;
  mapFit->aspectRatio = 1.6f;
  view->AddComponent<platform::RectMask2D>();
  GameObject* content = GameObject::Create("Content", &view->transform());
  auto* contentRect = content->AddComponent<platform::RectTransform>();
  contentRect->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 0});
  auto* column = content->AddComponent<platform::VerticalLayoutGroup>();
  column->padding = {10, 10, 10, 10};
  column->spacing = 6.0f;
  column->childForceExpandHeight = false;
  content->AddComponent<platform::ContentSizeFitter>()->verticalFit =
      platform::ContentSizeFitter::FitMode::PreferredSize;
  auto* scroll = view->AddComponent<platform::ScrollRect>();
  scroll->content = contentRect;
  scroll->horizontal = false;
  scroll->movementType = platform::ScrollRect::MovementType::Clamped;
  std::vector<platform::Text*> labels;
  for (int i = 0; i < 50; ++i) {
    GameObject* row = GameObject::Create("Row", &content->transform());
    row->AddComponent<platform::RectTransform>();
    auto* group = row->AddComponent<platform::HorizontalLayoutGroup>();
    group->spacing = 8.0f;
    group->childForceExpandWidth = false;
    group->childForceExpandHeight = false;
    GameObject* icon = GameObject::Create("Icon", &row->transform());
    icon->AddComponent<platform::RectTransform>();
    auto* iconImage = icon->AddComponent<platform::Image>();
    iconImage->type = platform::Image::Type::Filled;
    iconImage->fillMethod = platform::Image::FillMethod::Radial360;
    iconImage->fillAmount = 0.7f;
    auto* iconSize = icon->AddComponent<platform::LayoutElement>();
    iconSize->preferredWidth = iconSize->preferredHeight = 40.0f;
    GameObject* name = GameObject::Create("Name", &row->transform());
    name->AddComponent<platform::RectTransform>();
    auto* label = name->AddComponent<platform::Text>();
    label->text = "Setting " + std::to_string(i);
    label->horizontalOverflow = platform::HorizontalWrapMode::Wrap;
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = 14;
    label->resizeTextMaxSize = 24;
    name->AddComponent<platform::LayoutElement>()->flexibleWidth = 1.0f;
    labels.push_back(label);
    GameObject* value = GameObject::Create("Value", &row->transform());
    value->AddComponent<platform::RectTransform>();
    auto* rich = value->AddComponent<platform::RichText>();
    // Appended piece by piece: g++ 12 at -O3 warns falsely about a literal
    // prefixed to a temporary string.
    rich->text = "<b>On</b> <size=18>";
    rich->text += std::to_string(i % 10);
    rich->text += "</size>";
    GameObject* knob = GameObject::Create("Button", &row->transform());
    knob->AddComponent<platform::RectTransform>();
    auto* knobImage = knob->AddComponent<platform::Image>();
    knobImage->sprite = panel;
    knobImage->type = platform::Image::Type::Sliced;
    auto* knobSize = knob->AddComponent<platform::LayoutElement>();
    knobSize->preferredWidth = 120.0f;
    knobSize->preferredHeight = 40.0f;
    knob->AddComponent<platform::Button>()->targetGraphic = knobImage;
  }
  platform::ScreenDrawList list;
  canvas->Draw(list);  // settles the layout and the draw data
  list.Clear();
  canvas->Draw(list);
  const std::uint64_t passesBefore = canvas->layoutPassCount();
  std::uint64_t allocations = 0;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    std::chrono::steady_clock::duration took{};
    if (layout) {
      // Short texts: they fit the string's own storage.
      labels[static_cast<std::size_t>(frame % 50)]->text.assign(((frame / 50) & 1) != 0 ? "Volume" : "Mirror view");
      const std::uint64_t before = platform::AllocationCounter::ThreadCount();
      const auto start = std::chrono::steady_clock::now();
      canvas->UpdateLayout();
      took = std::chrono::steady_clock::now() - start;
      allocations += platform::AllocationCounter::ThreadCount() - before;
      list.Clear();
      canvas->Draw(list);  // the rebuild the change causes, not timed
    } else {
      const std::uint64_t before = platform::AllocationCounter::ThreadCount();
      const auto start = std::chrono::steady_clock::now();
      list.Clear();
      canvas->Draw(list);
      took = std::chrono::steady_clock::now() - start;
      allocations += platform::AllocationCounter::ThreadCount() - before;
    }
    benchmark::DoNotOptimize(list.vertices().data());
    state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
  state.counters["layoutPasses/frame"] = benchmark::Counter(
      static_cast<double>(canvas->layoutPassCount() - passesBefore), benchmark::Counter::kAvgIterations);
  state.counters["vertices"] = static_cast<double>(list.vertices().size());
  bench::RequireZero(state, "allocations/frame",
                     static_cast<double>(allocations) /
                         static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}
BENCHMARK(BM_SettingsSheet)->Arg(0)->Arg(1)->ArgName("layout")->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ModernDashboard(benchmark::State& state) {
  platform::Runtime runtime;
  platform::Screen::SetSize(1920, 1080);
  QuorvaneGames::VEXA_DemoCar::Register();
  QuorvaneGames::VEXA_CarController* car = QuorvaneGames::VEXA_DemoCar::Spawn();
  QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle = car;
  GameObject* uiCanvas = GameObject::Create("VEXA UI Canvas");
  uiCanvas->AddComponent<platform::Canvas>();
  QuorvaneGames::VEXA_UI_ModernDashboard* dash = QuorvaneGames::VEXA_DemoHud::Build(*uiCanvas, nullptr);
  platform::Canvas* hud = platform::FindObjectOfType<platform::CanvasScaler>()->GetComponent<platform::Canvas>();
  runtime.RunFrames(3);  // the scale and its labels are built, the layout settled
  platform::ScreenDrawList list;
  // Accelerating through the gears: revolutions climb and fall back at each
  // change, the speed climbs from 0 to 199.9 and starts again.
  const auto drive = [car](int frame) {
    car->engineRPM = 1500.0f + static_cast<float>((frame * 53) % 5500);
    car->speed = static_cast<float>(frame % 2000) * 0.1f;
  };
  // One whole cycle first, so the buffers have grown to the longest readouts
  // (the first three-digit speed adds glyphs once) and the loop measures the
  // steady frames a game pays for.
  for (int frame = 1; frame <= 2000; ++frame) {
    drive(frame);
    dash->LateUpdate();
    list.Clear();
    hud->Draw(list);
  }
  int frame = 0;
  std::uint64_t allocations = 0;
  std::chrono::steady_clock::duration late{};
  for (auto _ : state) {
    drive(++frame);
    const std::uint64_t before = platform::AllocationCounter::ThreadCount();
    const auto start = std::chrono::steady_clock::now();
    dash->LateUpdate();
    late += std::chrono::steady_clock::now() - start;
    list.Clear();
    hud->Draw(list);
    allocations += platform::AllocationCounter::ThreadCount() - before;
    benchmark::DoNotOptimize(list.vertices().data());
  }
  const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["latePass"] = std::chrono::duration<double, std::micro>(late).count() / iterations;
  state.counters["vertices"] = static_cast<double>(list.vertices().size());
  bench::RequireZero(state, "allocations/frame", static_cast<double>(allocations) / iterations);
}
BENCHMARK(BM_ModernDashboard)->Unit(benchmark::kMicrosecond);

void BM_DemoSettingsSheet(benchmark::State& state) {
  platform::Runtime runtime;
  platform::Screen::SetSize(1920, 1080);
  GameObject* uiCanvas = GameObject::Create("VEXA UI Canvas");
  uiCanvas->AddComponent<platform::Canvas>();
  QuorvaneGames::VEXA_UI_ModernDashboard* dash = QuorvaneGames::VEXA_DemoHud::Build(*uiCanvas, nullptr);
  platform::Canvas* hud = platform::FindObjectOfType<platform::CanvasScaler>()->GetComponent<platform::Canvas>();
  dash->settings->SetActive(true);
  auto* sheet = dash->settings->GetComponent<QuorvaneGames::VEXA_UI_SettingsLayout>();
  runtime.RunFrames(3);  // the sheet laid out, the canvas settled
  platform::ScreenDrawList list;
  hud->Draw(list);
  const std::uint64_t passesBefore = hud->layoutPassCount();
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = platform::AllocationCounter::ThreadCount();
    sheet->LateUpdate();
    list.Clear();
    hud->Draw(list);
    allocations += platform::AllocationCounter::ThreadCount() - before;
    benchmark::DoNotOptimize(list.vertices().data());
  }
  const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["vertices"] = static_cast<double>(list.vertices().size());
  bench::RequireZero(state, "layoutPasses/frame", static_cast<double>(hud->layoutPassCount() - passesBefore) / iterations);
  bench::RequireZero(state, "allocations/frame", static_cast<double>(allocations) / iterations);
}
BENCHMARK(BM_DemoSettingsSheet)->Unit(benchmark::kMicrosecond);

void BM_TelemetryCanvas(benchmark::State& state) {
  using QuorvaneGames::VEXA_UIGraphDriver;
  platform::Runtime runtime;
  platform::Screen::SetSize(1920, 1080);
  QuorvaneGames::VEXA_DemoCar::Register();
  QuorvaneGames::VEXA_CarController* car = QuorvaneGames::VEXA_DemoCar::Spawn();
  QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle = car;
  QuorvaneGames::VEXA_DemoTelemetry::Register();
  GameObject* overlayObject = platform::Instantiate(*runtime.Template(QuorvaneGames::VEXA_DemoTelemetry::TemplateName));
  auto* canvas = overlayObject->GetComponent<platform::Canvas>();
  auto* overlay = overlayObject->GetComponent<QuorvaneGames::VEXA_Telemetry>();
  auto* graph = overlayObject->GetComponentInChildren<QuorvaneGames::VEXA_UIGraph>();
  auto* driver = overlayObject->GetComponentInChildren<VEXA_UIGraphDriver>();
  graph->maxSamples = 256;
  graph->series.resize(4);
  driver->bindings = {{VEXA_UIGraphDriver::DataChannel::EngineRPM, 0},
                      {VEXA_UIGraphDriver::DataChannel::Speed, 1},
                      {VEXA_UIGraphDriver::DataChannel::ThrottleInput, 2},
                      {VEXA_UIGraphDriver::DataChannel::GForce_Longitudinal, 3}};
  platform::ScreenDrawList list;
  int frame = 0;
  auto readouts = [&] {
    ++frame;
    const float t = static_cast<float>(frame);
    car->engineRPM = 2000.0f + 1500.0f * std::sin(t * 0.05f);
    car->speed = 60.0f + 20.0f * std::sin(t * 0.01f);
    car->throttleInput_P = car->throttleInput_V = 0.5f + 0.5f * std::sin(t * 0.1f);
    car->steerInput_V = std::sin(t * 0.03f);
  };
  auto one = [&] {
    readouts();
    driver->Update();
    overlay->Update();
    graph->LateUpdate();
    list.Clear();
    canvas->Draw(list);
  };
  // Every ring full and every readout through its whole swing, so each
  // string and vertex list is at its longest.
  for (int i = 0; i < 700; ++i) one();
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = platform::AllocationCounter::ThreadCount();
    one();
    allocations += platform::AllocationCounter::ThreadCount() - before;
    benchmark::DoNotOptimize(list.vertices().data());
  }
  state.counters["vertices"] = static_cast<double>(list.vertices().size());
  bench::RequireZero(state, "allocations/frame",
                     static_cast<double>(allocations) /
                         static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}
BENCHMARK(BM_TelemetryCanvas)->Unit(benchmark::kMicrosecond);

}  // namespace
