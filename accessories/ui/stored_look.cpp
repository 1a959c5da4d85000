/*
 * Applies a stored look to a window and its labels, and a stored position and size to a window.
 * Each value that is not set is left out.
 */
#include "accessories/ui/stored_look.h"

#include "platform/core/app_error.h"

namespace kesrow {

void ApplyLabelLook(forms::Form& window, std::initializer_list<forms::Label*> labels,
                    const LabelLook& look) {
  if (look.foreColor)
    for (forms::Label* l : labels) l->SetForeColor(*look.foreColor);
  // The ground colour goes to the window alone, while the colour, font and size go to each label
  // in the list.
  if (look.backColor) window.SetBackColor(*look.backColor);
  if (look.fontName)
    for (forms::Label* l : labels) l->SetFontName(*look.fontName);
  if (look.fontSize)
    for (forms::Label* l : labels) l->SetFontSize(*look.fontSize);
}

void ApplyStoredPlace(forms::Form& window, const StoredPlace& place) {
  auto step = [](const std::optional<int64_t>& value, auto set) {
    // Each step is guarded on its own, so a value the window refuses does not stop the steps after
    // it.
    if (value) SkipIfFails([&] { set(*value); });
  };
  step(place.left, [&](int64_t n) { window.SetLeft(n); });
  step(place.top, [&](int64_t n) { window.SetTop(n); });
  step(place.height, [&](int64_t n) { window.SetHeight(n); });
  step(place.width, [&](int64_t n) { window.SetWidth(n); });
}

}  // namespace kesrow
