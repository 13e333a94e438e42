#include "installer_service/execute/file_actions.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <map>
#include <set>

#include "installer_service/execute/cabinet.h"
#include "installer_service/plan/file_names.h"
#include "installer_service/plan/file_version.h"
#include "installer_service/plan/overwrite_rules.h"
#include "platform/posix/paths/windows_path.h"
#include "platform/win_path.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

constexpr int kFileNoncompressed = 0x2000;
constexpr int kFileCompressed = 0x4000;

struct PlannedFile {
  std::string key;
  std::string component;
  std::string name;    // long name of the target
  std::string source;  // uncompressed: the source file
  std::string target;
  uint64_t size = 0;
  bool write = true;  // false: the file that is there stays (the versioning rules)
};

std::string DataText(const PlannedFile& file) {
  return "File: " + file.name + ", Directory: " + ExtractFilePath(file.target) + ", Size: " + std::to_string(file.size);
}

// A File table row with the place it installs to (empty when its component has no folder).
struct FileRow {
  std::string key, component, name, version, target;
  uint64_t size = 0;
  int attributes = 0, sequence = 0;
};

// The package's version of a file from the text of its Version column (a companion's key and
// the empty text are no version).
std::optional<FileVersion> PackageVersion(const std::string& text) {
  return text.empty() ? std::nullopt : ParseVersionText(text).version;
}

// Whether a file is there already. The names of each folder are read once and only a name
// found there is asked after: asking the file system for every file of a package maps each
// path to the host anew, reading folders on the way.
class FilesThere {
 public:
  explicit FilesThere(FileSystem& files) : files_(files) {}
  bool Has(const std::string& path) {
    const std::string folder = ExtractFilePath(path);
    auto [names, added] = folders_.try_emplace(UpperCase(folder));
    if (added)
      for (const DirectoryEntry& entry : files_.ListDirectory(folder))
        if (!entry.is_directory) names->second.insert(UpperCase(entry.name));
    return names->second.count(UpperCase(ExtractFileName(path))) && files_.FileExists(path);
  }

 private:
  FileSystem& files_;
  std::map<std::string, std::set<std::string>> folders_;  // folded folder -> folded names of its files
};

// Whether the file is written over the one at its place (see overwrite_rules.h). A companion
// file (its Version column names another file) goes with its parent: the parent's version and
// size are compared with the parent's file on disk, and a missing companion is written.
bool Writes(InstallContext& context, FilesThere& there, const std::map<std::string, FileRow>& rows,
            const FileRow& file, const std::string& mode) {
  FileSystem& files = context.host().files;
  if (!there.Has(file.target)) return true;
  const FileRow* measured = &file;
  std::string version = file.version;
  auto parent = rows.find(file.version);
  if (!PackageVersion(file.version) && parent != rows.end() && parent->first != file.key) {
    version = parent->second.version;
    if (!parent->second.target.empty()) measured = &parent->second;
    if (!there.Has(measured->target)) return true;
  } else if (!file.version.empty() && !PackageVersion(file.version)) {
    context.messenger.Verbose("The file " + file.key + " is taken as unversioned: " + ParseVersionText(file.version).problem +
                              " and names no other file.");
  }
  FileFacts existing{ReadPeFileVersion(files, measured->target).version, files.FileSize(measured->target).value_or(0)};
  OverwriteDecision decision = DecideOverwrite(mode, {PackageVersion(version), measured->size}, existing);
  if (!decision.write)
    context.messenger.Verbose("Not writing the file " + file.target + ": " + decision.reason +
                              (measured != &file ? " (its companion parent " + measured->target + " decides)" : "") + ".");
  return decision.write;
}

// A file's short and long names must both be names Windows can give it.
void CheckFileName(const std::string& key, const std::string& names) {
  for (bool short_name : {true, false}) {
    const std::string name = LongName(names, short_name);
    const std::string why = WhyForbiddenName(name);
    if (why.empty()) continue;
    std::string shown;  // control characters would break the log's line
    for (unsigned char c : name) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      shown += c < 0x20 ? std::string(code) : std::string(1, static_cast<char>(c));
    }
    throw InstallFailure("The file " + key + " has a name Windows does not allow, \"" + shown + "\": " + why + ".");
  }
}

