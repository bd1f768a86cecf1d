// The rollforward request entry points: a request block of typed triplets
// (kvtRollforwardTripletRouteIn) and a requester's descriptor areas
// (kvtRollforwardDRDARouteIn), each in the versions 5, 6 and 7. Every
// triplet and variable is read only as far as its length says; a text
// stays within its field, a count within what its triplet holds.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "sqlda.h"
#include "sqleagent.h"
#include "sqlescoord.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlurfwd.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

constexpr uint32_t kFn = 2463;
constexpr uint32_t kAuthority = 193, kFilterAuthority = 1;
constexpr uint32_t kLocalTimeFlag = 0x400, kSecondFlag = 0x800;
constexpr uint16_t kTextLevel = 259, kFilterLevel = 260;
constexpr uint32_t kTsEntry = 24;
constexpr int32_t kAuditCategory = 40;
constexpr uint32_t kAuditEvent = 0x80000000u;
constexpr uint32_t kTextOutput = 4;  // the four text outputs of version 7 (triplets 8 to 11)
constexpr int32_t kStoreRefuses = -270;  // %1: what the store cannot do, %2: the store

SQLU_RFWD_ENGINE g_engine{};

const SQLZ_KRCB* krcb() { return sqlz_krcbp ? sqlz_krcbp : kvtKrcbOfProcess(); }
bool partitioned() { return krcb()->instanceType == SQLZ_INSTANCE_PARTITIONED; }

struct Block {
    sqle_kvtra* r;
    const sqle_kvtra_triplet* at(uint32_t k) const { return k < r->count ? &r->triplet[k] : nullptr; }
    void* data(uint32_t k, uint32_t size) const {
        const sqle_kvtra_triplet* t = at(k);
        return t && t->data && t->length >= size ? t->data : nullptr;
    }
    uint16_t u16(uint32_t k, uint16_t otherwise = 0) const {
        const void* d = data(k, 2);
        uint16_t v = otherwise;
        if (d) std::memcpy(&v, d, 2);
        return v;
    }
    int32_t i32(uint32_t k, int32_t otherwise = 0) const {
        const void* d = data(k, 4);
        int32_t v = otherwise;
        if (d) std::memcpy(&v, d, 4);
        return v;
    }
    // A text within its triplet's length (empty when absent).
    std::string text(uint32_t k) const {
        const sqle_kvtra_triplet* t = at(k);
        if (!t || !t->data) return {};
        const char* p = static_cast<const char*>(t->data);
        return std::string(p, strnlen(p, t->length));
    }
    bool has(uint32_t k) const { return data(k, 1) != nullptr; }
};

uint16_t onlineOf(const std::string& mode) {
    const char c = mode.size() >= 4 ? mode[3] : 0;
    return c == 'N' || c == 'X' ? 0 : 1;
}

bool refused(sqle_agent_privatecb* agent, uint32_t code, sqlca* ca) {
    sqlca scratch{};
    const int32_t rc = sqlex_get_user_authinfo(agent, 0, 0, 0, code, 0, ca, &scratch);
    if (!(rc & 0x40000000)) return false;
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 10, "sqlcode: ", &ca->sqlcode, sizeof ca->sqlcode, SQLT_LEVEL_ERROR);
    return true;
}

void audit(int32_t sqlcode, sqlca* ca) {
    const uint32_t word = krcb()->auditWord;
    const bool failed = sqlcode < 0;
    const bool wanted = word == 0 || ((word & 1) && (word & 0x80000000u) && ((failed && (word & 2)) || (!failed && (word & 4))));
    if (!wanted) return;
    uint32_t result = 0;
    (void)sqlex_aud_rec_func(kAuditCategory, sqlcode, kAuditEvent, 0, nullptr, &result, ca);
    if (result & SQLEX_AUDIT_FAILED) (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 20, "Audit record failed", &result,
                                                           sizeof result, SQLT_LEVEL_ERROR);
}

