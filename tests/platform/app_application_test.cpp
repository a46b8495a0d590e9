/*
 * Checks the process-wide state behind Application: the data path, the platform and processor
 * overrides, the quit request, the core count and the pause handlers. Because that state is
 * static, the fixture resets it after each test. The path test also drives environment variables,
 * and the core-count test changes the affinity of its own thread.
 */
#include <sched.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "vexa/platform/app/application.h"

namespace {

using platform::Application;
using platform::RuntimePlatform;

// Sets or clears environment variables for one test and restores them after.
class EnvGuard {
 public:
  void Set(const char* name, const char* value) {
    Remember(name);
    // Null clears the variable, while an empty string sets it to empty; the path cases rely on the
    // difference.
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  void Remember(const char* name) {
    const char* old = std::getenv(name);
    // The text is copied because a later setenv may invalidate the pointer from getenv; nullopt
    // marks a variable that was not set.
    saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class ApplicationTest : public ::testing::Test {
 protected:
  void TearDown() override { Application::Reset(); }
  EnvGuard env_;
};

TEST_F(ApplicationTest, PersistentDataPathPrecedence) {
  struct Case {
    const char* explicitPath;
    const char* envDir;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // The order is explicit path, VEXA_DATA_DIR, XDG_DATA_HOME, then HOME. An empty VEXA_DATA_DIR
  // counts as unset, giving "/xdg/vexa" in the third row, and a relative XDG_DATA_HOME is passed
  // over for the HOME path.
  const Case cases[] = {
      {"/explicit", "/env", "/xdg", "/home/u", "/explicit"},
      {nullptr, "/env", "/xdg", "/home/u", "/env"},
      {nullptr, "", "/xdg", "/home/u", "/xdg/vexa"},
      {nullptr, nullptr, "/xdg", "/home/u", "/xdg/vexa"},
      {nullptr, nullptr, "relative", "/home/u", "/home/u/.local/share/vexa"},
      {nullptr, nullptr, nullptr, "/home/u", "/home/u/.local/share/vexa"},
  };
  for (const Case& c : cases) {
    // An empty path clears the explicit one left by the first row, which would otherwise win in
    // the rows after it.
    Application::SetPersistentDataPath(c.explicitPath != nullptr ? c.explicitPath : "");
    env_.Set("VEXA_DATA_DIR", c.envDir);
    env_.Set("XDG_DATA_HOME", c.xdg);
    env_.Set("HOME", c.home);
    EXPECT_EQ(Application::persistentDataPath(), std::filesystem::path(c.expected)) << c.expected;
  }
}

TEST_F(ApplicationTest, OverridesAndQuitRequestResetCleanly) {
  Application::SetPlatformOverride(RuntimePlatform::Android);
  Application::SetProcessorCountOverride(3);
  EXPECT_TRUE(Application::isMobilePlatform());
  EXPECT_EQ(Application::processorCount(), 3);
  Application::SetPlatformOverride(RuntimePlatform::WebGLPlayer);
  EXPECT_FALSE(Application::isMobilePlatform());
  Application::Quit(2);
  EXPECT_TRUE(Application::quitRequested());
  EXPECT_EQ(Application::exitCode(), 2);
  Application::Reset();
  EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
  EXPECT_GE(Application::processorCount(), 1);
  EXPECT_FALSE(Application::quitRequested());
}

// A process pinned to some cores counts those: the job system sizes its workers
// from this, and asking the task scheduler for more than it may use warns.
TEST_F(ApplicationTest, TheProcessorCountIsTheCoresThisThreadMayRunOn) {
  cpu_set_t before;
  CPU_ZERO(&before);
  ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
  // Core 0 may not be permitted, so the lowest allowed one is searched for: with cores 2 and 3
  // allowed, first becomes 2.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  const int pinned = Application::processorCount();
  // The full mask is restored before the result is checked; the last line then shows that the
  // count follows the current mask.
  ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
  EXPECT_EQ(pinned, 1);
  EXPECT_EQ(Application::processorCount(), CPU_COUNT(&before));
}

TEST_F(ApplicationTest, HandlersRemovedDuringARaiseAreNotCalled) {
  int a = 0, b = 0;
  int keyA = 0, keyB = 0;
  Application::AddPauseHandler(&keyA, [&](bool paused) {
    // One raise with true adds 1 and one with false adds 10, so 11 means this handler ran once for
    // each. It was added first, so it removes the other handler before that one's turn.
    a += paused ? 1 : 10;
    Application::RemovePauseHandler(&keyB);
  });
  Application::AddPauseHandler(&keyB, [&](bool) { ++b; });
  Application::RaisePause(true);
  EXPECT_TRUE(Application::isPaused());
  Application::RaisePause(false);
  EXPECT_EQ(a, 11);
  EXPECT_EQ(b, 0);
}

}  // namespace
