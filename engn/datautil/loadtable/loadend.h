// Load end's steps, shared by sqluLoadTableEnd and sqluLoadTableEndResumed.
#pragma once

#include <vector>

#include "loadsteps.h"

namespace sqluvtl {

struct EndContext {
    const char* schema;
    const char* table;
    const SQLU_LOAD_TABLE_OPTIONS& o;
    char action;
    int32_t copy;
    sqle_agent_privatecb* agent;
    SQLB_GLOBALS* globals;
    sqlu_loadapi_load_cb* lb;
    uint16_t pool, tableId;
    sqlca* ca;
    StepFailure f{};
    uint16_t indexCopyPool = 0;
    char path[SQLU_NAME_SIZE] = {};
    char startTime[16] = {};
    uint8_t switchRecord[SQLU_ENTRY_SIZE] = {};
    bool shadowExists = false;
    uint32_t metaRoot = 0;
    uint32_t initialPages = 0;  // the data object's pages before the load (control file)
    SQLB_OBJECT_DESC shadow{};
    std::vector<uint8_t> copyEntry, history;
    std::vector<uint32_t> queued;  // the kinds queued, in order

    int mapped(int32_t rc, const char* message, uint32_t probe);
    int fromCode(int32_t rc, const char* message, uint32_t probe);
    int queue(uint32_t kind, const uint8_t* entry, uint32_t length, uint32_t probe);
    bool terminate() const;
    int readControlFile(int openType, uint32_t pathProbe);
    int rebuildShadow();
    int upgradeOnlineLock(bool readHeld);
    int buildCopyEntry(const uint8_t* list, const SQLP_LSN* start);
    int buildHistory(const uint8_t* list, const char* loadTime);
    int queueFiles(const uint8_t* list, uint32_t pathProbe, uint32_t filesProbe, uint32_t finalProbe);
    int clearLoadPending();
    int queueObjectEntries(const uint8_t* list, uint32_t probe);
    int resetPseudoInsertLsn();
    int queueSwitch(uint32_t prepareProbe, uint32_t queueProbe);
    int queueIndexCopy(uint32_t probe);
    void exit(uint32_t function, bool cleanup);
};

}  // namespace sqluvtl
