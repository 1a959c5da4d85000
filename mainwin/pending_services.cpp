#include "mainwin/pending_services.h"

namespace kesrow {

void PlaySound(const std::string &) {}

bool UnlockMailboxForRemoval(int) { return false; }

} // namespace kesrow
