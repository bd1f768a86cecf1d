// The load's routines the managers call in the load's store mode: slots
// the library fills (datautil's hook table) or tests set.
#pragma once

#include "sqldlob.h"

namespace kvt::lob {

KVT_LOB_LOAD_CALLBACKS loadCallbacks();
// SQLD_LOAD_CALLBACK_MISSING with the routine's name as message token.
int missingCallback(const char* routine);

}  // namespace kvt::lob
