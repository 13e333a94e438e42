// The headless renderer's own timing: what the dialog tests rely on without showing it.
#include "tests/support/ui/headless_renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quillset::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(HeadlessRenderer, WakeEndsAWaitFromAnyThreadAndIsNotLostBeforeIt) {
  HeadlessRenderer renderer;
  auto start = std::chrono::steady_clock::now();
  std::thread waker([&] {
    std::this_thread::sleep_for(50ms);
    renderer.Wake();
  });
  EXPECT_FALSE(renderer.HandleMessage(10s));
  waker.join();
  renderer.Wake();  // before the wait: the next one returns at once
  EXPECT_FALSE(renderer.HandleMessage(10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(HeadlessRenderer, RunsActionsInOrderAndThrowsOnceIdleTooLongSinceTheLast) {
  HeadlessRenderer renderer;
  renderer.SetIdleLimit(500ms);
  std::vector<int> ran;
  EXPECT_FALSE(renderer.HandleMessage(300ms));
  renderer.Then([&](HeadlessRenderer&) { ran.push_back(1); }).Then([&](HeadlessRenderer& r) {
    ran.push_back(2);
    r.Then([&](HeadlessRenderer&) { ran.push_back(3); });  // an action may queue the next
  });
  while (renderer.HandleMessage(0ms)) {
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  // The actions restarted the idle time: one more wait is within the limit, a second is not.
  EXPECT_FALSE(renderer.HandleMessage(300ms));
  EXPECT_THAT([&] { renderer.HandleMessage(300ms); },
              ThrowsMessage<std::runtime_error>(HasSubstr("no action left while a dialog waits")));
}

}  // namespace
}  // namespace quillset::testing
