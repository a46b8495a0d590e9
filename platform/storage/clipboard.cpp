/*
 * Keeps one process-wide clipboard text behind a mutex and passes reads and writes through the
 * installed backend, whose callbacks run with that mutex held and so must not call Clipboard
 * themselves.
 */
#include "vexa/platform/storage/clipboard.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {
struct State {
  std::mutex mutex;
  std::string text;
  Clipboard::Backend backend;
};

State& GetState() {
  // Never deleted, so calls made during static destruction still find it.
  static State* state = new State;
  return *state;
}
}  // namespace

std::string Clipboard::text() {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  if (s.backend.get) s.text = s.backend.get();
  return s.text;
}

void Clipboard::SetText(std::string_view text) {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  s.text.assign(text);
  if (s.backend.set) s.backend.set(text);
}

void Clipboard::SetBackend(Backend backend) {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  if (s.backend.get) s.text = s.backend.get();
  s.backend = std::move(backend);
}

}  // namespace platform
