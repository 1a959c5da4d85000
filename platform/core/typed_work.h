// Typed work the user has not saved, and the one rule for it: a window keeps what it last
// loaded or saved, and before a step would drop what now differs from that (the window
// closes, another item is shown in its boxes) it asks its own Yes/No question; only Yes
// lets the step go ahead. Each window keeps its own question and its own idea of what its
// work is (the composer's recipients, subject, body and attachments; a note's title and
// text; the account boxes less the default mark, ...).
#pragma once

#include <string>

namespace kesrow {

// Work compared whole: anything that differs from what was kept counts.
template <class Work>
bool LosesTypedWork(const Work& kept, const Work& now) {
  return !(now == kept);
}

// True when the step may go ahead: nothing would be lost, or the user answered Yes to
// `question`.
bool MayDropTypedWork(bool losesWork, const std::string& question);

template <class Work>
bool MayDropTypedWork(const Work& kept, const Work& now, const std::string& question) {
  return MayDropTypedWork(LosesTypedWork(kept, now), question);
}

}  // namespace kesrow
