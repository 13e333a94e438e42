#include "installer_service/records/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "installer_service/execute/registry_edit.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

namespace fs = std::filesystem;

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Clang before 17 deduces no aggregate's template arguments by itself.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The reserve: a base for the journal's own rewrite, and what one undo step that writes may
// take (a registry edit appends a few pages to the store's log; a folder takes a block). The
// store's log is checkpointed and reused well before the limit.
constexpr uint64_t kReserveBase = 64 * 1024;
constexpr uint64_t kReservePerWrite = 16 * 1024;
constexpr uint64_t kReserveLimit = 8 * 1024 * 1024;
constexpr uint64_t kReserveChunk = 256 * 1024;  // grown a chunk at a time: few calls

bool TakesSpace(const UndoStep& step) {
  return std::holds_alternative<UndoCreateFolder>(step) || std::holds_alternative<UndoRegistryValue>(step) ||
         std::holds_alternative<UndoDeleteKey>(step) || std::holds_alternative<UndoCreateKey>(step);
}

// What the step does, for the reasons it could not: "could not " + Describe(step).
std::string Describe(const UndoStep& step) {
  return std::visit(Overloaded{
                        [](const UndoDeleteFile& file) { return "delete " + file.path; },
                        [](const UndoRestoreFile& file) { return "put back " + file.path + " from " + file.backup; },
                        [](const UndoRemoveFolder& folder) { return "remove the folder " + folder.path; },
                        [](const UndoCreateFolder& folder) { return "make the folder " + folder.path + " again"; },
                        [](const UndoRegistryValue& value) {
                          return (value.old ? "put back the value \"" : "delete the value \"") + value.name + "\" of " +
                                 PlaceText(value.place);
                        },
                        [](const UndoDeleteKey& key) { return "delete the key " + PlaceText(key.place); },
                        [](const UndoCreateKey& key) { return "make the key " + PlaceText(key.place) + " again"; },
                    },
                    step);
}

std::string SystemCause() { return std::strerror(errno); }
std::string RegistryCause(int32_t code) { return "the registry answered " + std::to_string(code); }

// Carries out one undo step; answers why it could not, or nothing. A step whose change never
// happened (the process died between the two) finds nothing to undo and does nothing, and
// neither does a folder or key that holds what others put there.
std::optional<std::string> Undo(Host& host, const UndoStep& step) {
  using Cause = std::optional<std::string>;
  FileSystem& files = host.files;
  Registry& registry = host.registry;
  return std::visit(
      Overloaded{
          [&](const UndoDeleteFile& file) -> Cause {
            if (files.DeleteFile(file.path)) return std::nullopt;
            const std::string cause = SystemCause();
            return files.FileExists(file.path) ? Cause(cause) : std::nullopt;
          },
          [&](const UndoRestoreFile& file) -> Cause {
            if (!files.FileExists(file.backup)) return std::nullopt;
            files.DeleteFile(file.path);
            return files.MoveFile(file.backup, file.path) ? std::nullopt : Cause(SystemCause());
          },
          [&](const UndoRemoveFolder& folder) -> Cause {
            if (files.RemoveDirectory(folder.path)) return std::nullopt;
            const std::string cause = SystemCause();
            return files.DirectoryExists(folder.path) && files.ListDirectoryNames(folder.path).empty() ? Cause(cause)
                                                                                                     : std::nullopt;
          },
          [&](const UndoCreateFolder& folder) -> Cause {
            return files.CreateDirectories(folder.path) ? std::nullopt : Cause(SystemCause());
          },
          [&](const UndoRegistryValue& value) -> Cause {
            if (value.old) {
              int32_t result = WriteValue(registry, value.place, {value.name, value.old->type, value.old->data});
              return result == kRegOk ? std::nullopt : Cause(RegistryCause(result));
            }
            if (DeleteValue(registry, value.place, value.name) || !ReadValue(registry, value.place, value.name))
              return std::nullopt;
            return "the value stays";
          },
          [&](const UndoDeleteKey& key) -> Cause {
            if (DeleteKeyIfEmpty(registry, key.place) || !IsEmptyKey(registry, key.place)) return std::nullopt;
            return "the key stays";
          },
          [&](const UndoCreateKey& key) -> Cause {
            int32_t result = CreateKey(registry, key.place);
            return result == kRegOk ? std::nullopt : Cause(RegistryCause(result));
          },
      },
      step);
}

