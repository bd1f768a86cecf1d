#include "importrun.h"

#include "Euit_Tagfile.h"
#include "ZQOdbc.h"

namespace {
// The import is single-threaded: one run at a time, on the main thread.
Euit_Tagfile* current = nullptr;
}  // namespace

void import_log(const ZQSTRING& text) {
    if (current != nullptr) current->write_log(text);
}

Euit_Tagfile* import_tagfile() { return current; }

ZQOdbcConnect& import_connection() { return ZQOdbc::getEnv()->connections[0]; }

ImportLogScope::ImportLogScope(Euit_Tagfile& reader) { current = &reader; }

ImportLogScope::~ImportLogScope() { current = nullptr; }
