// The panel host's window side: Dear ImGui's SDL2 backend feeds it the
// window's mouse and keyboard, its OpenGL3 backend draws the panels as the
// renderer's last pass (into the window's image and into screenshots).

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/gl/gl_device.h"
#include "vexa/platform/render/gl/gl_driver_scope.h"
#include "vexa/platform/render/gl/gl_renderer.h"
#include "vexa/platform/render/gl/window.h"
#include "vexa/platform/ui/imgui/panel_host_impl.h"

namespace platform {

namespace {

// Texture ids of the frame's drawn textures become the renderer's names for them.
void PanelBindTextures(ImDrawData& data, const std::vector<const Texture2D*>& textures) {
  GlDevice* device = GlDevice::Current();
  if (device == nullptr || textures.empty()) return;
  for (int i = 0; i < data.CmdListsCount; ++i)
    for (ImDrawCmd& cmd : data.CmdLists[i]->CmdBuffer) {
      const auto* texture = static_cast<const Texture2D*>(cmd.TextureId);
      if (std::find(textures.begin(), textures.end(), texture) == textures.end()) continue;
      cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(device->TextureOnGpu(texture)));
    }
}

}  // namespace

bool PanelHost::AttachWindow(Window& window, GlRenderer& renderer) {
  Impl& m = *impl_;
  if (m.glReady) return true;
  ImGui::SetCurrentContext(m.context);
  {
    DriverScope scope;
    if (!window.MakeCurrent() || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
      Debug::LogWarning("PanelHost: the OpenGL3 panel backend could not start; panels are not drawn");
      return false;
    }
    // The font texture now, so every frame's draw data names it.
    ImGui_ImplOpenGL3_NewFrame();
  }
  m.glReady = true;
  m.window = &window;
  m.renderer = &renderer;
  if (SDL_Window* sdl = window.sdlWindow()) {
    m.sdlReady = ImGui_ImplSDL2_InitForOpenGL(sdl, nullptr);
    if (m.sdlReady) {
      ImGuiContext* context = m.context;
      window.AddEventListener(this, [context](const SDL_Event& event) {
        ImGui::SetCurrentContext(context);
        ImGui_ImplSDL2_ProcessEvent(&event);
      });
    }
  }
  renderer.SetPanelPass([this](int width, int height, int scale) {
    Impl& host = *impl_;
    ImGui::SetCurrentContext(host.context);
    ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr || !data->Valid) return;
    PanelBindTextures(*data, host.textures);
    // The frame was laid out in window pixels; a larger image draws it scaled.
    data->FramebufferScale = ImVec2(static_cast<float>(scale), static_cast<float>(scale));
    data->DisplaySize = ImVec2(static_cast<float>(width) / static_cast<float>(scale),
                               static_cast<float>(height) / static_cast<float>(scale));
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplOpenGL3_RenderDrawData(data);
  });
  return true;
}

bool PanelHost::attached() const { return impl_->glReady; }

bool PanelHost::NewPlatformFrame() {
  Impl& m = *impl_;
  if (!m.sdlReady) return false;
  ImGui_ImplSDL2_NewFrame();
  return true;
}

void PanelHost::DetachRenderer() {
  Impl& m = *impl_;
  if (m.sdlReady) {
    if (m.window != nullptr) m.window->RemoveEventListener(this);
    ImGui_ImplSDL2_Shutdown();
    m.sdlReady = false;
  }
  if (m.glReady) {
    if (m.renderer != nullptr) m.renderer->SetPanelPass({});
    if (m.window != nullptr && m.window->isOpen() && m.window->MakeCurrent()) {
      DriverScope scope;
      ImGui_ImplOpenGL3_Shutdown();
    }
    m.glReady = false;
  }
  m.window = nullptr;
  m.renderer = nullptr;
}

}  // namespace platform
