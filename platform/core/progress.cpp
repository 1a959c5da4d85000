/*
 * Holds the bar mainBar returns; a null SetMainBar falls back to a do-nothing bar.
 */
#include "platform/core/progress.h"

namespace kesrow {
namespace {

ProgressView silentBar;
ProgressView* currentBar = &silentBar;

}  // namespace

ProgressView& mainBar() { return *currentBar; }
void SetMainBar(ProgressView* bar) { currentBar = bar ? bar : &silentBar; }

}  // namespace kesrow