// Tries one step whatever happens to it: answers "could not ...: cause", or nothing.
std::optional<std::string> TryUndo(Host& host, const UndoStep& step) {
  std::optional<std::string> cause;
  try {
    cause = Undo(host, step);
  } catch (const std::exception& failure) {  // the registry store's database fails by throwing
    cause = failure.what();
  }
  if (!cause) return std::nullopt;
  return "could not " + Describe(step) + ": " + *cause;
}

// Writes lines straight to the file (no user-space buffer): a process killed after this
// leaves them for the next installation.
void WriteLines(int fd, const std::string& lines, const std::string& folder) {
  size_t done = 0;
  while (done < lines.size()) {
    ssize_t written = write(fd, lines.data() + done, lines.size() - done);
    if (written <= 0) throw std::runtime_error("cannot write the rollback journal in " + folder + ": " + SystemCause());
    done += static_cast<size_t>(written);
  }
}

// What killed writers of the records leave besides journals: a kept package or patch copied
// in part, a scratch copy for a patch's merge, a record written in part beside the real one.
void RemoveHalfWritten(const std::string& records) {
  std::error_code error;
  for (const char* folder : {"packages", "machine"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(records) / folder, error)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".part") || name.ends_with(".merging.msi") || name.ends_with(".new")) fs::remove(entry.path(), error);
      if (name.ends_with(".patches"))
        for (const auto& patch : fs::directory_iterator(entry.path(), error))
          if (patch.path().filename().string().ends_with(".part")) fs::remove(patch.path(), error);
    }
  }
  for (const auto& entry : fs::directory_iterator(records, error))
    if (entry.path().filename().string().starts_with("user-"))
      for (const auto& record : fs::directory_iterator(entry.path(), error))
        if (record.path().filename().string().ends_with(".new")) fs::remove(record.path(), error);
}

}  // namespace

