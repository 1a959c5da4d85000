// What a drop from outside a control carries.
#pragma once

#include <string>
#include <vector>

namespace kesrow::forms {

struct DropData {
  std::string text;                // the plain-text form as bytes (UTF-8, CR LF); "" if none
  std::vector<std::string> files;  // local paths of a file list, as the file system spells them
};

}  // namespace kesrow::forms
