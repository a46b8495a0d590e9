// Building the draw data of a heads-up canvas: 100 images and 20 labels in
// a 1920 x 1080 layout, 5 of the labels changing their text every frame (a
// speed readout), so the canvas's kept vertices are built again each frame.
// No graphics context: this is the CPU side only. Budget: under 0.3 ms per
// frame on one core. Counters: allocations and vertices per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/app/allocation.h"
#include "platform/render/screen.h"
#include "platform/render/screen_draw_list.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui.h"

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

}  // namespace
