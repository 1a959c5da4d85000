/*
 * Asks the user's Yes/No question only when work would be lost; nothing lost needs no question.
 */
#include "platform/core/typed_work.h"

#include "platform/core/prompter.h"

namespace kesrow {

bool MayDropTypedWork(bool losesWork, const std::string& question) {
  return !losesWork || prompter().MsgBox(question, MsgButtons::YesNo, MsgIcon::Question,
                                         kAppTitle) == MsgResult::Yes;
}

}  // namespace kesrow