void tokensOfNode(sqlca* ca, const std::string& alias) {
    char node[16];
    std::snprintf(node, sizeof node, "%d", int(krcb()->nodeNumber));
    ca->sqlerrml = 0;
    sqluRfwdAppendToken(ca, alias.c_str());
    sqluRfwdAppendToken(ca, node);
}

void mapUnder(sqle_agent_privatecb* agent, int32_t code, const char* probe, const std::string& alias, sqlca* ca) {
    (void)sqlpMapRc(agent, code, probe, ca);
    tokensOfNode(ca, alias);
}

void badStopTime(const std::string& stop, const sqlca* ca) {
    if (ca->sqlcode != SQLU_RFWD_SQL_BAD_STOP_TIME || stop.empty()) return;
    char line[96];
    std::snprintf(line, sizeof line, "Invalid stop time %.40s", stop.c_str());
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 30, line, nullptr, 0, SQLT_LEVEL_ERROR);
}

// A request of versions 5 and 6 as both forms give it.
struct Classic {
    int32_t version = 5;
    uint16_t action = 0;
    uint16_t tableSpaceFlag = 0;
    uint16_t online = 1;
    bool localTime = false;
    std::string alias, stop, overflow, dropped, exportFolder, filter;
    int32_t* position = nullptr;
    uint16_t changedPaths = 0;
    const void* logPaths = nullptr;
    const uint8_t* bitmap = nullptr;
    int32_t count = 0;
    std::vector<uint16_t> pools;
    bool poolsGiven = false;
    int32_t* replies = nullptr;
    sqlurf_info* nodeInfo = nullptr;
    uint16_t releaseLevel = kFilterLevel + 1;
};

uint32_t runClassic(sqle_agent_privatecb* agent, Classic& q, sqlca* ca) {
    if (q.version == 5 && !q.filter.empty() && q.releaseLevel > kFilterLevel && refused(agent, kFilterAuthority, ca))
        return SQLU_RFWD_REPLY_ENDED;
    int64_t stopTime = -1;
    if (q.action == SQLU_RFWD_STOP) {
        stopTime = 0;
    } else if (q.action != SQLU_RFWD_CANCEL) {
        if (int32_t bad = sqluRfwdStopTime(q.stop.c_str(), q.localTime, &stopTime)) {
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 40, "Invalid point in time: ", q.stop.c_str(), q.stop.size(),
                                  SQLT_LEVEL_ERROR);
            ca->sqlcode = bad;
            std::memcpy(ca->sqlerrp, "sqlurout", 8);
            tokensOfNode(ca, q.alias);
            return SQLU_RFWD_REPLY_ENDED;
        }
    }
    const bool endOfLogs = stopTime == -1;
    if (q.version == 5 && q.action == SQLU_RFWD_ROLL && q.tableSpaceFlag == 1 && endOfLogs)
        q.action = SQLU_RFWD_ROLL_AND_STOP;
    SQLB_POOL_ID_LIST list{uint32_t(q.pools.size()), q.pools.data()};
    if (!partitioned()) {
        if (q.nodeInfo) q.nodeInfo->nodenum = krcb()->nodeNumber;
        if (q.replies) *q.replies = 1;
        SQLU_RFWD_ARGS a{agent, q.action, q.tableSpaceFlag, q.stop.c_str(), q.nodeInfo, q.online, q.position,
                         q.overflow.c_str(), q.poolsGiven ? &list : nullptr, stopTime, q.dropped.c_str(),
                         q.exportFolder.c_str(), q.filter.c_str(), ca};
        const uint32_t reply = sqlufrol(&a);
        badStopTime(q.stop, ca);
        return reply;
    }
    if (q.version == 5 && !endOfLogs && q.action != SQLU_RFWD_STOP) {
        uint8_t all[SQLU_RFWD_NODE_BITMAP];
        sqluRfwdAllNodes(all);
        if (!q.bitmap || std::memcmp(q.bitmap, all, sizeof all) != 0) {
            ca->sqlcode = SQLU_RFWD_SQL_NODE_LIST;
            ca->sqlerrml = 0;
            sqluRfwdAppendToken(ca, "pNodeList");
            sqluRfwdAppendToken(ca, "roll forward");
            std::memcpy(ca->sqlerrp, "sqlurout", 8);
            return SQLU_RFWD_REPLY_ENDED;
        }
    }
    (void)sqluRfwdEngine().coordinator(agent, q.action, q.version, q.tableSpaceFlag, q.online, stopTime,
                                       q.overflow.c_str(), q.changedPaths, q.logPaths, q.count,
                                       q.poolsGiven ? &list : nullptr, 0, krcb()->nodeCount, q.bitmap,
                                       q.dropped.c_str(), q.exportFolder.c_str(), q.filter.c_str(), q.position,
                                       q.replies, q.nodeInfo, 0, ca);
    badStopTime(q.stop, ca);
    const bool plain = ca->sqlcode == SQLU_RFWD_SQL_COPY_WAITING ||
                       (q.version == 5 && ca->sqlcode == 0 && q.tableSpaceFlag &&
                        (q.action == SQLU_RFWD_STOP || q.action == SQLU_RFWD_ROLL_AND_STOP) && !endOfLogs);
    return SQLU_RFWD_REPLY_KEPT | (plain ? 0 : SQLU_RFWD_REPLY_SETUP);
}

