#include "platform/CoreDumps.h"

// Windows writes no dump of its own accord; Windows Error Reporting is the user's to set.
CoreDumpGuard::CoreDumpGuard() = default;
CoreDumpGuard::~CoreDumpGuard() = default;

bool CoreDumpGuard::coreDumpsPossible() {
    return false;
}
