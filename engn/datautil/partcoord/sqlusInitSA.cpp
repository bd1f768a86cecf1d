// The init sub-agent's checks of the input names.
#include "sqlusInitSA.h"

#include <stdio.h>
#include <string.h>

#include "kvtnumbers.h"
#include "sqlofile.h"
#include "sqluint.h"
#include "sqlusFlagsWord.h"
#include "sqlusTrace.h"

namespace {

// Checks that input files can be read on this node and forms the names that differ by node. The
// check takes names exactly as given, so a name that needs the node's suffix must carry it
// beforehand: sqlusNeedsPartitionSuffix decides, sqlusAddPartitionSuffix builds it. None of them
// keeps state.
const char* const kModule = "sqlusInitSA";

// The underlying code goes only to the diagnostics; the caller gets the one input file code, with
// the name as its token.
int refuse(const char* text, const char* name, int32_t code, int32_t line, sqlca* ca) {
    (void)sqluReportErrToDiag(text, code, 0, line, kModule);
    (void)sqluReportErrToDiag(name, SQLUS_RC_INPUT_FILE, 0, line, kModule);
    // Capped because the token's length travels in 16 bits.
    const uint16_t length = uint16_t(strnlen(name, 0xFFFF));
    const char* tokens[1] = {name};
    if (ca) (void)sqlulumw(nullptr, SQLUS_RC_INPUT_FILE, 1, &length, tokens, SQLUS_INIT_PROBE, ca, 1);
    return SQLUS_RC_INPUT_FILE;
}

int checkOne(const char* name, sqlca* ca) {
    uint32_t attributes = 0;
    if (int rc = sqloFileAttrib(name, &attributes)) return refuse("Error Opening data file", name, rc, __LINE__, ca);
    if (attributes & SQLO_ATTR_FOLDER) return refuse("Input media is a directory", name, 0, __LINE__, ca);
    // Pipes and devices are read by the load itself; opening one here
    // could take a writer's data or block.
    if (!(attributes & SQLO_ATTR_FILE) || (attributes & (SQLO_ATTR_DEVICE | SQLO_ATTR_FIFO))) return 0;
    SQLO_FHANDLE handle = -1;
    if (int rc = sqloopenp(name, SQLO_OPEN_READ | SQLO_OPEN_NO_LINK, 0, &handle))
        return refuse("Error Opening data file", name, rc, __LINE__, ca);
    if (int rc = sqloclose(handle)) return refuse("Error Accessing data file", name, rc, __LINE__, ca);
    return 0;
}

}  // namespace

int sqlusAllFilesOpenable(const char* const* names, int32_t count, sqlca* ca) {
    sqlusTraceScope trace(sqlusTracePoint(3150));
    for (int32_t i = 0; i < count; ++i) {
        // A null name is skipped, and the first name that fails ends the check.
        if (!names[i]) continue;
        if (int rc = checkOne(names[i], ca)) return trace.exit(rc);
    }
    return trace.exit(0);
}

bool sqlusNeedsPartitionSuffix(uint16_t flagsWord, bool singleStream, int32_t actionCode, char optionsStatus) {
    if (flagsWord & (SQLUS_PHASE_PARTITION | SQLUS_PHASE_PREPART | SQLUS_PHASE_COORD_FEED)) return false;
    if (singleStream || actionCode == 4 || actionCode == 6 || actionCode == 8) return false;
    // Action 5 gets the suffix only with status 'L'.
    return !(actionCode == 5 && optionsStatus != 'L');
}

int sqlusAddPartitionSuffix(const char* name, int32_t node, char* out, size_t room) {
    if (!name || node < 0 || node > 999) return SQLUS_RC_INPUT_FILE;
    const int n = snprintf(out, room, "%s.%03d", name, int(node));
    // snprintf returns the length it needed: "data.del" on node 7 gives "data.del.007", 12
    // characters, so room must be at least 13.
    if (n < 0 || size_t(n) >= room) return SQLUS_RC_INPUT_FILE;
    return 0;
}
