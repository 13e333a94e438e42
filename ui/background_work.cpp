#include "ui/background_work.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

namespace quillset::ui {
namespace {

// What the waiting thread and the worker thread share; the worker holds it for as long as it
// runs, so an abandoned worker still has it.
struct WorkerState {
  std::mutex mutex;
  std::condition_variable finished_signal;
  bool finished = false;
  std::exception_ptr failure;

  bool Finished() {
    std::lock_guard lock(mutex);
    return finished;
  }
};

// wake: the worker's last act, after finished is set, so that a main thread waiting for a
// window message sees it.
std::thread StartWorker(const std::shared_ptr<WorkerState>& state, std::function<void()> work,
                        std::function<void()> wake) {
  return std::thread([state, work = std::move(work), wake = std::move(wake)] {
    try {
      work();
    } catch (...) {
      state->failure = std::current_exception();
    }
    {
      std::lock_guard lock(state->mutex);
      state->finished = true;
      state->finished_signal.notify_all();
    }
    wake();
  });
}

// Waits until the worker has finished or `give_up` says so; answers whether it finished.
// each_pass runs before every pass; on_cancel after every message while a cancel is pending.
bool WaitForWorker(WorkerState& state, Progress& progress, const std::function<void()>& each_pass,
                   const std::function<void()>& on_cancel, const std::function<bool()>& give_up) {
  while (!state.Finished()) {
    each_pass();
    const bool handled = progress.wait_for_message && progress.wait_for_message();
    if (!handled) {
      // No window system to wait in: the worker's end or a cancel set by another thread is
      // seen within 50 ms.
      std::unique_lock lock(state.mutex);
      state.finished_signal.wait_for(lock, std::chrono::milliseconds(50), [&] { return state.finished; });
    }
    if (progress.cancel_requested()) on_cancel();
    if (give_up() && !state.Finished()) return false;
  }
  return true;
}

}  // namespace

void RunBackgroundWork(Progress& progress, std::atomic<bool>& terminate_requested, const std::function<void()>& work,
                       const std::function<void()>& each_pass) {
  auto state = std::make_shared<WorkerState>();
  progress.RaiseBackgroundWork();
  if (progress.cancel_requested()) terminate_requested.store(true);  // cancelled before it began
  // The thread is always joined, so it may use the caller's work and progress by reference.
  std::thread thread = StartWorker(state, [&work] { work(); }, [&progress] {
    if (progress.wake) progress.wake();
  });
  std::exception_ptr pass_failure;
  auto pass = [&] {
    if (!each_pass || pass_failure) return;
    try {
      each_pass();
    } catch (...) {
      pass_failure = std::current_exception();
    }
  };
  WaitForWorker(*state, progress, pass, [&] { terminate_requested.store(true); }, [] { return false; });
  thread.join();
  progress.LowerBackgroundWork();
  if (state->failure) std::rethrow_exception(state->failure);
  if (pass_failure) std::rethrow_exception(pass_failure);
}

bool WorkerLink::Report(const std::string& text, int64_t minimum, int64_t maximum, int64_t position) {
  std::lock_guard lock(mutex_);
  if (progress_) progress_->Report(text, minimum, maximum, position);
  return progress_ && !terminate_.load();
}

void WorkerLink::Wake() {
  std::lock_guard lock(mutex_);
  if (progress_ && progress_->wake) progress_->wake();
}

void WorkerLink::Abandon() {
  std::lock_guard lock(mutex_);
  progress_ = nullptr;
}

WorkerEnd RunWatchedWork(Progress& progress, std::function<void(WorkerLink&)> work, std::chrono::milliseconds watchdog) {
  auto state = std::make_shared<WorkerState>();
  auto link = std::make_shared<WorkerLink>(progress);
  progress.RaiseBackgroundWork();
  std::optional<std::chrono::steady_clock::time_point> deadline;
  auto on_cancel = [&] {
    if (deadline) return;
    link->RequestTerminate();
    deadline = std::chrono::steady_clock::now() + watchdog;
  };
  if (progress.cancel_requested()) on_cancel();  // cancelled before it began
  std::thread thread =
      StartWorker(state, [link, work = std::move(work)] { work(*link); }, [link] { link->Wake(); });
  const bool finished = WaitForWorker(*state, progress, [] {}, on_cancel,
                                      [&] { return deadline && std::chrono::steady_clock::now() >= *deadline; });
  if (finished) {
    thread.join();
  } else {
    link->Abandon();
    thread.detach();
  }
  progress.LowerBackgroundWork();
  if (finished && state->failure) std::rethrow_exception(state->failure);
  return finished ? WorkerEnd::kFinished : WorkerEnd::kAbandoned;
}

}  // namespace quillset::ui