std::vector<uint16_t> poolIds(const void* data, uint32_t length) {
    std::vector<uint16_t> ids(length / 2);
    if (!ids.empty()) std::memcpy(ids.data(), data, ids.size() * 2);
    return ids;
}

void classicFromBlock(const Block& b, int32_t version, Classic& q) {
    q.version = version;
    q.online = onlineOf(b.text(2));
    q.releaseLevel = b.r->releaseLevel;
    const bool five = version == 5;
    q.tableSpaceFlag = b.u16(five ? 7 : 5);
    q.stop = b.text(five ? 8 : 6);
    q.position = static_cast<int32_t*>(b.data(five ? 14 : 12, 4));
    q.action = b.u16(five ? 15 : 13);
    q.overflow = b.text(five ? 16 : 14);
    q.replies = static_cast<int32_t*>(b.data(five ? 21 : 16, 4));
    q.nodeInfo = static_cast<sqlurf_info*>(b.data(five ? 22 : 17, sizeof(sqlurf_info)));
    if (!five) return;
    q.alias = b.text(4);
    q.changedPaths = b.u16(17);
    const sqle_kvtra_triplet* paths = b.at(18);
    // The changed paths are read by the coordinator only as far as the triplet holds them.
    if (paths && paths->data && paths->length / sizeof(sqlurf_newlogpath) >= q.changedPaths) q.logPaths = paths->data;
    else q.changedPaths = 0;
    q.bitmap = static_cast<const uint8_t*>(b.data(19, SQLU_RFWD_NODE_BITMAP));
    q.count = b.i32(23);
    if (const sqle_kvtra_triplet* t = b.at(24); t && t->data) {
        q.pools = poolIds(t->data, t->length);
        q.poolsGiven = true;
    }
    q.dropped = b.text(27);
    q.exportFolder = b.text(28);
    if (b.r->releaseLevel > kFilterLevel) q.filter = b.text(29);
}