void CheckTarget(InstallContext& context, const std::string& target) {
  if (!context.host().paths.ToHost(target)) throw InstallFailure("The folder of " + target + " lies on no drive.");
}

// The deepest host folder that holds all the given ones.
std::string CommonFolder(const std::vector<std::string>& folders) {
  std::string common = folders.front();
  for (const std::string& folder : folders) {
    while (!(folder == common || (folder.rfind(common, 0) == 0 && (common == "/" || folder[common.size()] == '/')))) {
      size_t slash = common.rfind('/');
      common = slash == 0 || slash == std::string::npos ? "/" : common.substr(0, slash);
    }
  }
  return common;
}

// A row of the Media table: the files up to its last sequence number are in its cabinet.
struct MediaRow {
  int disk_id = 0;
  int last_sequence = 0;
  std::string cabinet;  // "#name" for a cabinet embedded in a package
};

// Whether a patch brought the Media row: its own Media table holds the row as it is now.
bool CarriesMediaRow(PackageDatabase& patch, const MediaRow& media) {
  if (!patch.HasTable("Media")) return false;
  const Field disk{Field::Kind::kInteger, media.disk_id, ""};
  auto rows = patch.Query("SELECT `Cabinet` FROM `Media` WHERE `DiskId`=?", {disk}).rows;
  return !rows.empty() && rows[0].Text(0) == media.cabinet;
}

// The embedded cabinet of a Media row. A row a patch brought is read from the last patch that
// carries it: a patch's cabinet may bear the name of one in the package, and then holds the
// patch's contents. Other rows are read from the first package that holds their cabinet: the
// package itself, then the patches. A patch is opened into `patch`, which must outlive the
// stream.
std::unique_ptr<PackageStream> OpenEmbeddedCabinet(Session& session, const MediaRow& media,
                                                   std::unique_ptr<PackageDatabase>& patch) {
  const std::string stream = media.cabinet.substr(1);
  auto open = [&](const std::string& package) -> PackageDatabase* {
    if (package == session.package_host) return session.database.get();
    patch = PackageDatabase::Open(package, PackageDatabase::Mode::kReadOnly);
    return patch.get();
  };
  // A package whose streams cannot be read holds no cabinet to take.
  for (auto source = session.stream_sources.rbegin(); source != session.stream_sources.rend(); ++source) {
    if (*source == session.package_host) continue;
    try {
      PackageDatabase* database = open(*source);
      if (!CarriesMediaRow(*database, media)) continue;
      if (auto found = database->OpenStream(stream)) return found;
    } catch (const PackageError&) {
    }
  }
  for (const std::string& package : session.stream_sources) {
    try {
      if (auto found = open(package)->OpenStream(stream)) return found;
    } catch (const PackageError&) {
    }
  }
  return nullptr;
}

