// The composer's and the viewer's stored look and place, applied at their load.
#pragma once

#include <initializer_list>

#include "accessories/appearance.h"
#include "accessories/window_geometry.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace kesrow {

// The colour, font and size to `labels`, the ground colour to the window.
void ApplyLabelLook(forms::Form& window, std::initializer_list<forms::Label*> labels,
                    const LabelLook& look);

// Left, top, height and width in that order, each that is stored; one the window refuses
// skips its own step.
void ApplyStoredPlace(forms::Form& window, const StoredPlace& place);

}  // namespace kesrow
