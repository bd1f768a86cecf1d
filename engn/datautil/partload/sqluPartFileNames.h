// The names a partitioned load's partitioning and load sub-agents need for
// the user-exit input: its pipe object with the pipes created, and the name
// list (text 2 of the partitioned-load input, the temporary directory,
// text 1, the transfer pipe name, the number of input files in decimal,
// each input file name, then an empty string).
#pragma once

#include <stdint.h>

#include "sqluCSection.h"
#include "sqluMediaSection.h"

class sqluMppLoadInput;
class sqluPipe;
struct sqle_agent_privatecb;

// What the request descriptor gives the names.
struct sqluPartFileNamesSource {
    const sqluMediaSection* inputs = nullptr;  // the load's first media list
    sqluMppLoadInput* mppInput = nullptr;      // its texts 1 to 3 (3: the temporary directory)
    const char* tempFilesPath = nullptr;       // the load's temporary files path
    uint16_t poolId = 0;
    uint16_t objectId = 0;
    SQLO_MEM_POOL pool = nullptr;              // the descriptor's
};

// The names section: its own pool, the name list, the input section, the
// pipe list whose entries get the pipe names, the agent's load word.
class sqluPartFileNames final : public sqluCSection {
public:
    int iInitMembers(SQLO_MEM_POOL pool) override { return pipes.init(pool); }
    int iTermMembers() override;

    uint32_t nameListLength = 0;
    char* nameList = nullptr;
    sqluMppLoadInput* mppInput = nullptr;
    sqluMediaSection pipes;
    uint32_t loadWord = 0;
};

// The seven steps: 0 with `*pipeOut` the pipe object (the caller's to
// release and free through sqluFreePipeObject), or a code.
int sqluBuildPartFileNames(const sqluPartFileNamesSource* source, sqluPartFileNames* names,
                           struct sqle_agent_privatecb* agent, sqluPipe** pipeOut);
void sqluFreePipeObject(sqluPipe* pipe);