uint32_t version7(sqle_agent_privatecb* agent, const Block& b, sqlca* ca) {
    const uint16_t action = b.u16(12);
    if (action == SQLU_RFWD_NOTHING) return SQLU_RFWD_REPLY_SETUP;
    const bool oldClient = b.r->releaseLevel < kTextLevel;
    if (!oldClient && b.r->count < 16) return SQLU_RFWD_REPLY_KEPT | (ca->sqlcode ? SQLU_RFWD_REPLY_SETUP : 0);
    const std::string alias = b.text(4), overflow = b.text(13), status = b.text(14), stop = b.text(23);
    const bool needsAuthority = (action >= 1 && action <= 4) || action == 8 || action == 10;
    const uint16_t online = onlineOf(b.text(2));
    if (needsAuthority) (void)refused(agent, kAuthority, ca);
    const uint32_t names = uint32_t(b.i32(20));
    auto* entries = static_cast<uint8_t*>(b.data(21, 1));
    const sqle_kvtra_triplet* namesTriplet = b.at(21);
    if (ca->sqlcode == 0 && names > 0) {
        if (!entries || namesTriplet->length / kTsEntry < names) mapUnder(agent, SQLU_RFWD_RC_BAD_TS_NAME, "sqlurout", alias, ca);
        else if (int32_t rc = sqluRfwdUpperTsNames(agent, entries, names)) mapUnder(agent, rc, "sqlurout", alias, ca);
    }
    const bool rolls = action >= 1 && action <= 3;
    const bool endOfLogs = stop.empty() || stop == SQLU_RFWD_END_OF_LOGS_TEXT;
    auto* nodeInfo = static_cast<sqlurf_info*>(b.data(19, sizeof(sqlurf_info)));
    auto* replies = static_cast<int32_t*>(b.data(18, 4));
    if (ca->sqlcode == 0 && partitioned()) {
        uint8_t bitmap[SQLU_RFWD_NODE_BITMAP] = {};
        if (!oldClient)
            if (const void* given = b.data(16, SQLU_RFWD_NODE_BITMAP)) std::memcpy(bitmap, given, sizeof bitmap);
        uint16_t count = 0;
        const uint16_t capacity = b.u16(17);
        if (sqluRfwdCheckNodeList(agent, b.u16(15), bitmap, capacity, &count, ca) == 0) {
            if (rolls && !endOfLogs)
                if (int32_t rc = sqluRfwdCheckCatalogs(agent)) mapUnder(agent, rc, "sqluroll", alias, ca);
            if (ca->sqlcode == 0 && online == 0 && sqluRfwdNodeSet(bitmap, krcb()->nodeNumber))
                if (int rc = sqleUpgradeToExclusiveMode(agent, SQLE_EXCLUSIVE_DATABASE))
                    mapUnder(agent, rc, "SQLUROLL", alias, ca);
            if (ca->sqlcode == 0)
                (void)sqluRfwdEngine().coordinator(agent, action, 7, b.u16(22), online, 0, overflow.c_str(), 0, nullptr,
                                                   0, nullptr, b.u16(15), count, bitmap, "", "", "", nullptr, replies,
                                                   nodeInfo, 0, ca);
        }
    } else if (ca->sqlcode == 0 && rolls && names > 0) {
        // A single node answers version 7 with its status only: table
        // spaces it was asked to roll forward would stay waiting behind a
        // success, so the request is refused by name and nothing runs.
        ca->sqlcode = kStoreRefuses;
        ca->sqlerrml = 0;
        sqluRfwdAppendToken(ca, "TABLESPACE");
        sqluRfwdAppendToken(ca, "PAGE STORE");
        std::memcpy(ca->sqlerrp, "sqlurout", 8);
    } else if (ca->sqlcode == 0) {
        if (nodeInfo) nodeInfo->nodenum = krcb()->nodeNumber;
        if (replies) *replies = 1;
        if (rolls && !stop.empty()) {
            if (!endOfLogs)
                if (int32_t rc = sqluRfwdCheckCatalogs(agent)) mapUnder(agent, rc, "sqluroll", alias, ca);
            if (ca->sqlcode == 0 && online == 0)
                if (int rc = sqleUpgradeToExclusiveMode(agent, SQLE_EXCLUSIVE_DATABASE))
                    mapUnder(agent, rc, "SQLUROLL", alias, ca);
        }
        if (ca->sqlcode == 0) {
            const int rc = sqluRfwdEngine().query(agent, action, status.c_str(), overflow.c_str(), names, nodeInfo, ca);
            if (rc && ca->sqlcode == 0) mapUnder(agent, rc, "sqluroll", alias, ca);
        }
    }
    if (needsAuthority) audit(ca->sqlcode, ca);
    badStopTime(stop, ca);
    if (oldClient)
        for (uint32_t k = 8; k < 8 + kTextOutput; ++k)
            if (char* out = static_cast<char*>(b.data(k, 1))) out[0] = 0;
    const bool failed = ca->sqlcode < 0 || action == SQLU_RFWD_QUERY || action == SQLU_RFWD_LOAD_QUERY;
    return failed ? SQLU_RFWD_REPLY_ENDED : SQLU_RFWD_REPLY_KEPT;
}

