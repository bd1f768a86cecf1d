// The load's and the unload's history entries (see sqluvhf.h).
#include "sqluvhf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqlu.h"
#include "sqluhist.h"
#include "sqluint.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

constexpr uint32_t kLoadFunction = 60, kUnloadFunction = 61, kCommitFunction = 62, kSizeFunction = 63;
constexpr uint16_t kEndOfPools = 0xFFFE;
constexpr size_t kVendorSecond = 264;
constexpr char kPartitionedText[] = "KVT Zovovadezi. Data was partitioned on %ld node(s), and loaded on node %ld.";

void logInfo(uint32_t function, const char* text, int rc, const std::string& key = "") {
    std::string line = text;
    if (!key.empty()) line += " (entry " + key + ")";
    (void)sqluLogLoadInfo(SQLUH_COMPONENT, function, 1, line.c_str(), &rc, sizeof rc, 2);
}

uint32_t get32(const void* record, size_t at) {
    const auto* p = static_cast<const uint8_t*>(record) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put32(void* record, size_t at, uint32_t v) {
    auto* p = static_cast<uint8_t*>(record) + at;
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The values of the entries of one call, and the entry over them.
struct Entries {
    std::string key, location, comment = "KVT", schema, table, firstLog, lastLog, endTime;
    std::vector<std::string> names;
    std::vector<SQLUH_TEXT> tablespaces;
    SQLUH_ENTRY_DATA data{};
    void* record = nullptr;        // the entry id record, or none
    uint32_t recordSlots = 0;      // how many ids it has room for
    uint32_t next = 1;             // the next key's sequence

    static SQLUH_TEXT text(std::string& s) { return {s.data(), uint32_t(s.size() + 1), 0}; }
    // Inserts one entry under the next key (or the same key again).
    int insert(SQLUH_HANDLE* h, bool sameKey = false) {
        if (!sameKey) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%03u", next++ % 1000);
            key = startTime + suffix;
        }
        data.objectPart = text(key);
        data.location = text(location);
        data.comment = text(comment);
        data.tableQualifier = text(schema);
        data.tableName = text(table);
        data.firstLog = text(firstLog);
        data.lastLog = text(lastLog);
        data.endTime = text(endTime);
        data.tablespaces = tablespaces.data();
        data.tablespaceCapacity = data.tablespaceCount = uint32_t(tablespaces.size());
        SQLUH_ENTRY entry{};
        entry.data = &data;
        if (int rc = sqluhInsert(h, &entry)) return rc;
        noteId();
        return 0;
    }
    void noteId() {
        if (!record) return;
        const uint32_t count = get32(record, SQLUVHF_EID_COUNT_AT);
        if (count >= recordSlots) return;  // never past the room its size gave
        const size_t at = SQLUVHF_EID_FIRST_AT + size_t(count) * SQLUVHF_EID_SIZE;
        put32(record, at, uint32_t(uint16_t(data.eid.partition)));
        put32(record, at + 4, data.eid.sequence);
        put32(record, SQLUVHF_EID_COUNT_AT, count + 1);
    }
    std::string startTime;
};

int lookUpNames(const uint16_t* ids, uint32_t count, SQLB_GLOBALS* globals, Entries& e, sqlca* ca, const char* probe) {
    for (uint32_t i = 0; ids && i < count && ids[i] != kEndOfPools; ++i) {
        char name[SQLUH_TS_NAME_SIZE] = {};
        if (int rc = sqlbGetPoolName(ids[i], name, globals)) {
            sqluv_update_sqlca(rc, probe, 0, nullptr, ca);
            return ca->sqlcode ? ca->sqlcode : rc;
        }
        e.names.push_back(name);
    }
    for (std::string& name : e.names) e.tablespaces.push_back(Entries::text(name));
    return 0;
}

void unexpectedType(sqlca* ca, char type, const char* probe) {
    const char token[2] = {type, 0};
    const uint16_t length = 1;
    const char* tokens[] = {token};
    sqlegsca(SQLUH_RC_UNEXPECTED, 1, &length, tokens, ca);
    std::memcpy(ca->sqlerrp, probe, std::min<size_t>(std::strlen(probe), sizeof ca->sqlerrp));
}

std::string textAt(const void* base, size_t at, size_t width) {
    const char* p = static_cast<const char*>(base) + at;
    return std::string(p, strnlen(p, width));
}

// The entries of one media list: the last insert's outcome (0 when every
// one was written); -2038 for a type the list may not have.
int insertForMedia(SQLUH_HANDLE* h, const sqlu_media_list& media, Entries& e, bool load, bool copy, sqlca* ca,
                   const SQLUV_PDL_INFO* pdl, const char* probe, bool& unexpected) {
    const char type = media.media_type;
    e.data.deviceType = type;
    const uint32_t count = uint32_t(std::max(media.sessions, 0));
    const uint32_t function = load ? kLoadFunction : kUnloadFunction;
    int outcome = 0;
    // Every location is tried; the batch commits only when all were written.
    auto each = [&](const std::string& location, bool sameKey = false) {
        e.location = location;
        const int rc = e.insert(h, sameKey);
        if (rc) logInfo(function, "Failure to record event in history file", rc, e.key);
        if (!outcome) outcome = rc;
    };
    switch (type) {
    case 'C':
        if (copy) break;
        [[fallthrough]];
    case 'S':
        for (uint32_t i = 0; i < count; ++i) each(textAt(media.target.location + i, 4, 256));
        return outcome;
    case 'D': case 'K': case 'L': case 'P': case 'T':
        for (uint32_t i = 0; i < count; ++i) each(textAt(media.target.media + i, 4, 216));
        return outcome;
    case 'O':
        each(textAt(media.target.other, 4, 256));
        each(textAt(media.target.other, kVendorSecond, 256), true);
        return outcome;
    case 'A':
        each("");
        return outcome;
    case 'I': {
        if (!load || copy) break;
        char text[160];
        std::snprintf(text, sizeof text, kPartitionedText, long(pdl ? pdl->partitions : 0),
                      long(sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0));
        e.next = 1;  // its key's suffix is "001"
        each(text);
        e.location.clear();  // cleared again after the insert
        return outcome;
    }
    case 'Q':
        if (!load || copy) break;
        e.next = 1;
        each(media.target.statement && media.target.statement->pEntry
                 ? std::string(media.target.statement->pEntry,
                               strnlen(media.target.statement->pEntry, media.target.statement->length))
                 : std::string());
        return outcome;
    default:
        break;
    }
    unexpected = true;
    unexpectedType(ca, type, probe);
    return SQLUH_RC_UNEXPECTED;
}

struct Call {
    const char *schema, *table, *firstLog, *lastLog, *startTime, *endTime;
    const uint16_t* tablespaceIds;
    uint32_t tablespaceCount;
    sqle_agent_privatecb* agent;
    SQLB_GLOBALS* globals;
    sqlca* ca;
};

void fillCommon(Entries& e, const Call& c) {
    e.schema = c.schema ? c.schema : "";
    e.table = c.table ? c.table : "";
    e.firstLog = c.firstLog ? c.firstLog : "";
    e.lastLog = c.lastLog ? c.lastLog : "";
    e.endTime = c.endTime ? c.endTime : "";
    e.startTime = std::string(c.startTime ? c.startTime : "", c.startTime ? strnlen(c.startTime, 14) : 0);
    e.data.object = 'T';
    e.data.errorSqlca = c.ca;
}

}  // namespace

