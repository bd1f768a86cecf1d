// The flags word of a partitioned load: the load mode in its low four bits
// and the phases the load runs above them. The catalog sub-agent computes
// it; the coordinator builds one group of sub-agents per phase.
#pragma once

#include <stdint.h>

#define SQLUS_MODE_MASK 0xFu
#define SQLUS_PHASE_MASK 0xFFF0u
#define SQLUS_PHASE_LOAD 0x10u
#define SQLUS_PHASE_PART_FILES 0x20u
#define SQLUS_PHASE_PARTITION 0x40u
#define SQLUS_PHASE_PREPART 0x80u
#define SQLUS_PHASE_USER_EXIT 0x100u
#define SQLUS_PHASE_MINI_TASK 0x200u
#define SQLUS_PHASE_COORD_FEED 0x400u

// The load modes.
#define SQLUS_LOAD_MODE_PARTITION_AND_LOAD 0
#define SQLUS_LOAD_MODE_PARTITION_ONLY 1
#define SQLUS_LOAD_MODE_LOAD_ONLY 2
#define SQLUS_LOAD_MODE_LOAD_ONLY_VERIFY 3
#define SQLUS_LOAD_MODE_ANALYZE 4

// What the computation reads of the load.
struct sqlusFlagsInput {
    uint16_t storedWord;       // the word the caller stored (its low nibble the mode)
    bool onePartition;         // the table lies on one partition
    int32_t inputCode;         // the request's input code
    int32_t actionCode;        // the request's action code
    bool anyLoadingL;          // a loading partition has the status character 'L'
    bool coordinatorFeed;      // file-type code '5': the coordinator reads the input
    bool userExit;             // the options name a user exit command
    int32_t sources;           // the number of input sources
    bool manyPrePartAllowed;   // the options allow several pre-partitioning sub-agents
    char mediaType;            // the first input's media type
};

// What it decides.
struct sqlusFlagsResult {
    uint16_t word;             // mode | phases
    bool singleStream;         // the load request is marked single-stream
    bool onePerSource;         // one pre-partitioning sub-agent per input source
    int32_t prePartAgents;     // how many pre-partitioning sub-agents (0 without the phase)
    bool invalidMode;          // "Invalid external load mode" was written
};

// The computation; an invalid mode (5 to 15) writes its diagnostic and
// leaves the load without phases.
sqlusFlagsResult sqlusComputeFlagsWord(const sqlusFlagsInput& in);
