/*
 * Maps statement identifiers to statement numbers, without regard to case, through an
 * open-addressed hash table with linear probing. Build must run first: it fills the slots and a
 * table of identifier lengths seen, and returns for each identifier the number of the first
 * statement with an equal name. Find answers later lookups against the same identifiers vector,
 * which must stay unchanged in between, because slots hold only positions into it.
 */
#include "script/identifier_index.h"

#include <algorithm>

#include "vars/text_case.h"

namespace quillset::script {

namespace {
// Lengths of 256 and more share the last flag, so the length test can only reject a name, never
// confirm one.
constexpr size_t kLengthsTracked = 256;
}  // namespace

std::vector<size_t> IdentifierIndex::Build(const std::vector<std::string>& identifiers) {
  // The table size is a power of two at least twice the identifier count, so at least half the
  // slots stay empty and every probe ends. For example, 10 identifiers give 32 slots, since 16 is
  // less than 20.
  size_t size = 16;
  while (size < 2 * identifiers.size()) size *= 2;
  slots_.assign(size, Slot{});
  lengths_.assign(kLengthsTracked + 1, false);
  const vars::CaseInsensitiveHash hash;
  std::vector<size_t> first(identifiers.size());
  for (size_t n = 0; n < identifiers.size(); ++n) {
    lengths_[std::min(identifiers[n].size(), kLengthsTracked)] = true;
    size_t h = hash(identifiers[n]);
    // The low bits pick the first slot; the high 32 bits are stored so most mismatches are settled
    // without comparing strings.
    uint32_t bits = static_cast<uint32_t>(h >> 32);
    for (size_t at = h & (size - 1);; at = (at + 1) & (size - 1)) {
      Slot& slot = slots_[at];
      // A statement_plus_one of 0 marks an empty slot, which is why statement numbers are stored
      // one higher.
      if (slot.statement_plus_one == 0) {
        slot = {static_cast<uint32_t>(n + 1), bits};
        first[n] = n;
        break;
      }
      size_t other = slot.statement_plus_one - 1;
      // A name equal to an earlier one gets no slot of its own: it reports the earlier statement,
      // so Find always returns the first of duplicates.
      if (slot.hash_bits == bits && platform::EqualsIgnoreCase(identifiers[other], identifiers[n])) {
        first[n] = other;
        break;
      }
    }
  }
  return first;
}

size_t IdentifierIndex::Find(const std::vector<std::string>& identifiers, std::string_view name) const {
  // An empty table or a length no identifier has answers kNone without hashing.
  if (slots_.empty() || !lengths_[std::min(name.size(), kLengthsTracked)]) return kNone;
  const size_t size = slots_.size();
  size_t h = vars::CaseInsensitiveHash{}(name);
  uint32_t bits = static_cast<uint32_t>(h >> 32);
  for (size_t at = h & (size - 1);; at = (at + 1) & (size - 1)) {
    const Slot& slot = slots_[at];
    // Reaching an empty slot ends the probe chain, so the name is absent.
    if (slot.statement_plus_one == 0) return kNone;
    size_t statement = slot.statement_plus_one - 1;
    if (slot.hash_bits == bits && platform::EqualsIgnoreCase(identifiers[statement], name)) return statement;
  }
}

}  // namespace quillset::script