extern "C" int sqluvhfEidRecordSize(const sqlu_media_list* source, const sqlu_media_list* copy, int copyFlag,
                                               uint32_t* size) {
    uint32_t total = SQLUVHF_EID_BASE;
    auto locations = [](const sqlu_media_list* m) { return uint32_t(std::max(m->sessions, 0)); };
    if (source) {
        const char t = source->media_type;
        if (t == 'A' || t == 'I' || t == 'Q') total += SQLUVHF_EID_SIZE;
        else if (t == 'O') total += 2 * SQLUVHF_EID_SIZE;
        else if (std::strchr("CDKLPST", t) && t) total += SQLUVHF_EID_SIZE * locations(source);
    }
    if (copyFlag && copy) {
        const char t = copy->media_type;
        if (t == 'A' || t == 'O') total += SQLUVHF_EID_SIZE;
        else if (std::strchr("DKLPST", t) && t) total += SQLUVHF_EID_SIZE * locations(copy);
        else {
            (void)sqluLogLoadInfo(SQLUH_COMPONENT, kSizeFunction, 1, "Unexpected media_type", &t, 1, 2);
            return -1;
        }
    }
    *size = total;
    return 0;
}

namespace {

int writeEntries(const Call& c, char operation, char action, char status, const sqlu_media_list* source,
                 const sqlu_media_list* copy, bool copyFlag, void* record, const SQLUV_PDL_INFO* pdl,
                 const char* probe) {
    const bool load = operation == 'L';
    const uint32_t function = load ? kLoadFunction : kUnloadFunction;
    Entries e;
    if (int rc = lookUpNames(c.tablespaceIds, c.tablespaceCount, c.globals, e, c.ca, probe)) return rc;
    fillCommon(e, c);
    e.data.operation = operation;
    e.data.operationType = action;
    e.data.status = status;
    if (record) {
        e.record = record;
        uint32_t size = SQLUVHF_EID_BASE;
        (void)sqluvhfEidRecordSize(source, copy, copyFlag, &size);
        e.recordSlots = (size - SQLUVHF_EID_FIRST_AT) / SQLUVHF_EID_SIZE;
        e.next = get32(record, SQLUVHF_EID_COUNT_AT) + 1;
    }
    SQLUH_HANDLE* h = nullptr;
    if (sqluhOpen(&h, c.agent->database->path) < 0) {
        logInfo(function, "Failed to sqluhBeginBatch", 0);
        return 0;
    }
    int outcome = 0, result = 0;
    bool unexpected = false;
    if (!source) {
        e.location.clear();
        e.data.deviceType = 0;
        if ((outcome = e.insert(h)))
            logInfo(function, load ? "Failure to record load event in history file"
                                   : "Failure to record unload event in history file",
                    outcome, e.key);
    } else {
        outcome = insertForMedia(h, *source, e, load, false, c.ca, pdl, probe, unexpected);
    }
    if (outcome == 0 && load && copyFlag && copy) {
        e.data.operation = 'C';
        outcome = insertForMedia(h, *copy, e, load, true, c.ca, pdl, probe, unexpected);
    }
    if (unexpected) result = SQLUH_RC_UNEXPECTED;
    if (sqluhClose(&h, outcome == 0) != 0) logInfo(function, "Failed to sqluhEndBatch", 0);
    return result;
}

}  // namespace

