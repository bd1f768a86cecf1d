// The files a load left on this node, named from the table's ids alone:
// its base name (from the load's location file, or its temporary path)
// with a suffix, and what the node's load list says of the table.
#pragma once

#include <stdint.h>

#include "sqluint.h"

struct sqle_agent_privatecb;

// The base name of the table's load files: with `locationOnly` the one the
// location file records, else that one or, without a location file, the
// load's temporary path under the database folder. 0 or -3508.
int sqlusLoadBaseName(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, bool locationOnly,
                      char base[SQLU_NAME_SIZE]);
// `base` and `suffix` (".msg", ".prep") into `name`: 0, or -3508 when the
// whole name does not fit (a cut name could be another file's).
int sqlusSuffixedName(const char* base, const char* suffix, char name[SQLU_NAME_SIZE]);

// The table's load-list entry on this node as the sub-agents use it.
struct sqlusLoadEntryView {
    bool found = false;
    bool running = false;  // a live load: its progress is the entry's copy
    uint8_t progress[SQLU_LOAD_PROGRESS_SIZE] = {};
};
sqlusLoadEntryView sqlusFindLoadEntry(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId);
