// The coordinator of a partitioned load, first slice: what the channel's
// reply collection reads of it while it waits for its sub-agents: the
// groups of sub-agents with their channels and status tables, the catalog
// information with its failed nodes, the master application, and the
// signal record of a child process the load started. The coordinator's
// flow fills them.
#pragma once

#include <stdint.h>

#include "sqloproc.h"
#include "sqlolatch.h"

class sqlusBDSChannel;
class sqluCSection;
class sqlusReplyCallback;
class sqluTableInfo;
struct sqle_appcb;

// A group's flags.
#define SQLUS_GROUP_ACTIVE 0x1u
#define SQLUS_GROUP_LAUNCHED 0x2u
#define SQLUS_GROUP_EXPECTS_START 0x4u
#define SQLUS_GROUP_STARTED 0x8u
#define SQLUS_GROUP_FINISHED 0x10u

// One group of sub-agents of a kind: its nodes (one, or a mask, most
// significant bit first), the request code and sub-request, the channel it
// was launched on, its request section, the start- and final-reply slots
// by node (slot 0 for a group of one node) with their callbacks, and its
// status table (1000 entries of 160 bytes).
struct sqlusGroupRecord {
    uint32_t flags = 0;
    int32_t count = 0;
    int32_t node = 0;
    uint8_t mask[125] = {};
    sqlusBDSChannel* channel = nullptr;
    uint8_t* statusTable = nullptr;
    uint32_t requestCode = 0;
    uint32_t subRequest = 0;
    sqluCSection* request = nullptr;
    sqluCSection** startReplies = nullptr;
    sqlusReplyCallback* startCallback = nullptr;
    sqluCSection** finalReplies = nullptr;
    sqlusReplyCallback* finalCallback = nullptr;
};

// A child process the load started and still owns (its id from sqloexec2),
// woken when the load's sub-agents are interrupted; word 1 not 0: not to
// be signalled.
struct sqlusSignalRecord {
    SQLO_LATCH latch = {};
    int32_t word0 = 0;
    int32_t word1 = 0;
    SQLO_PROCESS_ID pid = 0;
};

class sqlusMPPCoordinator {
public:
    sqlusGroupRecord* groups = nullptr;
    int32_t groupCount = 0;
    sqluTableInfo* catalog = nullptr;
    sqle_appcb* masterApplication = nullptr;
    sqlusSignalRecord signal;
};
