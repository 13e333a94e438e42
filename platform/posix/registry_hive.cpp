/*
 * Keeps a registry-like tree of keys and values in a SQLite file. Keys are rows linked to a parent
 * id, and values are rows tied to a key id. Names are stored twice, once as given and once folded
 * to upper case, so lookups ignore case while listings keep the first spelling. Every public
 * method locks mutex_ and then calls Open, which opens the file on first use and, on a fresh file,
 * writes the schema and the seed. Without a store, reads return empty results or only the root,
 * while writes throw through OpenForWriting. The *Locked helpers expect the caller to hold the
 * mutex and, for writes, a transaction.
 */
#include "platform/posix/registry_hive.h"

#include <filesystem>
#include <stdexcept>

#include "platform/posix/sqlite_db.h"
#include "platform/text_case.h"

namespace quillset::platform::posix {

namespace {

// Bounds both SQLite's busy handler and the retries of the journal-mode switch in Open.
constexpr int kBusyTimeoutMs = 60000;

// The UNIQUE constraints make sibling keys, and the values of one key, distinct regardless of
// case; the value upsert depends on UNIQUE(key, folded). A user_version of 1 marks a store whose
// schema has been written, and Open writes the schema only while it still reads 0.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, folded TEXT NOT NULL, UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, folded));"
    "PRAGMA user_version = 1;";

// "SOFTWARE\Classes" -> {"SOFTWARE", "Classes"}
std::vector<std::string> SplitKey(const std::string& key) {
  // Empty segments are skipped, so "A\\B", "\A\B\" and "A\\\B" all give {"A", "B"}, and "" gives
  // an empty path, which FindLocked resolves to the root.
  std::vector<std::string> names;
  size_t start = 0;
  // The "<=" lets the text after the last backslash be taken: for "A\B", end becomes npos (mapped
  // to 2) and "B" is pushed before start passes the size.
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    if (end > start) names.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

int64_t UserVersion(sqlite3* db) {
  Statement query(db, "PRAGMA user_version");
  // A missing row counts as 0, the same as a store whose schema was never written.
  return query.Step() ? query.Int(0) : 0;
}

}  // namespace

// Nothing touches the file here; the first call of any method opens it.
Hive::Hive(std::string file, std::vector<HiveSeed> seed) : file_(std::move(file)), seed_(std::move(seed)) {}

Hive::~Hive() { sqlite3_close(db_); }

bool Hive::Open() {
  // Once opened, the handle stays set, so later calls skip the work below.
  if (db_) return true;
  std::error_code ignored;
  // Errors are ignored here because a directory that cannot be made shows up as a failed open.
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ignored);
  bool writable = true;
  // Read-write is tried first and read-only after it; the handle is closed after each failed open
  // because SQLite can hand one back even when the open fails.
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    writable = false;
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      return false;
    }
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // A read-write open can still end up read-only, for example on a file without write permission.
  if (sqlite3_db_readonly(db_, "main") == 1) writable = false;
  if (!writable) {
    // A read-only store without a schema can never gain one, so it is treated as no store at all
    // and readers fall back to their defaults.
    if (UserVersion(db_) == 0) {
      sqlite3_close(db_);
      db_ = nullptr;
      return false;
    }
    return true;
  }
  // WAL lets readers go on while another process writes; NORMAL syncing keeps every committed
  // write across a crash of the process. A process creating the same hive at this moment holds
  // the write lock while it switches the journal mode; the switch here must wait for it. The
  // schema is written in a transaction that waits for the lock like every other write.
  ExecWaitingForLock(db_, "PRAGMA journal_mode = WAL", kBusyTimeoutMs);
  Exec(db_, "PRAGMA synchronous = NORMAL");
  // The version is checked inside an immediate write transaction, so when two processes create the
  // same hive, the second one waits, then reads 1 and skips the seeding.
  Transaction transaction(db_, true);
  if (UserVersion(db_) == 0) {
    Exec(db_, kSchema);
    for (const auto& key : seed_) {
      // Seed keys are created from their backslash paths, and the seed's values are stored under
      // the key that was made or found.
      KeyId id = CreateLocked(SplitKey(key.key));
      for (const auto& value : key.values) SetValueLocked(id, value);
    }
  }
  transaction.Commit();
  return true;
}

void Hive::OpenForWriting() {
  // Writers need a store, so a failed open turns into an exception here, where readers would
  // return defaults.
  if (!Open()) throw std::runtime_error("registry store: cannot create " + file_);
}

