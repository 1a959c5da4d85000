// What earlier checks of an account stored or dropped, by server id, and how a listed
// message is judged by it: passed over as stored, fetched as new, or judged by its header
// (its id is known with another size, or sections lost their ids when the index was rebuilt);
// and what a kept message fetched again and proven whole does with its copies. Pure: the check reads the files and asks the server; these only decide.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/server_ids.h"

namespace kesrow {

// How often earlier checks stored (or dropped) an id: copies without the server's size
// (older copies, older dropped-id lines) and copies by the size the server gave then; and
// how many of them this listing's messages were taken for so far.
struct KnownId {
  int64_t unsized = 0;
  std::unordered_map<int64_t, int64_t> sized;
  int64_t usedUnsized = 0;
  std::unordered_map<int64_t, int64_t> usedAt;
  // A message of the listing with this id found no copy where one of its size was: none of
  // the id's messages is proven stored from then on.
  bool overCounted = false;

  int64_t Total() const;
  int64_t AtSize(int64_t size) const;     // the copies that prove a message of that size
  int64_t FreeAt(int64_t size) const;     // of the copies of that size, those not taken
  // Takes a copy for a message of that size: one of its size first, else one without a
  // size. False when none is left.
  bool TakeCopy(int64_t size);
  // A copy of size `from` turns out to be a message now of size `to` (taken for it).
  void Resize(int64_t from, int64_t to);
};

// One copy the header rule may compare a message with: a stored record (an index section,
// named by its MsgID) or a dropped message's line.
struct KnownCopy {
  int64_t size = -1;     // LIST's size then; -1 for a section that lost its id
  std::string msgId;     // of its index section; "" for a dropped message
  int64_t dropped = -1;  // its line among the check's dropped ids; -1 for a record
  std::string proof;     // HeaderProof of its header ("" until a record's is read)
  bool claimed = false;  // matched to a message of this listing by its header
};

enum class IdVerdict {
  Stored,    // passed over (a copy is taken for it)
  New,       // fetched and stored
  ByHeader,  // its header decides: the same message as one of the copies, or another
};

// The next message of this listing with this id, of LIST's size `size` (-1 for none):
// stored while a copy of that size (or one without a size) is left; otherwise judged by its
// header while a copy of the id at another size, or a section without an id, is left.
IdVerdict JudgeListedId(KnownId* known, const std::vector<KnownCopy>* copies, int64_t size, bool idlessLeft);

// Whether copy c may still be matched by its header to a message of size `size`.
bool MatchableCopy(const KnownId* known, const KnownCopy& c, int64_t size);

// The first matchable copy whose proof is `proof`; a record's proof is asked of proofOf
// when it is not known yet (and kept). Null when none.
template <class ProofOf>
KnownCopy* SameCopy(const KnownId* known, std::vector<KnownCopy>& copies, std::string_view proof, int64_t size,
                    ProofOf&& proofOf) {
  for (KnownCopy& c : copies) {
    if (!MatchableCopy(known, c, size)) continue;
    if (c.proof.empty()) c.proof = proofOf(c);
    if (c.proof == proof) return &c;
  }
  return nullptr;
}

// ---- A kept message (krkeep) fetched again and proven whole

// What an index section says of itself, for finding the copies of a kept message.
struct SectionFacts {
  bool checked = false;  // in the checked mailbox
  std::string uidl;      // as written
  int64_t size = -1;     // its ServerSize; -1 for none
  std::string msgId, copyOf;
};
// Whether the section holds a copy of the message the keep names: one of the records stored
// of it, a copy made of one of those, or a section of the checked mailbox with its id and
// its size (or no size on either side).
bool IsCopyOfKept(const KeptId& keep, const SectionFacts& section);

enum class KeptOutcome {
  Keep,      // a copy could not be read: nothing is known, and the keep stays
  Release,   // every copy is the message as proven: the keep goes
  Replace,   // the copies that differ take the proven one's data in their place; the keep goes
  Gone,      // no copy is left of what was stored: nothing is stored, and the keep goes
  StoreNew,  // no copy found, and nothing says this message's copy is gone: stored as new
};
struct KeptCopyState {
  bool read = false;  // its record could be read as it is stored
  bool same = false;  // and holds the proven message, header and body, in the stored form
};
// knownGone: what was stored of it is known to be this message (the keep's or a filter's
// dropped line names its header).
KeptOutcome JudgeKeptCopies(const std::vector<KeptCopyState>& copies, bool knownGone);

}  // namespace kesrow