// Extracts one cabinet's planned files straight into their folders. Files that are there
// already are moved to backups first; the undo steps of all of them are journaled before any
// is touched.
void InstallFromCabinet(InstallContext& context, const MediaRow& media, const std::vector<PlannedFile>& planned,
                        StepProgress& progress) {
  Host& host = context.host();
  std::vector<const PlannedFile*> writes;
  for (const PlannedFile& file : planned) {
    if (file.write) writes.push_back(&file);
    else progress.Advance(DataText(file), file.size);
  }
  if (writes.empty()) return;

  // Each folder once: created (and recorded), mapped to the host, its names read so that a
  // file is found without regard to case as the platform finds it.
  struct Folder {
    std::string host;
    std::map<std::string, std::string> names;  // folded name -> name on disk
  };
  std::map<std::string, Folder> folders;
  for (const PlannedFile* file : writes) {
    std::string folder = ExtractFilePath(file->target);
    if (folders.count(folder)) continue;
    CreateFolderRecorded(context, folder);
    auto mapped = host.paths.ToHost(folder);
    if (!mapped) throw InstallFailure("The folder " + folder + " lies on no drive.");
    Folder& entry = folders[folder];
    entry.host = *mapped;
    while (entry.host.size() > 1 && entry.host.back() == '/') entry.host.pop_back();
    std::error_code error;
    for (const auto& existing : std::filesystem::directory_iterator(entry.host, error))
      entry.names[UpperCase(existing.path().filename().string())] = existing.path().filename().string();
  }
  struct Target {
    std::string windows, host;
    bool exists;
  };
  std::map<std::string, Target> targets;  // File key -> where it goes
  std::vector<UndoStep> steps;
  std::vector<std::pair<std::string, std::string>> backups;  // host target -> host backup
  for (const PlannedFile* file : writes) {
    std::string folder = ExtractFilePath(file->target);
    const Folder& entry = folders.at(folder);
    auto existing = entry.names.find(UpperCase(file->name));
    std::string name = existing == entry.names.end() ? file->name : existing->second;
    Target target{folder + name, entry.host + "/" + name, existing != entry.names.end()};
    if (target.exists) {
      std::string backup = context.undo().NewBackupPath();
      steps.push_back(UndoRestoreFile{backup, target.windows});
      backups.emplace_back(target.host, host.paths.ToHost(backup).value_or(""));
    } else {
      steps.push_back(UndoDeleteFile{target.windows});
    }
    targets[file->key] = target;
  }
  context.undo().Record(steps);
  for (const auto& [from, to] : backups)
    if (to.empty() || std::rename(from.c_str(), to.c_str()) != 0) throw InstallFailure("Could not replace the file " + from + ".");

  std::unique_ptr<PackageDatabase> patch;  // holds the package of an embedded cabinet while it is read
  std::unique_ptr<PackageStream> embedded;
  std::string cabinet_file;
  const std::string& cabinet = media.cabinet;
  if (cabinet.front() == '#') {
    embedded = OpenEmbeddedCabinet(context.session, media, patch);
    if (!embedded) throw InstallFailure("The cabinet " + cabinet.substr(1) + " is missing from the package.");
  } else {
    std::string beside = IncludeTrailingBackslash(context.session.properties.Get("SourceDir")) + cabinet;
    auto mapped = host.paths.ToHost(beside);
    if (!mapped || !host.files.FileExists(beside)) throw InstallFailure("The cabinet " + beside + " is missing.");
    cabinet_file = *mapped;
  }
  std::vector<std::string> hosts;
  for (const auto& [folder, entry] : folders) hosts.push_back(entry.host);
  const std::string root = CommonFolder(hosts);
  std::map<std::string, const PlannedFile*> wanted;
  for (const PlannedFile* file : writes) wanted[file->key] = file;
  std::set<std::string> extracted;
  try {
    auto place = [&](const std::string& entry, uint32_t) -> std::optional<std::string> {
      auto found = wanted.find(entry);
      if (found == wanted.end() || !extracted.insert(entry).second) return std::nullopt;
      progress.Advance(DataText(*found->second), found->second->size);
      return targets.at(entry).host.substr(root == "/" ? 1 : root.size() + 1);
    };
    if (embedded)
      ExtractCabinet(*embedded, cabinet, root, place);
    else
      ExtractCabinet(cabinet_file, root, place);
  } catch (const CabinetError& failure) {
    throw InstallFailure(failure.what());
  }
  for (const auto& [key, file] : wanted)
    if (!extracted.count(key)) throw InstallFailure("The file " + key + " is missing from the cabinet " + cabinet + ".");
}

}  // namespace

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  auto same = [](char a, char b) { return UpperAscii(a) == UpperAscii(b); };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

