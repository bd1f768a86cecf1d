// Test support: a tag file read through Euit_Tagfile from end to end, as the
// import reads it, with what it gave written down: each tag set in a short
// text form, each checkpoint committed, and how the reading ended.
#pragma once

#include <string>
#include <vector>

#include "Euit_Tagset.h"
#include "ZQRC.h"
#include "chkpid.h"

namespace zqtest {

struct TagFileRun {
    // In order: "set <type> <tags>" per tag set (describeTagset; the type is
    // get_tagset_type's, or the code it raised) and "commit <n>" per
    // checkpoint committed.
    std::vector<std::string> events;
    // What ended the reading: 13004 when the file was read to its end, else
    // the failure returned or raised (by init, readFirst or get_next_tagset).
    ZQRC end;
    int sets = 0;  // tag sets handed out
    std::vector<Euit_Tagset> tagsets;  // the tag sets themselves, in order
};

// Reads the tag file, its import log going to logDir, from the restart
// checkpoint on (0: from the start).
TagFileRun readTagFile(const std::string& path, const std::string& logDir, Chkpid restart = 0);

// "KIND NAME(value) NEST{SUB(value) ...}" per tag, joined by " | ", values
// in UTF-8: "ACTION OBJINST(MERGE) | OBJECT TYPE(TABLES) | INSTANCE ...".
std::string describeTagset(const Euit_Tagset& set);
// The parameters alone: "NAME(value) NEST{SUB(value)}", joined by blanks.
std::string describeParms(const Euit_ParmList& parms);

}  // namespace zqtest
