/*
 * Thin wrappers over the SQLite C API in which every failure throws runtime_error carrying the
 * statement or step together with SQLite's message. Statement owns a prepared statement and
 * finalizes it when destroyed. Transaction begins in its constructor and rolls back in its
 * destructor unless Commit succeeded, so an exception or early return leaves the database
 * unchanged.
 */
#include "platform/posix/sqlite_db.h"

#include <algorithm>
#include <stdexcept>

namespace quillset::platform::posix {

void ThrowSqlite(sqlite3* db, const std::string& what) {
  throw std::runtime_error("registry store: " + what + ": " + sqlite3_errmsg(db));
}

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) ThrowSqlite(db, sql);
}

void ExecWaitingForLock(sqlite3* db, const char* sql, int timeout_ms) {
  int waited_ms = 0;
  // Delays double from 1 ms up to a cap of 50 ms (1, 2, 4, …, 32, 50, 50); the total waited is
  // what sqlite3_sleep reports.
  for (int delay_ms = 1;; delay_ms = std::min(delay_ms * 2, 50)) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    // Masking off the extended code counts every SQLITE_BUSY variant as busy; any other error, or
    // an exhausted timeout, throws.
    if ((rc & 0xFF) != SQLITE_BUSY || waited_ms >= timeout_ms) ThrowSqlite(db, sql);
    waited_ms += sqlite3_sleep(delay_ms);
  }
}

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) ThrowSqlite(db, sql);
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::Bind(int index, int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) ThrowSqlite(db_, "bind");
  return *this;
}

Statement& Statement::Bind(int index, const std::string& text) {
  // SQLITE_TRANSIENT has SQLite copy the bytes, so the caller's string may go away before Step
  // runs.
  if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    ThrowSqlite(db_, "bind");
  return *this;
}

Statement& Statement::BindBlob(int index, const std::string& data) {
  // An empty blob must not become NULL: bind a zero-length blob explicitly.
  int rc = data.empty() ? sqlite3_bind_zeroblob(statement_, index, 0)
                        : sqlite3_bind_blob(statement_, index, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) ThrowSqlite(db_, "bind");
  return *this;
}

bool Statement::Step() {
  int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Every result other than a row or done throws, so Run also throws on failure.
  ThrowSqlite(db_, sqlite3_sql(statement_));
}

void Statement::Run() {
  while (Step()) {
  }
}

int64_t Statement::Int(int column) { return sqlite3_column_int64(statement_, column); }

std::string Statement::Text(int column) {
  // Reading the column as a blob keeps embedded NUL bytes; a NULL column gives an empty string.
  const void* data = sqlite3_column_blob(statement_, column);
  int size = sqlite3_column_bytes(statement_, column);
  return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

Transaction::Transaction(sqlite3* db, bool write) : db_(db) { Exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN"); }

Transaction::~Transaction() {
  // The destructor must not throw, so the result of the rollback is ignored.
  if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  // done_ is set only after COMMIT succeeds, so after a failed commit the destructor still rolls
  // back.
  Exec(db_, "COMMIT");
  done_ = true;
}

}  // namespace quillset::platform::posix