ScriptAction PlanInstallFiles(InstallContext& context) {
  ScriptAction action{"InstallFiles", "Copying new files", {}};
  Session& session = context.session;
  PackageDatabase& database = *session.database;
  if (!database.HasTable("File")) return action;
  std::vector<MediaRow> media;
  if (database.HasTable("Media"))
    for (const Row& row : database.Select("SELECT `DiskId`, `LastSequence`, `Cabinet` FROM `Media` ORDER BY `LastSequence`"))
      media.push_back({row.Integer(0, 0), row.Integer(1, 0), row.Text(2)});
  bool compressed_package = session.word_count & 2;
  bool short_names = session.word_count & 1;
  std::string mode = ReinstallMode(session.properties);

  // Every row first: a companion file's parent may belong to a component not installed now.
  std::map<std::string, FileRow> rows;
  std::vector<const FileRow*> installing;  // in sequence order
  for (const Row& row : database.Select("SELECT `File`, `Component_`, `FileName`, `FileSize`, `Version`, `Attributes`, "
                                        "`Sequence` FROM `File` ORDER BY `Sequence`")) {
    FileRow file{row.Text(0), row.Text(1), row.Text(2), row.Text(4), "", static_cast<uint64_t>(std::max(0, row.Integer(3, 0))),
                 row.Integer(5, 0), row.Integer(6, 0)};
    auto component = context.selection.components.find(file.component);
    bool installs = component != context.selection.components.end() && component->second.Installs();
    const std::string folder =
        component == context.selection.components.end() ? "" : context.directories.Target(component->second.directory);
    if (installs && folder.empty()) throw InstallFailure("The component " + file.component + " has no folder.");
    if (installs) CheckFileName(file.key, file.name);
    if (!folder.empty()) file.target = folder + LongName(file.name);
    const FileRow& placed = rows.emplace(file.key, file).first->second;
    if (installs) installing.push_back(&placed);
  }

  // By Media row: a patch's row may name the same cabinet as one of the package's.
  std::map<size_t, std::vector<PlannedFile>> by_cabinet;  // index in media -> its files
  std::vector<PlannedFile> uncompressed;
  std::set<std::string> checked;  // folders known to lie on a drive
  FilesThere there(session.host.files);
  for (const FileRow* row : installing) {
    const ComponentState& component = context.selection.components.at(row->component);
    PlannedFile file;
    file.key = row->key;
    file.component = row->component;
    file.name = LongName(row->name);
    file.size = row->size;
    file.target = row->target;
    const std::string folder = ExtractFilePath(file.target);
    if (checked.insert(folder).second) CheckTarget(context, folder);
    if (!session.patched_files.count(file.key)) file.write = Writes(context, there, rows, *row, mode);
    auto cabinet = std::find_if(media.begin(), media.end(),
                                [&](const MediaRow& candidate) { return row->sequence <= candidate.last_sequence; });
    int attributes = row->attributes;
    bool compressed = attributes & kFileCompressed ? true : attributes & kFileNoncompressed ? false : compressed_package;
    context.added.push_back({"File", file.component, file.target});
    if (compressed && cabinet != media.end() && !cabinet->cabinet.empty()) {
      by_cabinet[static_cast<size_t>(cabinet - media.begin())].push_back(std::move(file));
    } else {
      file.source = context.directories.Source(component.directory) + LongName(row->name, short_names);
      uncompressed.push_back(std::move(file));
    }
  }
  for (auto& [index, files] : by_cabinet) {
    uint64_t ticks = 0;
    std::vector<PlannedChange> parts;
    for (const auto& file : files) {
      ticks += file.size;
      parts.push_back({file.write ? StepKind::kInstallFile : StepKind::kKeepFile, file.target});
    }
    action.steps.push_back({.change = {StepKind::kExtractCabinet, media[index].cabinet},
                            .parts = std::move(parts),
                            .ticks = ticks,
                            .run = [&context, row = media[index], files = files](StepProgress& progress) {
                              InstallFromCabinet(context, row, files, progress);
                            }});
  }
  for (auto& file : uncompressed) {
    PlannedChange change = file.write ? PlannedChange{StepKind::kInstallFile, file.target, file.source}
                                      : PlannedChange{StepKind::kKeepFile, file.target};
    action.steps.push_back({.change = std::move(change),
                            .ticks = file.size,
                            .run = [&context, file](StepProgress& progress) {
                              progress.Advance(DataText(file), file.size);
                              if (!file.write) return;
                              if (!context.host().files.FileExists(file.source))
                                throw InstallFailure("The source file " + file.source + " is missing.");
                              PlaceFile(context, file.source, file.target, false);
                            }});
  }
  return action;
}

ScriptAction PlanRemoveFileItems(InstallContext& context) {
  ScriptAction action{"RemoveFiles", "Removing files", {}, kTicksPerEntry};
  std::vector<InstalledItem> items = context.ItemsToRemove("File");
  for (InstalledItem& duplicate : context.ItemsToRemove("DuplicateFile")) items.push_back(std::move(duplicate));
  for (const InstalledItem& item : items) {
    context.removed.insert(item);
    if (context.Shared(item[1])) continue;
    const std::string path = item.size() > 2 ? item[2] : "";
    action.steps.push_back({.change = {StepKind::kRemoveFile, path}, .run = [&context, path](StepProgress& progress) {
                              progress.Advance("File: " + ExtractFileName(path) + ", Directory: " + ExtractFilePath(path), 0);
                              RemoveFileRecorded(context, path);
                            }});
  }
  return action;
}