extern "C" int sqluvhfLoad(const char* schema, const char* table, const sqlu_media_list* copyMedia,
                                      const char* firstLog, const char* lastLog, char action,
                                      const sqlu_media_list* sourceMedia, int copyFlag, const uint16_t* tablespaceIds,
                                      uint32_t tablespaceCount, const char* startTime, const char* endTime,
                                      sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, void* eidRecord, sqlca* ca,
                                      const SQLUV_PDL_INFO* pdl) {
    const Call c{schema, table, firstLog, lastLog, startTime, endTime, tablespaceIds, tablespaceCount, agent, globals, ca};
    return writeEntries(c, 'L', action, 'N', sourceMedia, copyMedia, copyFlag != 0, eidRecord, pdl, "SQLUVHF ");
}

extern "C" int sqluvhf(const char* schema, const char* table, const sqlu_media_list* media,
                                  const char* firstLog, const char* lastLog, const uint16_t* tablespaceIds,
                                  uint32_t tablespaceCount, const char* startTime, const char* endTime,
                                  sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, sqlca* ca) {
    const Call c{schema, table, firstLog, lastLog, startTime, endTime, tablespaceIds, tablespaceCount, agent, globals, ca};
    return writeEntries(c, 'U', 0, 0, media, nullptr, false, nullptr, nullptr, "SQLUVHF ");
}

extern "C" int sqluvhfCommitLoadEntries(sqle_agent_privatecb* agent, const void* record) {
    return sqluvhfCommitLoadEntriesAt(agent && agent->database ? agent->database->path : nullptr, record);
}

extern "C" int sqluvhfCommitLoadEntriesAt(const char* folder, const void* record) {
    SQLUH_HANDLE* h = nullptr;
    if (!folder || !*folder || !record || sqluhOpen(&h, folder) < 0) {
        logInfo(kCommitFunction, "Load History: Failed to BeginBatch", 0);
        return 0;
    }
    const uint32_t count = get32(record, SQLUVHF_EID_COUNT_AT);
    bool all = true;
    for (uint32_t i = 0; i < count && all; ++i) {
        const size_t at = SQLUVHF_EID_FIRST_AT + size_t(i) * SQLUVHF_EID_SIZE;
        const kvtHistoryEID eid{int16_t(uint16_t(get32(record, at))), get32(record, at + 4)};
        const int rc = sqluhUpdate(h, nullptr, nullptr, eid, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ' ',
                                   'A', nullptr);
        if (rc == 0) continue;
        all = false;
        const std::string id = std::to_string(eid.partition) + "." + std::to_string(eid.sequence);
        if (rc == SQLUH_RC_NOT_FOUND) {
            logInfo(kCommitFunction, "Load History File Entry Missing", rc, id);
        } else {
            logInfo(kCommitFunction, "Unable to update Load History File Entry rc = ", rc, id);
            logInfo(kCommitFunction, "Load History File Entry left in non-committed state.", rc, id);
        }
    }
    if (sqluhClose(&h, all) != 0) logInfo(kCommitFunction, "Load History: Failed EndBatch", 0);
    return 0;
}
