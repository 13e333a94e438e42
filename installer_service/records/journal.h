// The rollback journal of one installation. Every change to the machine is preceded by the
// step that undoes it, appended to a file in the installation's own folder of the records
// (<records>/runs/<run>/), beside the backups of files it replaces or removes. A cancel or an
// error undoes the steps in reverse order; a committed installation discards them. A journal
// left by a process that died is undone by the next installation, unless it had committed:
// the product record names that installation as its last one, or the record it started with
// is gone (a removal).
//
// A rollback cannot stop halfway: every step is tried, whatever the ones before it met, and
// the steps that failed are answered with their causes. The steps that write (registry edits
// go through the registry store's database, folders take a block) need space on a disk the
// installation may have filled, so the journal holds that space in a reserve file beside it,
// grown before each such step is recorded and deleted before anything is undone. Steps that
// failed stay in the journal for the next installation's recovery to try once more.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "installer_service/host.h"
#include "installer_service/records/registration.h"
#include "installer_service/records/undo_steps.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

class Journal {
 public:
  // registered: whether the product has a record as the installation starts (so that a
  // committed removal is told from an installation that never committed). Throws
  // std::runtime_error when the folder or the file cannot be made.
  Journal(Host& host, const std::string& run, const std::string& product_code, bool registered);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Throw std::runtime_error, with the cause, when the journal or its reserve cannot grow: the
  // change must then not be made.
  void Record(const UndoStep& step);
  // Several steps in one write, all before any of their changes.
  void Record(const std::vector<UndoStep>& steps);
  // A fresh Windows path in the backup folder, for a file about to be replaced or removed.
  std::string NewBackupPath();

  size_t step_count() const { return steps_.size(); }
  // Undoes the steps, the last first; step_undone (when given) is told of each. Answers why
  // steps could not be undone, in the order they were tried; the journal is discarded when
  // there are none, else it keeps those steps for the next installation.
  std::vector<std::string> RollBack(const std::function<void()>& step_undone = {});
  // Undoes the steps recorded after the first `mark` ones (a part of the installation that
  // may fail on its own) and leaves the journal as it was at the mark, on disk too. Answers
  // why steps could not be undone.
  std::vector<std::string> RollBackTo(size_t mark);
  void Discard();

  // Undoes the journals that processes which died left behind (or rollbacks that could not
  // finish), and removes them all with what other killed writers of the records left: kept
  // packages and records half written. A last line without its line feed was cut by the
  // death: its change was never made. Answers why steps could not be undone; this second try
  // is their last.
  static std::vector<std::string> Recover(Host& host, const Registrations& registrations);

 private:
  Host& host_;
  std::string run_;
  std::string product_code_;
  bool registered_;
  // Writes the journal anew with these steps, beside the old one and then in its place, so
  // that a process that dies meanwhile leaves one whole journal or the other.
  void Rewrite(const std::vector<UndoStep>& steps);
  void GrowReserve(const std::vector<UndoStep>& steps);

  std::string folder_;  // host
  int fd_ = -1;
  int reserve_fd_ = -1;
  uint64_t reserved_ = 0;  // bytes the reserve holds
  uint64_t reserve_needed_ = 0;
  std::vector<UndoStep> steps_;
  int backups_ = 0;
};

}  // namespace quillset::installer_service