// Walks from the root one name at a time, matching the folded name under the current parent:
// {"SOFTWARE", "Classes"} first finds SOFTWARE under kRoot and then Classes under that id. An
// empty path returns the root.
std::optional<Hive::KeyId> Hive::FindLocked(const std::vector<std::string>& path) {
  KeyId id = kRoot;
  for (const auto& name : path) {
    Statement find(db_, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    find.Bind(1, id).Bind(2, UpperCase(name));
    if (!find.Step()) return std::nullopt;
    id = find.Int(0);
  }
  return id;
}

// Follows the same walk as FindLocked, but inserts each missing name with its given spelling; keys
// that already exist keep the spelling they were created with.
Hive::KeyId Hive::CreateLocked(const std::vector<std::string>& path) {
  KeyId id = kRoot;
  for (const auto& name : path) {
    Statement find(db_, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    find.Bind(1, id).Bind(2, UpperCase(name));
    if (find.Step()) {
      id = find.Int(0);
      continue;
    }
    Statement insert(db_, "INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)");
    insert.Bind(1, id).Bind(2, name).Bind(3, UpperCase(name)).Run();
    // The new row's AUTOINCREMENT id becomes the parent for the next name.
    id = sqlite3_last_insert_rowid(db_);
  }
  return id;
}

bool Hive::ExistsLocked(KeyId key) {
  // The root has no row in keys, so it is answered without a query.
  if (key == kRoot) return true;
  Statement find(db_, "SELECT 1 FROM keys WHERE id = ?1");
  find.Bind(1, key);
  return find.Step();
}

void Hive::SetValueLocked(KeyId key, const RegistryValue& value) {
  // An update keeps the value's place and first spelling.
  Statement upsert(db_,
                   "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                   " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  upsert.Bind(1, key).Bind(2, value.name).Bind(3, UpperCase(value.name)).Bind(4, int64_t{value.type});
  // BindBlob keeps empty data as a zero-length blob, which the NOT NULL column accepts.
  upsert.BindBlob(5, value.data).Run();
}

std::optional<Hive::KeyId> Hive::Find(const std::vector<std::string>& path) {
  std::lock_guard lock(mutex_);
  // Without a store, only the empty path, meaning the root, can be found.
  if (!Open()) return path.empty() ? std::optional<KeyId>(kRoot) : std::nullopt;
  // A read transaction gives the multi-query walk one consistent snapshot while other processes
  // write.
  Transaction transaction(db_, false);
  return FindLocked(path);
}

Hive::KeyId Hive::Create(const std::vector<std::string>& path) {
  std::lock_guard lock(mutex_);
  OpenForWriting();
  Transaction transaction(db_, true);
  KeyId id = CreateLocked(path);
  transaction.Commit();
  return id;
}

bool Hive::Exists(KeyId key) {
  std::lock_guard lock(mutex_);
  if (!Open()) return key == kRoot;
  return ExistsLocked(key);
}

std::optional<RegistryValue> Hive::GetValue(KeyId key, const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!Open()) return std::nullopt;
  Statement find(db_, "SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2");
  find.Bind(1, key).Bind(2, UpperCase(name));
  if (!find.Step()) return std::nullopt;
  // Text reads the data column as raw bytes, so binary values come back whole.
  return RegistryValue{find.Text(0), static_cast<uint32_t>(find.Int(1)), find.Text(2)};
}

bool Hive::SetValue(KeyId key, const RegistryValue& value) {
  std::lock_guard lock(mutex_);
  OpenForWriting();
  Transaction transaction(db_, true);
  // Checked inside the write transaction, so no other writer can delete the key between this check
  // and the write; the early return rolls back through the transaction's destructor.
  if (!ExistsLocked(key)) return false;
  SetValueLocked(key, value);
  transaction.Commit();
  return true;
}

bool Hive::DeleteValue(KeyId key, const std::string& name) {
  std::lock_guard lock(mutex_);
  OpenForWriting();
  Statement erase(db_, "DELETE FROM vals WHERE key = ?1 AND folded = ?2");
  erase.Bind(1, key).Bind(2, UpperCase(name)).Run();
  // sqlite3_changes counts the rows this DELETE removed, so 0 means there was no such value under
  // the key.
  return sqlite3_changes(db_) > 0;
}

std::vector<std::string> Hive::SubKeys(KeyId key) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  if (!Open()) return names;
  // Sorting by the folded name makes the order ignore case.
  Statement list(db_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY folded");
  list.Bind(1, key);
  while (list.Step()) names.push_back(list.Text(0));
  return names;
}

std::vector<RegistryValue> Hive::Values(KeyId key) {
  std::lock_guard lock(mutex_);
  std::vector<RegistryValue> values;
  if (!Open()) return values;
  // Rowid order is insertion order, and the upsert updates rows in place, so a changed value keeps
  // its position.
  Statement list(db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid");
  list.Bind(1, key);
  while (list.Step()) values.push_back({list.Text(0), static_cast<uint32_t>(list.Int(1)), list.Text(2)});
  return values;
}

Hive::DeleteResult Hive::Delete(const std::vector<std::string>& path, bool tree) {
  std::lock_guard lock(mutex_);
  if (!Open()) return DeleteResult::kNotFound;
  Transaction transaction(db_, true);
  auto id = FindLocked(path);
  // The root is never deleted; trying to delete it reports kNotFound.
  if (!id || *id == kRoot) return DeleteResult::kNotFound;
  if (!tree) {
    Statement child(db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    child.Bind(1, *id);
    if (child.Step()) return DeleteResult::kHasSubKeys;
  }
  // The recursive query collects the key and every descendant. Values go first, then keys, all in
  // one transaction, so a failure commits neither.
  const char* const kBelow = "WITH RECURSIVE below(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN below ON keys.parent = below.id) ";
  Statement(db_, (std::string(kBelow) + "DELETE FROM vals WHERE key IN (SELECT id FROM below)").c_str()).Bind(1, *id).Run();
  Statement(db_, (std::string(kBelow) + "DELETE FROM keys WHERE id IN (SELECT id FROM below)").c_str()).Bind(1, *id).Run();
  transaction.Commit();
  return DeleteResult::kDeleted;
}

}  // namespace quillset::platform::posix