void clearOptionFlags(sqle_agent_privatecb* agent) {
    if (agent) agent->flags &= ~(kLocalTimeFlag | kSecondFlag);
}

// ----------------------------------------------------------- descriptor areas

struct Area {
    sqlda* da;
    sqlvar* var(int i) const { return da && i < da->sqld ? &da->sqlvar[i].var : nullptr; }
    bool null(int i) const {
        sqlvar* v = var(i);
        return !v || !v->sqldata || (v->sqlind && *v->sqlind == -1);
    }
    // Marks an input read.
    void taken(int i) const {
        if (sqlvar* v = var(i); v && v->sqlind) *v->sqlind = -1;
    }
    int32_t integer(int i, int32_t otherwise = 0) const {
        if (null(i)) return otherwise;
        sqlvar* v = var(i);
        int32_t value = otherwise;
        if (v->sqllen == 2) {
            int16_t s;
            std::memcpy(&s, v->sqldata, 2);
            value = s;
        } else if (v->sqllen >= 4) {
            std::memcpy(&value, v->sqldata, 4);
        }
        taken(i);
        return value;
    }
    std::string text(int i) const {
        if (null(i)) return {};
        sqlvar* v = var(i);
        const char* p = static_cast<const char*>(v->sqldata);
        std::string out(p, strnlen(p, v->sqllen));
        taken(i);
        return out;
    }
    void* data(int i, uint32_t size) const {
        if (null(i)) return nullptr;
        sqlvar* v = var(i);
        if (uint32_t(v->sqllen) < size) return nullptr;
        taken(i);
        return v->sqldata;
    }
    uint32_t length(int i) const { return null(i) ? 0 : var(i)->sqllen; }
};

}  // namespace

void sqluRfwdSetEngine(const SQLU_RFWD_ENGINE* engine) { g_engine = engine ? *engine : SQLU_RFWD_ENGINE{}; }

const SQLU_RFWD_ENGINE& sqluRfwdEngine() {
    static SQLU_RFWD_ENGINE actual;
    actual.coordinator = g_engine.coordinator ? g_engine.coordinator : sqlprfwr;
    actual.query = g_engine.query ? g_engine.query : sqlpRfwdQuery;
    return actual;
}

extern "C" KVT_EXPORT uint32_t kvtRollforwardTripletRouteIn(sqle_kvtra* request) {
    if (!request || request->count == 0) return SQLU_RFWD_REPLY_ENDED;
    Block b{request};
    auto* ca = static_cast<sqlca*>(b.data(0, sizeof(sqlca)));
    if (!ca) return SQLU_RFWD_REPLY_ENDED;
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    clearOptionFlags(agent);
    const int32_t version = b.i32(1);
    if (version == 7) return version7(agent, b, ca);
    if (version != 5 && version != 6) {
        sqlzerdm(agent, ca, "sqlurout", SQLU_RFWD_RC_GENERIC);
        return SQLU_RFWD_REPLY_ENDED;
    }
    Classic q;
    classicFromBlock(b, version, q);
    return runClassic(agent, q, ca);
}