Journal::Journal(Host& host, const std::string& run, const std::string& product_code, bool registered)
    : host_(host), run_(run), product_code_(product_code), registered_(registered), folder_(host.records + "/runs/" + run) {
  std::error_code error;
  fs::create_directories(folder_ + "/backup", error);
  try {
    fd_ = open((folder_ + "/journal").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error("cannot write the rollback journal in " + folder_ + ": " + SystemCause());
    reserve_fd_ = open((folder_ + "/reserve").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (reserve_fd_ < 0)
      throw std::runtime_error("cannot reserve space for the rollback in " + folder_ + ": " + SystemCause());
    GrowReserve({});
    WriteLines(fd_, JournalLine(JournalHeader{run, product_code, registered}) + "\n", folder_);
  } catch (...) {
    Discard();  // nothing was changed yet: no journal is left to undo
    throw;
  }
}

Journal::~Journal() {
  if (fd_ >= 0) close(fd_);
  if (reserve_fd_ >= 0) close(reserve_fd_);
}

void Journal::GrowReserve(const std::vector<UndoStep>& steps) {
  for (const UndoStep& step : steps)
    if (TakesSpace(step)) reserve_needed_ += kReservePerWrite;
  const uint64_t needed = std::min(kReserveBase + reserve_needed_, kReserveLimit);
  if (needed <= reserved_) return;
  const uint64_t size = (needed + kReserveChunk - 1) / kReserveChunk * kReserveChunk;
  if (int error = posix_fallocate(reserve_fd_, 0, static_cast<off_t>(size)))
    throw std::runtime_error("cannot reserve space for the rollback in " + folder_ + ": " + std::strerror(error));
  reserved_ = size;
}

void Journal::Record(const UndoStep& step) { Record(std::vector<UndoStep>{step}); }

void Journal::Record(const std::vector<UndoStep>& steps) {
  GrowReserve(steps);
  std::string lines;
  for (const UndoStep& step : steps) lines += JournalLine(step) + "\n";
  WriteLines(fd_, lines, folder_);
  steps_.insert(steps_.end(), steps.begin(), steps.end());
}

std::string Journal::NewBackupPath() {
  return host_.paths.ToWindows(folder_ + "/backup/" + std::to_string(++backups_));
}

std::vector<std::string> Journal::RollBack(const std::function<void()>& step_undone) {
  // The reserve goes first: it is the room the steps below may need.
  if (ftruncate(reserve_fd_, 0) == 0) reserved_ = 0;
  std::vector<std::string> causes;
  std::vector<UndoStep> failed;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    if (auto cause = TryUndo(host_, *step)) {
      causes.push_back(std::move(*cause));
      failed.insert(failed.begin(), *step);
    }
    if (step_undone) step_undone();
  }
  steps_.clear();
  if (failed.empty()) {
    Discard();
    return causes;
  }
  // What could not be undone waits for the next installation's recovery; a journal that
  // cannot be rewritten stays whole, and undoing a step twice finds nothing to do.
  try {
    Rewrite(failed);
  } catch (const std::exception&) {
  }
  close(fd_);
  fd_ = -1;
  close(reserve_fd_);
  reserve_fd_ = -1;
  unlink((folder_ + "/reserve").c_str());
  return causes;
}

std::vector<std::string> Journal::RollBackTo(size_t mark) {
  if (ftruncate(reserve_fd_, 0) == 0) reserved_ = 0;
  std::vector<std::string> causes;
  std::vector<UndoStep> failed;
  while (steps_.size() > mark) {
    if (auto cause = TryUndo(host_, steps_.back())) {
      causes.push_back(std::move(*cause));
      failed.insert(failed.begin(), steps_.back());
    }
    steps_.pop_back();
  }
  // Steps that could not be undone stay: a rollback of the whole installation tries them again.
  steps_.insert(steps_.end(), failed.begin(), failed.end());
  Rewrite(steps_);
  GrowReserve({});
  return causes;
}

void Journal::Rewrite(const std::vector<UndoStep>& steps) {
  std::string lines = JournalLine(JournalHeader{run_, product_code_, registered_}) + "\n";
  for (const UndoStep& step : steps) lines += JournalLine(step) + "\n";
  const std::string path = folder_ + "/journal", fresh = path + ".new";
  int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write the rollback journal in " + folder_ + ": " + SystemCause());
  try {
    WriteLines(fd, lines, folder_);
  } catch (...) {
    close(fd);
    unlink(fresh.c_str());
    throw;
  }
  close(fd);
  if (rename(fresh.c_str(), path.c_str()) != 0)
    throw std::runtime_error("cannot replace the rollback journal in " + folder_ + ": " + SystemCause());
  if (fd_ >= 0) close(fd_);
  fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("cannot write the rollback journal in " + folder_ + ": " + SystemCause());
}

void Journal::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (reserve_fd_ >= 0) close(reserve_fd_);
  reserve_fd_ = -1;
  std::error_code error;
  fs::remove_all(folder_, error);
}

std::vector<std::string> Journal::Recover(Host& host, const Registrations& registrations) {
  std::vector<std::string> causes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(host.records + "/runs", error)) {
    std::error_code ignored;
    fs::remove(entry.path() / "reserve", ignored);  // the room the steps below may need
    std::ifstream in(entry.path() / "journal", std::ios::binary);
    std::optional<JournalHeader> header;
    std::vector<UndoStep> steps;
    std::string line;
    for (bool first = true; std::getline(in, line) && !in.eof(); first = false) {
      if (first) header = ReadJournalHeader(line);
      else if (auto step = ReadUndoStep(line)) steps.push_back(std::move(*step));
    }
    bool committed = false;
    if (header) {
      auto record = registrations.Find(header->product_code);
      committed = record ? record->run == header->run : header->registered;
    }
    if (!committed)
      for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (auto cause = TryUndo(host, *step)) causes.push_back(std::move(*cause));
    fs::remove_all(entry.path(), ignored);
  }
  RemoveHalfWritten(host.records);
  return causes;
}

}  // namespace quillset::installer_service