ScriptAction PlanRemoveFiles(InstallContext& context) {
  ScriptAction action = PlanRemoveFileItems(context);
  PackageDatabase& database = *context.session.database;
  if (!database.HasTable("RemoveFile")) return action;
  for (const Row& row : database.Select("SELECT `Component_`, `FileName`, `DirProperty`, `InstallMode` FROM `RemoveFile`")) {
    auto component = context.selection.components.find(row.Text(0));
    if (component == context.selection.components.end()) continue;
    int mode = row.Integer(3, 0);
    bool now = (component->second.Installs() && (mode & 1)) || (component->second.Removes() && (mode & 2));
    std::string folder = context.session.properties.Get(row.Text(2));
    if (!now || folder.empty()) continue;
    std::string pattern = LongName(row.Text(1));
    PlannedChange change = pattern.empty()
                               ? PlannedChange{StepKind::kRemoveFolder, folder}
                               : PlannedChange{StepKind::kRemoveFile, IncludeTrailingBackslash(folder) + pattern};
    action.steps.push_back({.change = std::move(change), .run = [&context, folder, pattern](StepProgress& progress) {
                              progress.Advance("File: " + pattern + ", Directory: " + folder, 0);
                              FileSystem& files = context.host().files;
                              if (pattern.empty()) {
                                if (files.RemoveDirectory(folder)) context.undo().Record(UndoCreateFolder{folder});
                                return;
                              }
                              for (const auto& entry : files.ListDirectory(folder))
                                if (!entry.is_directory && MatchesWildcard(pattern, entry.name))
                                  RemoveFileRecorded(context, IncludeTrailingBackslash(folder) + entry.name);
                            }});
  }
  return action;
}

ScriptAction PlanCreateFolders(InstallContext& context) {
  ScriptAction action{"CreateFolders", "Creating folders", {}, kTicksPerEntry};
  PackageDatabase& database = *context.session.database;
  if (!database.HasTable("CreateFolder")) return action;
  for (const Row& row : database.Select("SELECT `Directory_`, `Component_` FROM `CreateFolder`")) {
    auto component = context.selection.components.find(row.Text(1));
    if (component == context.selection.components.end() || !component->second.Installs()) continue;
    std::string folder = context.directories.Target(row.Text(0));
    if (folder.empty()) continue;
    CheckTarget(context, folder);
    action.steps.push_back({.change = {StepKind::kCreateFolder, folder},
                            .run = [&context, folder](StepProgress& progress) {
                              progress.Advance("Folder: " + folder, 0);
                              CreateFolderRecorded(context, folder);
                            }});
  }
  return action;
}

ScriptStep PlanFolderCleanup(InstallContext& context) {
  std::vector<InstalledItem> folders;
  if (context.record)
    for (const InstalledItem& item : context.record->items)
      if (item.size() > 2 && item[0] == "Folder") folders.push_back(item);
  // Deepest first, so that a parent is empty when its turn comes.
  std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a[2].size() > b[2].size(); });
  std::vector<PlannedChange> parts;
  for (const InstalledItem& item : folders) parts.push_back({StepKind::kRemoveFolder, item[2]});
  return {.change = {StepKind::kRemoveEmptyFolders},
          .parts = std::move(parts),
          .run = [&context, folders](StepProgress&) {
            bool product_goes = !context.selection.ProductRemains();
            FileSystem& files = context.host().files;
            for (const InstalledItem& item : folders) {
              if (!files.DirectoryExists(item[2])) {
                context.removed.insert(item);
                continue;
              }
              if (!files.ListDirectory(item[2]).empty()) {
                if (product_goes) context.removed.insert(item);  // someone else's files keep it
                continue;
              }
              context.undo().Record(UndoCreateFolder{item[2]});
              if (files.RemoveDirectory(item[2])) context.removed.insert(item);
            }
          }};
}

}  // namespace quillset::installer_service
