// The coordinator probe: a test libdatautil.so whose sub-agent kind of the
// load-query pair runs the coordinator's steps on its node's agent, for an
// application of the requester, so that a test drives the coordinator
// inside a kvtinstd node: the catalog step of a load of KVTOWNER.SALES
// (the catalog sub-agent on the catalog node, the init sub-agents on the
// table's nodes) or a micro task of the catalog row on a node.
#pragma once

#include <stdint.h>

#include "sqluCSection.h"
#include "sqlusSARouter.h"

#define COORDPROBE_SUB_REQUEST 9  // the load-query pair, replaced in the probe library
#define COORDPROBE_CATALOG_STEP 1
#define COORDPROBE_MICRO_TASK 2
#define COORDPROBE_TOKEN 72

// What to run: the step, the micro task's type and node, the input name.
struct CoordProbeRequest final : sqluCSection {
    uint32_t step = 0;
    int32_t taskType = 0;
    uint32_t node = 0;
    char input[256] = {};
    int iAddPart1(sqluSectionEntryList* list) override {
        if (int rc = addEntry(list, 4, &step)) return rc;
        if (int rc = addEntry(list, 4, &taskType)) return rc;
        if (int rc = addEntry(list, 4, &node)) return rc;
        return addEntry(list, sizeof input, input);
    }
};

// What came of it: the step's code, the load's SQL code and first token,
// the flags word, the table's node count and ids, the loading and
// partitioning nodes (bit n for node n), the micro task's lock state.
struct CoordProbeReply final : sqluCSection {
    int32_t rc = -1;
    int32_t sqlcode = 0;
    char token[COORDPROBE_TOKEN] = {};
    uint32_t flagsWord = 0;
    int32_t tableNodes = -1;
    uint32_t loading = 0, partitioning = 0;
    int32_t poolId = 0, objectId = 0;
    int32_t state = -1;
    int iAddPart1(sqluSectionEntryList* list) override {
        if (int rc = addEntry(list, 4, &this->rc)) return rc;
        if (int rc = addEntry(list, 4, &sqlcode)) return rc;
        if (int rc = addEntry(list, sizeof token, token)) return rc;
        if (int rc = addEntry(list, 4, &flagsWord)) return rc;
        if (int rc = addEntry(list, 4, &tableNodes)) return rc;
        if (int rc = addEntry(list, 4, &loading)) return rc;
        if (int rc = addEntry(list, 4, &partitioning)) return rc;
        if (int rc = addEntry(list, 4, &poolId)) return rc;
        if (int rc = addEntry(list, 4, &objectId)) return rc;
        return addEntry(list, 4, &state);
    }
};
