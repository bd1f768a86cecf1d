// What the rollforward entry points check before anything runs: the node
// list of a request against the instance's nodes, the system catalogs'
// table space, the table-space names and the stop time.
#include <cstring>
#include <string>

#include "sqlb.h"
#include "sqleagent.h"
#include "sqlotime.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlurfwd.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

constexpr uint32_t kFn = 2461;
constexpr uint32_t kTsEntry = 24, kTsNameAt = 4, kTsNameRoom = 19;
constexpr uint32_t kCatalogPool = 0;
constexpr uint32_t kCatalogPending[] = {0x80, 0x40};

void setNode(uint8_t* bitmap, int node) { bitmap[node / 8] |= uint8_t(0x80u >> (node % 8)); }

const SQLZ_KRCB* krcb() { return sqlz_krcbp ? sqlz_krcbp : kvtKrcbOfProcess(); }

bool instanceHas(int node) {
    const SQLZ_KRCB* k = krcb();
    for (int i = 0; i <= SQLZ_MAX_NODES && k->nodeList[i] != -1; ++i)
        if (k->nodeList[i] == node) return true;
    return false;
}

// The node the database was made on: the NODEnnnn folder of its path.
int recordedNode(const sqle_agent_privatecb* agent) {
    if (!agent || !agent->database) return krcb()->nodeNumber;
    const char* at = std::strstr(agent->database->path, "/NODE");
    int node = 0;
    if (!at || std::sscanf(at, "/NODE%4d", &node) != 1) return krcb()->nodeNumber;
    return node;
}

int32_t nodeListError(sqlca* ca, const char* parameter) {
    ca->sqlcode = SQLU_RFWD_SQL_NODE_LIST;
    sqluRfwdAppendToken(ca, parameter);
    sqluRfwdAppendToken(ca, "roll forward");
    std::memcpy(ca->sqlerrp, "sqlurout", 8);
    return ca->sqlcode;
}

// Every listed node must be one of the instance's; the number listed.
bool listedExist(const uint8_t* bitmap, uint16_t* listed) {
    *listed = 0;
    for (int n = 0; n < SQLU_RFWD_NODE_BITMAP * 8; ++n) {
        if (!sqluRfwdNodeSet(bitmap, n)) continue;
        if (!instanceHas(n)) return false;
        ++*listed;
    }
    return true;
}

}  // namespace

void sqluRfwdAllNodes(uint8_t* bitmap) {
    std::memset(bitmap, 0, SQLU_RFWD_NODE_BITMAP);
    const SQLZ_KRCB* k = krcb();
    for (int i = 0; i <= SQLZ_MAX_NODES && k->nodeList[i] != -1; ++i)
        if (k->nodeList[i] >= 0 && k->nodeList[i] < SQLU_RFWD_NODE_BITMAP * 8) setNode(bitmap, k->nodeList[i]);
}

int32_t sqluRfwdCheckNodeList(sqle_agent_privatecb* agent, uint16_t kind, uint8_t* bitmap, uint16_t capacity,
                              uint16_t* count, sqlca* ca) {
    if (recordedNode(agent) != krcb()->nodeNumber) {
        ca->sqlcode = SQLU_RFWD_SQL_OTHER_NODE;
        std::memcpy(ca->sqlerrp, "sqlurout", 8);
        return ca->sqlcode;
    }
    const uint16_t nodes = krcb()->nodeCount;
    uint8_t all[SQLU_RFWD_NODE_BITMAP];
    sqluRfwdAllNodes(all);
    uint16_t listed = 0;
    switch (kind) {
    case 0:
        if (!listedExist(bitmap, &listed)) return nodeListError(ca, "pNodeList");
        *count = listed;
        return 0;
    case 1:
        if (capacity < nodes) return nodeListError(ca, "NumNodeInfo");
        std::memcpy(bitmap, all, sizeof all);
        *count = nodes;
        return 0;
    case 2:
        if (!listedExist(bitmap, &listed)) return nodeListError(ca, "pNodeList");
        *count = uint16_t(nodes - listed);
        if (capacity < *count) return nodeListError(ca, "NumNodeInfo");
        for (int i = 0; i < SQLU_RFWD_NODE_BITMAP; ++i) bitmap[i] = uint8_t(all[i] & ~bitmap[i]);
        return 0;
    case 3:
        std::memset(bitmap, 0, SQLU_RFWD_NODE_BITMAP);
        setNode(bitmap, krcb()->nodeNumber);
        *count = 1;
        return 0;
    default:
        sqlzerdm(agent, ca, "sqlurout", SQLU_RFWD_RC_GENERIC);
        ca->sqlcode = SQLU_RFWD_SQL_INTERNAL;
        return ca->sqlcode;
    }
}

int32_t sqluRfwdCheckCatalogs(sqle_agent_privatecb* agent) {
    if (!agent || !agent->database || !agent->database->globals) return 0;
    const uint16_t pool = kCatalogPool;
    SQLB_POOL_STATE state{};
    if (sqlbGetDatapoolState(agent->database->globals, &pool, 1, &state) != 0) return 0;
    for (uint32_t pending : kCatalogPending)
        if (state.state == pending) {
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 10, "System catalogs must be rolled forward to end of logs.",
                                  nullptr, 0, SQLT_LEVEL_ERROR);
            return SQLU_RFWD_RC_CATALOGS;
        }
    return 0;
}

int32_t sqluRfwdUpperTsNames(sqle_agent_privatecb* agent, uint8_t* entries, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        char name[kTsEntry - kTsNameAt + 1] = {};
        char* field = reinterpret_cast<char*>(entries + i * kTsEntry + kTsNameAt);
        // The name stays within its field whatever the requester sent.
        std::memcpy(name, field, strnlen(field, kTsNameRoom));
        sqlca ca{};
        if (sqluXlateStringAndCheckLength(name, agent, 0, 1, kTsNameRoom + 1, &ca, 0, 0) != 0) {
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 20, "Failed to translate TS name: ", name, std::strlen(name),
                                  SQLT_LEVEL_ERROR);
            return SQLU_RFWD_RC_BAD_TS_NAME;
        }
        uint32_t codepage = agent && agent->database ? agent->database->codepage : 0;
        if (sqluUCaseStringWithDBCodep(name, 0, nullptr, &codepage) != 0) {
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 30, "Failed to upper case TS name: ", name, std::strlen(name),
                                  SQLT_LEVEL_ERROR);
            return SQLU_RFWD_RC_BAD_TS_NAME;
        }
        std::memset(field, 0, kTsEntry - kTsNameAt);
        std::memcpy(field, name, strnlen(name, kTsNameRoom));
    }
    return 0;
}

int32_t sqluRfwdStopTime(const char* text, bool localTime, int64_t* value) {
    if (!text || !*text || std::strcmp(text, SQLU_RFWD_END_OF_LOGS_TEXT) == 0) {
        *value = -1;
        return 0;
    }
    char iso[32] = {};
    std::memcpy(iso, text, strnlen(text, 26));
    if (localTime) {
        char gmt[32] = {};
        if (sqlzConvertISOLocalToGMTTime(iso, gmt) != 0) return SQLU_RFWD_SQL_BAD_TIME;
        std::memcpy(iso, gmt, sizeof iso);
    }
    return sqlzISOTimeToLong(iso, value) == 0 ? 0 : SQLU_RFWD_SQL_BAD_TIME;
}
