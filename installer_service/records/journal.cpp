#include "installer_service/records/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "installer_service/execute/registry_edit.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Clang before 17 deduces no aggregate's template arguments by itself.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Carries out one undo step; a step whose change never happened (the process died between
// the two) finds nothing to undo and does nothing.
void Undo(Host& host, const UndoStep& step) {
  std::visit(Overloaded{
                 [&](const UndoDeleteFile& file) { host.files.DeleteFile(file.path); },
                 [&](const UndoRestoreFile& file) {
                   if (!host.files.FileExists(file.backup)) return;
                   host.files.DeleteFile(file.path);
                   host.files.MoveFile(file.backup, file.path);
                 },
                 [&](const UndoRemoveFolder& folder) { host.files.RemoveDirectory(folder.path); },
                 [&](const UndoCreateFolder& folder) { host.files.CreateDirectories(folder.path); },
                 [&](const UndoRegistryValue& value) {
                   if (value.old)
                     WriteValue(host.registry, value.place, {value.name, value.old->type, value.old->data});
                   else
                     DeleteValue(host.registry, value.place, value.name);
                 },
                 [&](const UndoDeleteKey& key) { DeleteKeyIfEmpty(host.registry, key.place); },
                 [&](const UndoCreateKey& key) { CreateKey(host.registry, key.place); },
             },
             step);
}

// Writes lines straight to the file (no user-space buffer): a process killed after this
// leaves them for the next installation.
void WriteLines(int fd, const std::string& lines, const std::string& folder) {
  size_t done = 0;
  while (done < lines.size()) {
    ssize_t written = write(fd, lines.data() + done, lines.size() - done);
    if (written <= 0) throw std::runtime_error("cannot write the rollback journal in " + folder);
    done += static_cast<size_t>(written);
  }
}

}  // namespace

Journal::Journal(Host& host, const std::string& run, const std::string& product_code, bool registered)
    : host_(host), run_(run), product_code_(product_code), registered_(registered), folder_(host.records + "/runs/" + run) {
  std::error_code error;
  std::filesystem::create_directories(folder_ + "/backup", error);
  fd_ = open((folder_ + "/journal").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) throw std::runtime_error("cannot write the rollback journal in " + folder_);
  WriteLines(fd_, JournalLine(JournalHeader{run, product_code, registered}) + "\n", folder_);
}

Journal::~Journal() {
  if (fd_ >= 0) close(fd_);
}

void Journal::Record(const UndoStep& step) { Record(std::vector<UndoStep>{step}); }

void Journal::Record(const std::vector<UndoStep>& steps) {
  std::string lines;
  for (const UndoStep& step : steps) lines += JournalLine(step) + "\n";
  WriteLines(fd_, lines, folder_);
  steps_.insert(steps_.end(), steps.begin(), steps.end());
}

std::string Journal::NewBackupPath() {
  return host_.paths.ToWindows(folder_ + "/backup/" + std::to_string(++backups_));
}

void Journal::RollBack(const std::function<void()>& step_undone) {
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    Undo(host_, *step);
    if (step_undone) step_undone();
  }
  steps_.clear();
  Discard();
}

void Journal::RollBackTo(size_t mark) {
  while (steps_.size() > mark) {
    Undo(host_, steps_.back());
    steps_.pop_back();
  }
  // The journal is written anew beside the old one and put in its place, so that a process
  // that dies meanwhile leaves one whole journal or the other.
  std::string lines = JournalLine(JournalHeader{run_, product_code_, registered_}) + "\n";
  for (const UndoStep& step : steps_) lines += JournalLine(step) + "\n";
  const std::string path = folder_ + "/journal", fresh = path + ".new";
  int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write the rollback journal in " + folder_);
  try {
    WriteLines(fd, lines, folder_);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  if (rename(fresh.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot replace the rollback journal in " + folder_);
  if (fd_ >= 0) close(fd_);
  fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("cannot write the rollback journal in " + folder_);
}

void Journal::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

void Journal::Recover(Host& host, const Registrations& registrations) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(host.records + "/runs", error)) {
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
      for (auto step = steps.rbegin(); step != steps.rend(); ++step) Undo(host, *step);
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace quillset::installer_service
