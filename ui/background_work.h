// The worker wait loops: an operation runs on its own thread while the main thread waits with
// the background-work flag raised, passing the user's Cancel on as a terminate request.
// Workers report through the progress protocol only; they never touch a window.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "ui/progress.h"

namespace quillset::ui {

// Runs work on a new thread and returns when it has finished. While waiting, the main thread
// handles window messages one at a time through the progress's wait_for_message, which the
// worker's end wakes; a cancel sets terminate_requested, which the worker polls. An exception
// that leaves work is raised again here, after the thread has ended; the background-work flag
// is lowered in every case. each_pass, when given, runs on the main thread before every pass
// of the wait; its first exception ends its passes and is raised once the worker has finished
// (an exception of the worker goes first).
void RunBackgroundWork(Progress& progress, std::atomic<bool>& terminate_requested, const std::function<void()>& work,
                       const std::function<void()>& each_pass = {});

// How long a worker that was asked to stop may go on before its wait gives up on it.
inline constexpr std::chrono::milliseconds kWatchdogTimeout{15000};

// All that a worker whose wait may give up on it shares with the engine. Once abandoned, its
// reports reach no one: the engine's state may be gone by the time the worker notices.
class WorkerLink {
 public:
  explicit WorkerLink(Progress& progress) : progress_(&progress) {}

  bool terminate_requested() const { return terminate_.load(); }
  void RequestTerminate() { terminate_.store(true); }
  // Reports through the progress protocol while the wait still listens. Answers whether the
  // worker should go on: false once it was asked to stop or abandoned.
  bool Report(const std::string& text, int64_t minimum, int64_t maximum, int64_t position);
  // Wakes the waiting main thread, unless abandoned.
  void Wake();
  // Main thread. Returns once no report is under way; later reports and wakes are dropped.
  void Abandon();

 private:
  std::mutex mutex_;
  Progress* progress_;  // null once abandoned
  std::atomic<bool> terminate_{false};
};

enum class WorkerEnd { kFinished, kAbandoned };

// The wait of a worker that must not hold the run hostage: as RunBackgroundWork, but once a
// cancel has been passed on, the worker gets `watchdog` to finish. After that the wait stops
// waiting, treats the worker as finished (having failed) and leaves the thread to end on its
// own. The worker must therefore own whatever it touches: the thread keeps `work` (and what it
// captured) alive, and the worker reaches the engine only through the link. An exception
// that leaves a worker that finished is raised again here; one of an abandoned worker is dropped.
WorkerEnd RunWatchedWork(Progress& progress, std::function<void(WorkerLink&)> work,
                         std::chrono::milliseconds watchdog = kWatchdogTimeout);

}  // namespace quillset::ui