extern "C" KVT_EXPORT int32_t kvtRollforwardDRDARouteIn(sqlda* in, sqlda* out, sqle_agent_privatecb* agent,
                                                        sqlca* ca) {
    (void)out;
    if (!ca) return SQLU_RFWD_RC_GENERIC;
    if (!agent) agent = kvtAgentOfThread();
    clearOptionFlags(agent);
    if (!in || in->sqld < 1 || in->sqld > in->sqln) {
        sqlzerdm(agent, ca, "sqlurout", SQLU_RFWD_RC_GENERIC);
        return SQLU_RFWD_RC_GENERIC;
    }
    Area a{in};
    Classic q;
    q.version = a.integer(1, 5);
    if (q.version != 5 && q.version != 6 && q.version != 7) {
        sqlzerdm(agent, ca, "sqlurout", SQLU_RFWD_RC_GENERIC);
        return SQLU_RFWD_RC_GENERIC;
    }
    q.tableSpaceFlag = uint16_t(a.integer(3));
    const std::string mode = a.text(4);
    q.online = mode.empty() ? 1 : (mode[0] == 'N' || mode[0] == 'X' ? 0 : 1);
    const int32_t options = a.integer(5);
    if (options & 1) {
        q.localTime = true;
        if (agent) agent->flags |= kLocalTimeFlag;
    }
    if ((options & 2) && agent) agent->flags |= kSecondFlag;
    q.alias = a.text(6);
    q.action = uint16_t(a.integer(7));
    q.nodeInfo = static_cast<sqlurf_info*>(a.data(9, sizeof(sqlurf_info)));
    if (!q.nodeInfo) {
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 50, "Nodeinfo passing in is NULL", nullptr, 0, SQLT_LEVEL_ERROR);
        sqlzerdm(agent, ca, "sqlurout", SQLU_RFWD_RC_GENERIC);
        return SQLU_RFWD_RC_GENERIC;
    }
    q.replies = static_cast<int32_t*>(a.data(10, 4));
    q.overflow = a.text(11);
    q.stop = a.text(12);
    if (q.version == 7) {
        // A requester's version 7 asks for the status of its rollforward.
        const std::string status = a.text(13);
        q.nodeInfo->nodenum = krcb()->nodeNumber;
        if (q.replies) *q.replies = 1;
        const int rc = sqluRfwdEngine().query(agent, q.action, status.c_str(), q.overflow.c_str(),
                                              uint32_t(a.integer(16)), q.nodeInfo, ca);
        return rc;
    }
    q.position = static_cast<int32_t*>(a.data(13, 4));
    if (q.version == 5) {
        q.changedPaths = uint16_t(a.integer(14));
        if (const void* paths = a.data(15, uint32_t(q.changedPaths) * sizeof(sqlurf_newlogpath))) {
            // This node's changed path replaces the overflow path.
            const auto* p = static_cast<const sqlurf_newlogpath*>(paths);
            for (uint16_t i = 0; i < q.changedPaths; ++i)
                if (p[i].nodenum == krcb()->nodeNumber && p[i].pathlen < sizeof p[i].logpath)
                    q.overflow.assign(p[i].logpath, p[i].pathlen);
            q.logPaths = paths;
        } else {
            q.changedPaths = 0;
        }
        q.bitmap = static_cast<const uint8_t*>(a.data(16, SQLU_RFWD_NODE_BITMAP));
        q.count = a.integer(17);
        const uint32_t listLength = a.length(18);
        if (const void* list = a.data(18, 2)) {
            q.pools = poolIds(list, listLength);
            q.poolsGiven = true;
        }
        q.dropped = a.text(19);
        q.exportFolder = a.text(20);
        q.filter = a.text(21);
    }
    (void)runClassic(agent, q, ca);
    return ca->sqlcode < 0 ? ca->sqlcode : 0;
}
