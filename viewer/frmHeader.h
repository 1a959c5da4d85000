// The raw-header window: the whole header of a message as plain text, read-only.
#pragma once

#include <string>

#include "platform/forms/form.h"
#include "platform/forms/rich_text_box.h"

namespace kesrow {

class frmHeader : public forms::Form {
 public:
  frmHeader();
  forms::RichTextBox txtRTF{*this};
  // A new header window showing `header`, modeless.
  static frmHeader& ShowHeader(const std::string& header);

 protected:
  void Form_Resize() override;
};

}  // namespace kesrow
