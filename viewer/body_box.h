// The box the viewer shows a body in: the rich-text box where the window layer has it, a
// read-only multi-line text box (plain text only) until then.
#pragma once

#if __has_include("platform/forms/rich_text_box.h")
#include "platform/forms/rich_text_box.h"
#define KESROW_VIEWER_RICH_TEXT 1
namespace kesrow {
using BodyBox = forms::RichTextBox;
}
#else
#include "platform/forms/controls.h"
#define KESROW_VIEWER_RICH_TEXT 0
namespace kesrow {
using BodyBox = forms::TextBox;
}
#endif
