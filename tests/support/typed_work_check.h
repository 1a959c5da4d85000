// The check every window with typed work shares: a step that would drop work not saved (a
// close, another item chosen) asks the window's Yes/No question; No leaves the work as it
// was, and the same step answered Yes goes ahead.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_prompter.h"

namespace kesrow::test {

// `read` gives what the window holds (and anything else that shows the step was not taken,
// such as the window still being loaded), compared with ==. The step is taken twice, first
// answered No, then Yes; the caller checks what the second one did.
template <class Step, class Read>
void ExpectAsksBeforeDroppingWork(FakePrompter& prompter, const std::string& question,
                                  Step&& step, Read&& read) {
  prompter.shown.clear();
  const auto before = read();
  prompter.msgAnswers = {MsgResult::No};
  step();
  EXPECT_TRUE(read() == before) << "No keeps the work and what shows it";
  ASSERT_EQ(prompter.MsgBoxTexts(), std::vector<std::string>{question});
  EXPECT_EQ(prompter.shown.front().buttons, MsgButtons::YesNo);
  prompter.msgAnswers = {MsgResult::Yes};
  step();
  EXPECT_EQ(prompter.MsgBoxTexts(), (std::vector<std::string>{question, question}));
  prompter.msgAnswers.clear();
}

}  // namespace kesrow::test
