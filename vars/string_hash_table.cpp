/*
 * A case-optional hash table whose entries sit in singly linked chains owned through unique_ptr
 * from the bucket vector. Set looks an entry up by hash and then by name, replaces the value in
 * place or pushes a new chain head, and grows the table first when needed. Each Enumerator raises
 * a mutable counter that Set and Clear check, so changes throw while any enumerator lives.
 */
#include "vars/string_hash_table.h"

#include <cmath>

#include "platform/text_case.h"

namespace quillset::vars {
uint32_t NameHash(std::string_view name, bool case_sensitive) {
  uint32_t code = 0;
  for (unsigned char c : name) {
    // c is unsigned, so bytes 0x80 and above are mixed in as 128-255 without sign extension.
    code = (code << 5) | (code >> 27);
    code ^= case_sensitive ? c : static_cast<unsigned char>(platform::LowerAscii(static_cast<char>(c)));
  }
  return code;
}

TStringHashTable::TStringHashTable(bool case_sensitive, double load_factor, size_t initial_buckets, bool fixed)
    : case_sensitive_(case_sensitive), load_factor_(load_factor), fixed_(fixed) {
  // The negated form also rejects NaN, for which both comparisons are false.
  if (!(load_factor >= 0.1 && load_factor <= 7.0)) throw HashTableError("Argument out of range");
  // With zero buckets the threshold is 0, so the first new entry either grows the table to 32
  // buckets or, for a fixed table, throws.
  buckets_.resize(initial_buckets);
}

void TStringHashTable::CheckNotIterating() const {
  if (open_enumerators_ > 0) throw HashTableError("Can not modify a collection while iterating");
}

TStringHashTable::Entry* TStringHashTable::FindEntry(std::string_view name, uint32_t hash) const {
  if (buckets_.empty()) return nullptr;
  for (Entry* e = buckets_[hash % buckets_.size()].get(); e; e = e->next.get()) {
    if (e->hash != hash) continue;
    if (case_sensitive_ ? e->name == name : platform::EqualsIgnoreCase(e->name, name)) return e;
  }
  return nullptr;
}

const std::string* TStringHashTable::Find(std::string_view name) const {
  Entry* e = FindEntry(name, NameHash(name, case_sensitive_));
  return e ? &e->value : nullptr;
}

void TStringHashTable::Grow() {
  // Nodes are relinked, not copied, and the stored hash is reused, so names are not hashed again;
  // clear makes the moved-from vector empty before it is resized.
  std::vector<std::unique_ptr<Entry>> old = std::move(buckets_);
  buckets_.clear();
  buckets_.resize(old.empty() ? 32 : old.size() * 2);
  for (auto& head : old) {
    while (head) {
      std::unique_ptr<Entry> e = std::move(head);
      head = std::move(e->next);
      auto& bucket = buckets_[e->hash % buckets_.size()];
      e->next = std::move(bucket);
      bucket = std::move(e);
    }
  }
}

void TStringHashTable::Set(std::string_view name, std::string_view value) {
  if (name.empty()) return;
  CheckNotIterating();
  uint32_t hash = NameHash(name, case_sensitive_);
  if (Entry* e = FindEntry(name, hash)) {
    e->value.assign(value);
    return;
  }
  // Under the default rounding mode nearbyint rounds half to even: 32 buckets at 0.75 give 24, so
  // the 25th distinct name triggers growth.
  double threshold = std::nearbyint(static_cast<double>(buckets_.size()) * load_factor_);
  if (static_cast<double>(count_) >= threshold) {
    if (fixed_) {
      if (buckets_.empty()) throw HashTableError("Hash table is fixed with size 0");
    } else {
      Grow();
    }
  }
  auto entry = std::make_unique<Entry>(Entry{hash, std::string(name), std::string(value), nullptr});
  auto& bucket = buckets_[hash % buckets_.size()];
  entry->next = std::move(bucket);
  bucket = std::move(entry);
  ++count_;
}

void TStringHashTable::Clear() {
  CheckNotIterating();
  for (auto& head : buckets_) {
    // Unlink iteratively: a long chain must not recurse through the destructors.
    while (head) head = std::move(head->next);
  }
  count_ = 0;
}

TStringHashTable::Enumerator::Enumerator(const TStringHashTable& table) : table_(table) { ++table_.open_enumerators_; }

TStringHashTable::Enumerator::~Enumerator() { --table_.open_enumerators_; }

const TStringHashTable::Entry* TStringHashTable::Enumerator::Next() {
  // bucket_ is the index of the next bucket to visit. Finishing a chain falls through to the next
  // non-empty bucket, and nullptr comes only after the last one.
  if (entry_) entry_ = entry_->next.get();
  while (!entry_ && bucket_ < table_.buckets_.size()) entry_ = table_.buckets_[bucket_++].get();
  return entry_;
}

}  // namespace quillset::vars
