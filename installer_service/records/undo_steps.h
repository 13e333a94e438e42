// The steps of the rollback journal and their line format. A line is a record of
// record_text.h: the kind's name, then the kind's fields in their order; registry places are
// three fields (root and view as numbers, then the key). The journal's first line names the
// installation it belongs to. Each kind lists its fields once (Fields), for writing and for
// reading, so the two cannot disagree.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "installer_service/execute/registry_edit.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

// Undoes the making of a file: deletes it.
struct UndoDeleteFile {
  static constexpr char kName[] = "DeleteFile";
  std::string path;
  template <class Self, class Io> static void Fields(Self& self, Io& io) { io(self.path); }
};

// Puts back a file that was replaced or removed, from its backup.
struct UndoRestoreFile {
  static constexpr char kName[] = "RestoreFile";
  std::string backup, path;
  template <class Self, class Io> static void Fields(Self& self, Io& io) {
    io(self.backup);
    io(self.path);
  }
};

// Undoes the making of a folder: removes it when empty.
struct UndoRemoveFolder {
  static constexpr char kName[] = "RemoveFolder";
  std::string path;
  template <class Self, class Io> static void Fields(Self& self, Io& io) { io(self.path); }
};

// Makes a removed folder again.
struct UndoCreateFolder {
  static constexpr char kName[] = "CreateFolder";
  std::string path;
  template <class Self, class Io> static void Fields(Self& self, Io& io) { io(self.path); }
};

// Puts a value back as it was, or deletes it when it did not exist (old empty).
struct UndoRegistryValue {
  static constexpr char kName[] = "RegistryValue";
  RegistryPlace place;
  std::string name;
  std::optional<RegistryValue> old;
  template <class Self, class Io> static void Fields(Self& self, Io& io) {
    io(self.place);
    io(self.name);
    io(self.old);
  }
};

// Undoes the making of a key: deletes it when empty.
struct UndoDeleteKey {
  static constexpr char kName[] = "DeleteKey";
  RegistryPlace place;
  template <class Self, class Io> static void Fields(Self& self, Io& io) { io(self.place); }
};

// Makes a removed key again.
struct UndoCreateKey {
  static constexpr char kName[] = "CreateKey";
  RegistryPlace place;
  template <class Self, class Io> static void Fields(Self& self, Io& io) { io(self.place); }
};

using UndoStep = std::variant<UndoDeleteFile, UndoRestoreFile, UndoRemoveFolder, UndoCreateFolder, UndoRegistryValue,
                              UndoDeleteKey, UndoCreateKey>;

// The journal's first line: the installation, its product, and whether the product had a
// record as the installation started.
struct JournalHeader {
  static constexpr char kName[] = "Run";
  std::string run, product_code;
  bool registered = false;
  template <class Self, class Io> static void Fields(Self& self, Io& io) {
    io(self.run);
    io(self.product_code);
    io(self.registered);
  }
};

std::string JournalLine(const UndoStep& step);
std::string JournalLine(const JournalHeader& header);
// A line of an unknown kind or with other fields than its kind has reads as nothing.
std::optional<UndoStep> ReadUndoStep(const std::string& line);
std::optional<JournalHeader> ReadJournalHeader(const std::string& line);

}  // namespace quillset::installer_service
