// The wait of a worker that may be given up on: a cancel that the worker heeds ends it as usual,
// one that it ignores ends the wait once the watchdog fires, and nothing the abandoned worker
// does afterwards reaches the engine (part of the ThreadSanitizer run). A plain wait runs its
// passes on the waiting thread and raises a pass's failure only once the worker is done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "ui/background_work.h"

namespace quillset::ui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class WatchedWork : public ::testing::Test {
 protected:
  WatchedWork() { progress_.DefineReservedVariables(); }
  // The user presses Cancel the first time the main thread looks after `after`; there is no
  // window system to wait in.
  void CancelAfter(std::chrono::milliseconds after) {
    auto start = Clock::now();
    progress_.wait_for_message = [this, start, after] {
      if (Clock::now() - start >= after) progress_.SetCancel(true);
      return false;
    };
  }
  std::string Var(const char* name) const { return variables_.GetVariable(name); }

  vars::VariableStore variables_;
  Progress progress_{variables_};
};

TEST_F(WatchedWork, AWorkerThatEndsIsWaitedForAndItsFailureRaised) {
  WorkerEnd end = RunWatchedWork(progress_, [](WorkerLink& link) { link.Report("half", 0, 10, 5); }, 100ms);
  EXPECT_EQ(end, WorkerEnd::kFinished);
  EXPECT_EQ(Var(kProgressTextVariable), "half");
  EXPECT_EQ(Var(kProgressVariable), "5");
  EXPECT_FALSE(progress_.background_work());

  EXPECT_THROW(RunWatchedWork(progress_, [](WorkerLink&) { throw std::runtime_error("broken"); }, 100ms),
               std::runtime_error);
  EXPECT_FALSE(progress_.background_work());
}

TEST_F(WatchedWork, TheWatchdogStartsOnlyWithACancel) {
  // Slower than the watchdog, but nobody cancels: the wait lasts as long as the work.
  WorkerEnd end = RunWatchedWork(progress_, [](WorkerLink&) { std::this_thread::sleep_for(300ms); }, 50ms);
  EXPECT_EQ(end, WorkerEnd::kFinished);

  // A worker that heeds the terminate request ends before its watchdog fires.
  auto heeded = std::make_shared<std::atomic<bool>>(false);
  CancelAfter(100ms);
  end = RunWatchedWork(
      progress_,
      [heeded](WorkerLink& link) {
        while (link.Report("$IGNORE$", 0, 100, 1)) std::this_thread::sleep_for(5ms);
        heeded->store(true);
      },
      10s);
  EXPECT_EQ(end, WorkerEnd::kFinished);
  EXPECT_TRUE(heeded->load());
}

TEST_F(WatchedWork, AWorkerThatIgnoresTheCancelIsAbandonedAndSilenced) {
  // The worker blocks until the test lets it go, then tries to report; it owns its latch.
  auto release = std::make_shared<std::promise<void>>();
  auto reported = std::make_shared<std::promise<bool>>();
  auto start = Clock::now();
  CancelAfter(100ms);
  WorkerEnd end = RunWatchedWork(
      progress_,
      [released = release->get_future().share(), reported](WorkerLink& link) {
        released.wait();
        reported->set_value(link.Report("too late", 0, 100, 99));
      },
      300ms);
  auto took = Clock::now() - start;
  EXPECT_EQ(end, WorkerEnd::kAbandoned);
  EXPECT_GE(took, 400ms);  // the cancel, then the whole watchdog
  EXPECT_LT(took, 5s);
  EXPECT_FALSE(progress_.background_work());

  // The store stays usable, and the worker's late report changes nothing.
  variables_.SetVariable(kProgressTextVariable, "next step", "test");
  auto answer = reported->get_future();
  release->set_value();
  EXPECT_FALSE(answer.get());
  EXPECT_EQ(Var(kProgressTextVariable), "next step");
  EXPECT_NE(Var(kProgressVariable), "99");
}

using BackgroundWork = WatchedWork;

TEST_F(BackgroundWork, AFailingPassEndsThePassesAndIsRaisedOnceTheWorkerIsDone) {
  std::atomic<bool> terminate{false};
  const auto waiting_thread = std::this_thread::get_id();
  int passes = 0;
  std::atomic<bool> worker_done{false};
  auto pass = [&] {
    EXPECT_EQ(std::this_thread::get_id(), waiting_thread);
    if (++passes == 2) throw std::runtime_error("pass");
  };
  try {
    RunBackgroundWork(progress_, terminate, [&] {
      std::this_thread::sleep_for(300ms);
      worker_done = true;
    }, pass);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "pass");
  }
  EXPECT_TRUE(worker_done);
  EXPECT_EQ(passes, 2);
  EXPECT_FALSE(progress_.background_work());

  // The worker's own failure goes first.
  passes = 0;
  try {
    RunBackgroundWork(progress_, terminate, [] {
      std::this_thread::sleep_for(200ms);
      throw std::runtime_error("worker");
    }, pass);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "worker");
  }
}

}  // namespace
}  // namespace quillset::ui
