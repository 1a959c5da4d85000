#include "transfer/known_ids.h"

namespace kesrow {
namespace {

int64_t Count(const std::unordered_map<int64_t, int64_t>& m, int64_t key) {
  auto it = m.find(key);
  return it == m.end() ? 0 : it->second;
}

}  // namespace

int64_t KnownId::Total() const {
  int64_t n = unsized;
  for (const auto& [size, count] : sized) n += count;
  return n;
}

int64_t KnownId::AtSize(int64_t size) const { return unsized + Count(sized, size); }

int64_t KnownId::FreeAt(int64_t size) const { return Count(sized, size) - Count(usedAt, size); }

bool KnownId::TakeCopy(int64_t size) {
  if (size >= 0 && FreeAt(size) > 0) {
    ++usedAt[size];
    return true;
  }
  if (usedUnsized < unsized) {
    ++usedUnsized;
    return true;
  }
  return false;
}

void KnownId::Resize(int64_t from, int64_t to) {
  if (from >= 0) {
    if (auto it = sized.find(from); it != sized.end() && --it->second <= 0) sized.erase(it);
  }
  if (to >= 0) {
    ++sized[to];
    ++usedAt[to];
  } else {
    ++unsized;
    ++usedUnsized;
  }
}

IdVerdict JudgeListedId(KnownId* known, const std::vector<KnownCopy>* copies, int64_t size, bool idlessLeft) {
  if (known && !known->overCounted && known->TakeCopy(size)) return IdVerdict::Stored;
  if (copies)
    for (const KnownCopy& c : *copies)
      if (MatchableCopy(known, c, size)) return IdVerdict::ByHeader;
  return idlessLeft ? IdVerdict::ByHeader : IdVerdict::New;
}

bool MatchableCopy(const KnownId* known, const KnownCopy& c, int64_t size) {
  if (c.claimed) return false;
  if (c.size < 0) return true;  // a section that lost its id
  // A copy of its own size would have been taken already; one of another size only while
  // no message of that size took it.
  return c.size != size && known && known->FreeAt(c.size) > 0;
}

bool IsCopyOfKept(const KeptId& keep, const SectionFacts& s) {
  for (const std::string& r : keep.records)
    if (!r.empty() && (r == s.msgId || r == s.copyOf)) return true;
  // A copy of another size is another message's under a reused id.
  return s.checked && !keep.id.empty() && s.uidl == keep.id && (keep.size < 0 || s.size < 0 || s.size == keep.size);
}

KeptOutcome JudgeKeptCopies(const std::vector<KeptCopyState>& copies, bool knownGone) {
  if (copies.empty()) return knownGone ? KeptOutcome::Gone : KeptOutcome::StoreNew;
  bool allSame = true;
  for (const KeptCopyState& c : copies) {
    if (!c.read) return KeptOutcome::Keep;
    allSame = allSame && c.same;
  }
  return allSame ? KeptOutcome::Release : KeptOutcome::Replace;
}

}  // namespace kesrow
