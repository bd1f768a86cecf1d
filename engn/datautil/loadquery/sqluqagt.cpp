// sqluqagt: LOAD QUERY and the clean-up of a finished or abandoned load
// (request 23 of the engine's utility requests). It finds the load that
// works or worked on a table (named by the table, its temporary-files
// path, or one of its temporary files), reports the table's state, the
// phase with its messages, the load's message file in batches of twenty
// and, on the call that ends the stream, the progress counters; in
// clean-up mode it removes what the load left behind.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "kvtexport.h"
#include "sqle.h"
#include "sqlotime.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluq.h"

namespace {

constexpr const char* kModule = "sqluqagt.C";
constexpr int32_t kSqlBadKind = -2038, kSqlBadPath = -2036, kSqlNoLoad = 3523, kSqlMsgFile = 3106, kSqlForced = -1224,
                  kSqlInterrupted = -3005, kSqlNoArea = -3012;
constexpr int32_t kPhaseMsg = 3532, kIndexMsg = 3533, kDeleteMsg = 3534, kRestartedMsg = 3531;
constexpr uint32_t kReplyError = 64;
constexpr int kWaits = 30;
constexpr uint32_t kWaitMs = 2000;
constexpr uint32_t kEntryFailed = 0x4;  // the load agent marks a failed load so

struct Query {
    sqle_kvtra* r;
    sqlca* ca;
    sqle_agent_privatecb* agent;
    SQLO_STATIC_DATA* sd;
    uint16_t flags = 0, wanted = 0;
    int32_t kind = 0, mode = 0;
    uint16_t code = 0;
    uint16_t pool = 0, table = 0;
    uint32_t state = 0;
    std::string base, msgName;
    SQLU_LOAD_LIST_ELEM* entry = nullptr;
    SQLU_PARTITION_AREA* area = nullptr;  // a partitioned query's
    bool live = false, haveProgress = false, noMore = false, storedRead = false;
    uint8_t progress[SQLU_LOAD_PROGRESS_SIZE] = {};
    sqlca* slots = nullptr;  // the agent's message area (its static data's)
    int filled = 0;
};
static_assert(sizeof(sqlca) * SQLUQ_SLOTS == sizeof(SQLO_STATIC_DATA::messageArea) && alignof(sqlca) <= 8,
              "the agent's message area holds the twenty slots");

template <typename T>
T* param(const Query& q, uint32_t i) {
    const sqle_kvtra_triplet& t = q.r->triplet[i];
    return t.data && t.length >= sizeof(T) ? static_cast<T*>(t.data) : nullptr;
}

uint32_t word(const uint8_t* p, size_t i) {
    uint32_t v = 0;
    std::memcpy(&v, p + 4 * i, sizeof v);
    return v;
}
void setWord(uint8_t* p, size_t i, uint32_t v) { std::memcpy(p + 4 * i, &v, sizeof v); }
// The message position in the entry's live record, under the entry's latch:
// the running load's agent, ridders and consistency points write the same
// record meanwhile.
void setPosition(SQLU_LOAD_LIST_ELEM* entry, uint64_t at) {
    (void)sqloxltcEx(&entry->latch);
    setWord(entry->progress, SQLUQ_W_MSG_POS_LOW, uint32_t(at));
    setWord(entry->progress, SQLUQ_W_MSG_POS_HIGH, uint32_t(at >> 32));
    (void)sqloxultEx(&entry->latch);
}

bool failed(const Query& q) { return q.ca->sqlcode != 0 && q.ca->sqlcode != 100; }

// The caller of a load asks for the messages its load wrote (flag 0x40 on a
// table name): the load's own messages only, whether or not it still runs.
bool lastLoadsMessages(const Query& q) {
    return (q.flags & SQLUQ_CURRENT_LOAD) && !(q.flags & (SQLUQ_CLEANUP | SQLUQ_PARTITIONED)) && q.kind == 0 &&
           q.code != SQLUQ_REQUEST_CLEANUP_BY_NAME;
}

void noLoad(Query& q) {
    const char* t = "1";
    sqluqSetCa(q.ca, kSqlNoLoad, &t, 1);
}

// The slot's message (tokens as the message file's records carry them).
void slot(Query& q, int32_t sqlcode, const char* const* tokens, int32_t count) {
    if (q.filled >= SQLUQ_SLOTS) return;
    sqlca& s = q.slots[q.filled++];
    sqloinca(&s);
    sqluqSetCa(&s, sqlcode, tokens, count);
}

// The registration as a message reader that the kept message file's
// opening call made ends (the agent's static data names its entry and
// table): the entry, found again under the list latch, loses the reader,
// unless it has gone with its load meanwhile. A registration lives as long
// as the handle it was made for, so that an opening call that replaces a
// kept handle, or any call that closes it, ends it once; a call that did
// not open the file never ends another reader's registration.
void endReading(Query& q) {
    SQLO_STATIC_DATA* sd = q.sd;
    if (!sd->messageFileReader) return;
    if (q.agent->database) {
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        (void)sqlullstFind(q.agent->database, sd->messageFileTable >> 16, sd->messageFileTable & 0xFFFF, 0, &e);
        if (e && e == sd->messageFileReader) {
            (void)sqloxltcEx(&e->latch);
            if (e->messageReaders <= 0)
                sqluReportErrToDiag("inumCurrentMsgAccess dec below 0!", e->messageReaders, 0, __LINE__, kModule);
            else
                --e->messageReaders;
            (void)sqloxultEx(&e->latch);
        }
        sqlullstRelease(q.agent->database);
    }
    sd->messageFileReader = nullptr;
    sd->messageFileTable = 0;
}

// The message records read ahead of the slots. A call wants at most twenty
// records, and a read of the file for each cost as much as the rest of
// the call: one read takes up to 64 KB and the series' calls hand the
// records out from here. The records belong to the thread's kept message
// file (its static data and handle) and go whenever that file is closed,
// opened or moved; the position a call keeps for mode 2 is the one of the
// next record it would hand out.
struct ReadAhead {
    const SQLO_STATIC_DATA* sd = nullptr;
    SQLO_FHANDLE handle = -1;
    size_t begin = 0, end = 0;
    unsigned char bytes[480 * sizeof(sqlca)];
};
thread_local std::unique_ptr<ReadAhead> t_ahead;

ReadAhead* keptAhead(const Query& q) {
    ReadAhead* a = t_ahead.get();
    return a && q.sd->messageFile >= 0 && a->sd == q.sd && a->handle == q.sd->messageFile ? a : nullptr;
}

void dropAhead() {
    if (!t_ahead) return;
    t_ahead->sd = nullptr;
    t_ahead->handle = -1;
    t_ahead->begin = t_ahead->end = 0;
}

// The kept message file closed (a failure is the caller's to report) and its registration ended.
int closeKept(Query& q) {
    int rc = 0;
    dropAhead();
    if (q.sd->messageFile >= 0) rc = sqloclose(q.sd->messageFile);
    q.sd->messageFile = -1;
    q.sd->messageFileBase[0] = '\0';
    q.sd->messageFileBaseTable = 0;
    endReading(q);
    return rc;
}

// A later call of a series by table name (none of the flags that open,
// name, close or delete files, no clean-up) on the table whose message
// file the agent keeps open takes the base name that file was opened from
// rather than reading the table's location file again, which cost a call
// more than all its other steps together. The messages it reads are that
// file's whatever the location file says by now; every call that deletes
// or opens a file reads the location file afresh.
bool keptBase(Query& q) {
    constexpr uint16_t kFresh = SQLUQ_OPEN_MSGFILE | SQLUQ_MSGFILE_NAME | SQLUQ_CLOSE_MSGFILE | SQLUQ_DELETE_RID_DLR |
                                SQLUQ_CLEANUP | SQLUQ_PARTITIONED;
    const SQLO_STATIC_DATA* sd = q.sd;
    if ((q.flags & kFresh) || q.kind != 0 || q.code == SQLUQ_REQUEST_CLEANUP_BY_NAME || sd->messageFile < 0 ||
        !sd->messageFileBase[0] || sd->messageFileBaseTable != (uint32_t(q.pool) << 16 | q.table))
        return false;
    q.base.assign(sd->messageFileBase, strnlen(sd->messageFileBase, sizeof sd->messageFileBase));
    return true;
}

// The base name kept with a newly opened message file of a query by table name.
void keepBase(Query& q) {
    SQLO_STATIC_DATA* sd = q.sd;
    sd->messageFileBase[0] = '\0';
    sd->messageFileBaseTable = 0;
    if (q.kind != 0 || q.code == SQLUQ_REQUEST_CLEANUP_BY_NAME || q.base.size() >= sizeof sd->messageFileBase) return;
    std::memcpy(sd->messageFileBase, q.base.c_str(), q.base.size() + 1);
    sd->messageFileBaseTable = uint32_t(q.pool) << 16 | q.table;
}

// The table's load-list entry, registered as read when the query opens
// the message file outside clean-up mode (the registration kept with the
// handle in the agent's static data).
void findEntry(Query& q) {
    if (!q.agent->database) return;
    (void)sqlullstFind(q.agent->database, q.pool, q.table, 0, &q.entry);
    if (q.entry && (q.flags & SQLUQ_OPEN_MSGFILE) && !(q.flags & SQLUQ_CLEANUP)) {
        (void)sqloxltcEx(&q.entry->latch);
        if (++q.entry->messageReaders <= 0)
            sqluReportErrToDiag("inumCurrentMsgAccess inc below 0!", q.entry->messageReaders, 0, __LINE__, kModule);
        (void)sqloxultEx(&q.entry->latch);
        q.sd->messageFileReader = q.entry;
        q.sd->messageFileTable = uint32_t(q.pool) << 16 | q.table;
    }
    sqlullstRelease(q.agent->database);
}

// The load's progress: live from a running load's entry; else it comes
// from the control file once a call uses it (storedProgress).
int readProgress(Query& q) {
    findEntry(q);
    if (q.entry && !(q.entry->word2 & kEntryFailed)) {
        (void)sqloxltcEx(&q.entry->latch);
        std::memcpy(q.progress, q.entry->progress, sizeof q.progress);
        (void)sqloxultEx(&q.entry->latch);
        q.live = q.haveProgress = true;
    }
    return 0;
}

// The progress of a load that does not run, read from its control file
// only by the calls that use it: the one that opens the message file (the
// phase lines, mode 2's position) and the one that ends the stream (the
// counters). The calls between take messages alone and leave the file be.
void storedProgress(Query& q) {
    if (q.live || q.haveProgress || q.storedRead) return;
    q.storedRead = true;
    // An ended load's control file is gone: only its messages are asked for.
    if (q.code == SQLUQ_REQUEST_CLEANUP_BY_NAME || lastLoadsMessages(q)) return;
    q.haveProgress = sqluqReadCtrlFile(q.agent, q.pool, q.table, q.base.c_str(), q.progress) == 0;
}

int openMessages(Query& q) {
    if (q.flags & SQLUQ_OPEN_MSGFILE) {
        SQLO_FHANDLE h = -1;
        const int rc = sqloopenp(q.msgName.c_str(), SQLO_OPEN_READ, 0, &h);
        if (rc == int(SQLO_NOT_FOUND) || rc == int(SQLO_PATH_NOT_FOUND)) {
            if (q.live) return q.noMore = true, 0;
            noLoad(q);
            return kSqlNoLoad;
        }
        if (rc != 0) {
            const char* t[3] = {"TEMP_FILE", "1", q.msgName.c_str()};
            sqluqSetCa(q.ca, SQLU_SQLCODE_TEMP_FILE, t, 3);
            return SQLU_SQLCODE_TEMP_FILE;
        }
        dropAhead();
        q.sd->messageFile = h;
        keepBase(q);
    } else if (q.sd->messageFile < 0) {
        q.noMore = true;
    }
    return 0;
}

bool interrupted(Query& q) {
    if (!sqleqint2(q.agent)) return false;
    const bool forced = sqleqfrc(q.agent) != 0;
    sqluReportErrToDiag(forced ? "agent forced" : "user interrupt", 0, 0, __LINE__, kModule);
    sqluqSetCa(q.ca, forced ? kSqlForced : kSqlInterrupted, nullptr, 0);
    return true;
}

void phaseMessages(Query& q) {
    // A running load's phases before the delete phase record none: the first is the load phase.
    uint32_t phase = word(q.progress, SQLUQ_W_PHASE);
    if (phase == 0 && q.live) phase = 1;
    const char* name = sqluqPhaseName(phase);
    slot(q, kPhaseMsg, &name, 1);
    if (phase == 2) {
        const std::string a = std::to_string(word(q.progress, 6)), b = std::to_string(word(q.progress, 7));
        const char* t[2] = {a.c_str(), b.c_str()};
        slot(q, kIndexMsg, t, 2);
    } else if (phase == 3) {
        // In 64 bits: 100 times a large count does not fit 32.
        const uint64_t total = word(q.progress, SQLUQ_W_RID_PAGES), done = word(q.progress, SQLUQ_W_RID_PAGES_DONE);
        uint64_t pct = total ? 100 * done / total : 0;
        if (pct > 100) pct = 100;
        const std::string t = std::to_string(pct);
        const char* tt = t.c_str();
        slot(q, kDeleteMsg, &tt, 1);
    }
    slot(q, 0, nullptr, 0);
    if (word(q.progress, 9) == 1) slot(q, kRestartedMsg, nullptr, 0);
}

// Message mode 2 goes on where the last call stopped (from the start when
// the file has shrunk since).
int position(Query& q) {
    dropAhead();
    const SQLO_FHANDLE h = q.sd->messageFile;
    int64_t end = 0;
    if (sqlochgfileptr(h, 0, 0, 2, &end) != 0) return SQLU_SQLCODE_TEMP_FILE;
    uint64_t saved = uint64_t(word(q.progress, SQLUQ_W_MSG_POS_LOW)) |
                     uint64_t(word(q.progress, SQLUQ_W_MSG_POS_HIGH)) << 32;
    if (saved > uint64_t(end)) saved = 0;
    return sqlochgfileptr(h, uint32_t(saved), int32_t(saved >> 32), 0, nullptr) ? SQLU_SQLCODE_TEMP_FILE : 0;
}

// The records for the free slots, straight from the records read ahead,
// which one read refills when they are too few: a file that ends inside
// a record within the wanted ones (the file cut mid-record) gives the
// whole records before it and 3106.
void readMessages(Query& q) {
    const int room = q.wanted < SQLUQ_SLOTS ? q.wanted : SQLUQ_SLOTS;
    if (q.filled >= room) return;
    ReadAhead* a = keptAhead(q);
    if (!a) {
        if (!t_ahead) t_ahead = std::make_unique<ReadAhead>();
        a = t_ahead.get();
        a->sd = q.sd;
        a->handle = q.sd->messageFile;
        a->begin = a->end = 0;
    }
    const size_t want = size_t(room - q.filled) * sizeof(sqlca);
    int rc = 0;
    if (a->end - a->begin < want) {
        std::memmove(a->bytes, a->bytes + a->begin, a->end - a->begin);
        a->end -= a->begin;
        a->begin = 0;
        const size_t ask = sizeof a->bytes - a->end;
        size_t got = 0;
        rc = sqloread(q.sd->messageFile, a->bytes + a->end, ask, &got);
        if (rc == int(SQLO_END_OF_FILE)) rc = 0, got = 0;
        if (got > ask) got = 0;  // no read gives more than it was asked for
        a->end += got;
    }
    const size_t have = a->end - a->begin < want ? a->end - a->begin : want;
    const size_t whole = have / sizeof(sqlca) * sizeof(sqlca);
    std::memcpy(&q.slots[q.filled], a->bytes + a->begin, whole);
    a->begin += whole;
    q.filled += int(whole / sizeof(sqlca));
    if (rc != 0 || have != whole) {
        sqluReportErrToDiag("message file record", rc, int32_t(have), __LINE__, kModule);
        sqluqSetCa(q.ca, kSqlMsgFile, nullptr, 0);
        return;
    }
    if (have < want) q.noMore = true;  // the file ended before the wanted records
}

void counters(Query& q) {
    for (uint32_t i = 0; i < 9; ++i)
        if (uint32_t* p = param<uint32_t>(q, SQLUQ_P_FIRST_COUNTER + i)) *p = q.haveProgress ? word(q.progress, i) : 0;
    if (uint32_t* p = param<uint32_t>(q, SQLUQ_P_RESTARTED)) *p = q.haveProgress && word(q.progress, 9) ? 1 : 0;
    if (uint32_t* p = param<uint32_t>(q, SQLUQ_P_PHASE)) *p = q.haveProgress ? word(q.progress, SQLUQ_W_PHASE) : 0;
    if (uint32_t* p = param<uint32_t>(q, SQLUQ_P_WARNINGS)) *p = q.haveProgress ? word(q.progress, SQLUQ_W_WARNINGS) : 0;
}

// Mode 2's position: the live record keeps where this call stopped.
void savePosition(Query& q) {
    if ((q.flags & SQLUQ_CLEANUP) || q.mode == 1 || !q.live || !q.entry || q.sd->messageFile < 0) return;
    int64_t at = 0;
    if (sqlochgfileptr(q.sd->messageFile, 0, 0, 1, &at) != 0) return;
    if (const ReadAhead* a = keptAhead(q)) at -= int64_t(a->end - a->begin);
    setPosition(q.entry, uint64_t(at));
}

void removeFile(const std::string& name, const char* what, Query& q) {
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
        sqluReportErrToDiag(what, errno, 0, __LINE__, kModule);
        const char* t[3] = {"TEMP_FILE", "6", name.c_str()};
        sqluqSetCa(q.ca, SQLU_SQLCODE_TEMP_FILE, t, 3);
    }
}

// The clean-up: the readers waited for (2 s between checks, 30 at most),
// the message file deleted, the entry and the folders removed.
void cleanUp(Query& q) {
    if (!q.entry) {
        (void)sqlullstFind(q.agent->database, q.pool, q.table, 0, &q.entry);
        sqlullstRelease(q.agent->database);
    }
    if (!q.entry) return;
    for (int i = 0;; ++i) {
        (void)sqloxltcEx(&q.entry->latch);
        const int32_t readers = q.entry->messageReaders;
        (void)sqloxultEx(&q.entry->latch);
        if (readers <= 0) break;
        if (i == kWaits) {
            sqluReportErrToDiag("Access to msgfile timeout!", readers, 0, __LINE__, kModule);
            break;
        }
        sqlorest(kWaitMs);
    }
    if (!(q.entry->flags & 0x4)) removeFile(q.msgName, "del msgfile", q);
    setPosition(q.entry, 0);
    if ((q.entry->flags & 0x1) && (q.flags & SQLUQ_CLEANUP)) {
        (void)sqluqCleanupLoadListEntry(q.agent, q.pool, q.table, q.entry, 1);
        q.entry = nullptr;
    }
}

// Step 3e: the query's own unit of work (its catalog reads, the
// descriptor's fix and their locks) ends once the table is known, unless
// the query runs on the agent of the load it asks about (flag 0x40),
// whose unit is the load's. A failed commit ends the query.
int commitOwnUnit(Query& q) {
    if (q.flags & SQLUQ_CURRENT_LOAD) return 0;
    uint32_t out = 0;
    if (sqluv_commit(q.agent, &out, q.ca, 0) == 0 && q.ca->sqlcode >= 0) return 0;
    sqluReportErrToDiag("commit", q.ca->sqlcode, 0, __LINE__, kModule);
    return q.ca->sqlcode ? q.ca->sqlcode : -1;
}

// Steps 2 to 5: the table's ids, its state and the load's base name.
int locate(Query& q) {
    const sqle_kvtra_triplet& t = q.r->triplet[SQLUQ_P_NAME];
    const std::string name = t.data ? std::string(static_cast<const char*>(t.data), strnlen(static_cast<const char*>(t.data), t.length)) : "";
    if (q.code == SQLUQ_REQUEST_CLEANUP_BY_NAME) {
        q.flags |= SQLUQ_CLEANUP;
        if (sqluqParseLfbName(name, &q.pool, &q.table)) {
            char located[SQLU_NAME_SIZE] = {};
            if (sqluReadLocFile(located, q.pool, q.table, q.agent) != 0) return noLoad(q), kSqlNoLoad;
            q.base = located;
            return 0;
        }
        q.kind = 1;
    }
    if (q.kind != 0 && q.kind != 1) {
        sqluReportErrToDiag("Invalid type for stringType", q.kind, 0, __LINE__, kModule);
        const char* tk = "Invalid type for stringType";
        sqluqSetCa(q.ca, kSqlBadKind, &tk, 1);
        return kSqlBadKind;
    }
    if (q.kind == 1) {
        if (int rc = sqluqParseTempPath(name, &q.pool, &q.table, &q.base, q.ca)) return rc;
        // The files go only when the path is the one the table's location file names.
        if ((q.flags & (SQLUQ_CLEANUP | SQLUQ_DELETE_RID_DLR)) && !sqluqBaseIsTheTables(q.agent, q.pool, q.table, q.base)) {
            const char* tk = name.c_str();
            sqluqSetCa(q.ca, kSqlBadPath, &tk, 1);
            return kSqlBadPath;
        }
        q.state = 0x2;  // a load's files are there
        return 0;
    }
    std::string converted;
    if (int rc = sqluqConvertName(name, &converted, q.agent, q.ca)) return rc;
    if (int rc = sqluqParseTableName(q.agent, converted, &q.pool, &q.table, q.ca)) return rc;
    if (q.flags & SQLUQ_PARTITIONED) {
        // The partitions to ask are those the load's work area names: the
        // agent's own when it runs the load (or a walk of this query is
        // under way), else the roles a running load's coordinator published.
        q.area = static_cast<SQLU_PARTITION_AREA*>(q.sd->catalogWorkArea);
        const bool own = q.area != nullptr;
        if ((!q.area || !(q.area->flags & SQLU_AREA_FILLED)) && sqluGetCatalogWorkArea(&q.area) == 0 &&
            sqluFillFromPublishedRoles(q.area, q.agent->database, q.pool, q.table, q.agent, q.ca) < 0)
            return q.ca->sqlcode;
        if (!q.area || !(q.area->flags & SQLU_AREA_FILLED)) {
            if (!own) sqluFreeCatalogWorkArea();
            q.area = nullptr;
            sqluReportErrToDiag("qryCB->pParallelInfo NULL!", kSqlNoArea, 0, __LINE__, kModule);
            sqluqSetCa(q.ca, kSqlNoArea, nullptr, 0);
            return kSqlNoArea;
        }
        q.area->requestWords[0] = q.pool;
        q.area->requestWords[1] = q.table;
        return commitOwnUnit(q);
    }
    q.state = sqluqFixTableTCB(q.agent, q.pool, q.table);
    if (uint32_t* p = param<uint32_t>(q, SQLUQ_P_TABLE_STATE)) *p = q.state;
    if (((q.flags & SQLUQ_CLEANUP) || (q.state & 0x42)) && !keptBase(q)) {
        char located[SQLU_NAME_SIZE] = {};
        if (sqluReadLocFile(located, q.pool, q.table, q.agent) != 0) {
            if (q.flags & SQLUQ_CLEANUP) return noLoad(q), kSqlNoLoad;
        } else {
            q.base = located;
        }
    }
    if (lastLoadsMessages(q) && q.base.empty() && !keptBase(q)) {
        // A load that has ended keeps its message file where it ran, until
        // its caller has taken the messages.
        char path[SQLU_TEMP_PATH_SIZE] = {};
        if (sqluGetLoadTempPath(nullptr, 0, nullptr, q.agent, path, q.pool, q.table, 0) == 0) q.base = path;
    }
    return commitOwnUnit(q);
}

// The partitioned query: one partition's answer per call, then (with a
// clean-up or close flag) the partitions' clean-up once all have answered.
void runPartitioned(Query& q) {
    if (interrupted(q)) return;
    if (q.mode != 1) {
        const int room = q.wanted < SQLUQ_SLOTS ? q.wanted : SQLUQ_SLOTS;
        if (sqluqGatherPartitions(q.agent, q.area, q.slots, room, &q.filled) != 0)
            return sqluqSetCa(q.ca, kSqlMsgFile, nullptr, 0);
        if (q.filled > 0)
            if (uint16_t* f = param<uint16_t>(q, SQLUQ_P_FLAGS)) *f = uint16_t(*f | SQLUQ_PARTITION_HEADER);
    }
    if (interrupted(q)) return;
    // A query that only watches a running load (its area filled from the
    // published roles) never cleans up: the load still writes those files.
    if (q.filled == 0 && q.area->currentSection >= SQLU_AREA_SECTIONS && !(q.area->flags & SQLU_AREA_OBSERVED) &&
        (q.flags & (SQLUQ_MSGFILE_NAME | SQLUQ_CLOSE_MSGFILE | SQLUQ_CLEANUP)))
        if (int rc = sqluqCleanupPartitions(q.agent, q.area))
            sqluReportErrToDiag("partition clean-up", rc, 0, __LINE__, kModule);
}

void run(Query& q) {
    if (locate(q) != 0) return;
    if (q.area) return runPartitioned(q);
    if ((q.flags & SQLUQ_CLEANUP) && q.agent->application &&
        !sqlullstTouch(q.agent->database, q.agent->application->handle, q.pool, q.table))
        return noLoad(q);
    if (!(q.flags & SQLUQ_CLEANUP) && q.kind == 0 &&
        (q.base.empty() || (!(q.state & 0x42) && !lastLoadsMessages(q)))) {
        q.wanted = 0;
        counters(q);
        return;
    }
    if (q.flags & SQLUQ_DELETE_RID_DLR) sqluqDeleteRidDlrFiles(q.base.c_str());
    q.msgName = q.base + ".msg";
    // An opening call replaces a handle an earlier series left open, and
    // that series' registration ends with it.
    if (q.flags & SQLUQ_OPEN_MSGFILE) (void)closeKept(q);
    if (readProgress(q) != 0) return;
    if (openMessages(q) != 0) return;
    if (!(q.flags & SQLUQ_OPEN_MSGFILE) && (q.flags & SQLUQ_CLOSE_MSGFILE)) return;
    if (interrupted(q)) return;
    if (q.flags & SQLUQ_OPEN_MSGFILE) storedProgress(q);
    if ((q.flags & SQLUQ_OPEN_MSGFILE) && q.code != SQLUQ_REQUEST_CLEANUP_BY_NAME && q.haveProgress) {
        if (!(q.flags & SQLUQ_CLEANUP) && !lastLoadsMessages(q)) phaseMessages(q);
        if (q.mode == 2 && q.sd->messageFile >= 0 && position(q) != 0) {
            const char* t[3] = {"TEMP_FILE", "2", q.msgName.c_str()};
            return sqluqSetCa(q.ca, SQLU_SQLCODE_TEMP_FILE, t, 3);
        }
    }
    const int before = q.filled;
    if (q.mode != 1 && !q.noMore && !failed(q)) readMessages(q);
    if (interrupted(q)) return;
    const bool none = q.filled == before;
    if (none && (q.mode == 1 || q.noMore)) {
        if (q.code != SQLUQ_REQUEST_CLEANUP_BY_NAME) {
            storedProgress(q);
            counters(q);
        }
    }
    savePosition(q);
}

// Steps 12 to 14: the slots out (copied, or for the requests that take
// them by reference the parameters pointed at the agent's message area),
// the file closed, the clean-up.
void finish(Query& q) {
    const bool byReference = q.code == SQLUQ_REQUEST_CLEANUP_BY_NAME || q.code == SQLUQ_REQUEST_BY_REFERENCE;
    for (int i = q.filled; i < SQLUQ_SLOTS; ++i) sqloinca(&q.slots[i]);
    for (int i = 0; i < SQLUQ_SLOTS; ++i) {
        sqle_kvtra_triplet& t = q.r->triplet[SQLUQ_P_FIRST_SLOT + uint32_t(i)];
        if (byReference) {
            t.data = &q.slots[i];
            t.length = sizeof(sqlca);
        } else if (sqlca* out = param<sqlca>(q, SQLUQ_P_FIRST_SLOT + uint32_t(i))) {
            *out = q.slots[i];
        }
    }
    if (byReference) q.agent->uc.flags &= ~uint32_t(SQLUQ_UC_FLAG_BY_REFERENCE);
    if (uint16_t* p = param<uint16_t>(q, SQLUQ_P_WANTED)) *p = uint16_t(q.filled);
    const bool stop = q.filled == 0 || failed(q) || (q.flags & SQLUQ_CLOSE_MSGFILE);
    if (stop) {
        if (closeKept(q) != 0) {
            const char* t[3] = {"TEMP_FILE", "5", q.msgName.c_str()};
            sqluqSetCa(q.ca, SQLU_SQLCODE_TEMP_FILE, t, 3);
        }
        if (q.area) sqluFreeCatalogWorkArea();
        q.area = nullptr;
    }
    if ((q.flags & (SQLUQ_MSGFILE_NAME | SQLUQ_CLOSE_MSGFILE)) && !failed(q) && q.filled == 0 && !q.msgName.empty())
        cleanUp(q);
    // The caller has all the messages of its ended load: they go, so that
    // a later load that fails before it writes any brings none of these.
    // A pending load keeps them for LOAD QUERY and its restart.
    if (lastLoadsMessages(q) && !(q.state & 0x42) && !q.live && !failed(q) && q.filled == 0 && !q.msgName.empty())
        removeFile(q.msgName, "del msgfile", q);
}

}  // namespace

const char* sqluqPhaseName(uint32_t phase) {
    switch (phase) {
        case 1: return "LOAD";
        case 2: return "BUILD";
        case 3: return "DELETE";
        case 4: return "INDEX COPY";
        default: return "UNKNOWN";
    }
}

int sqluqReadCtrlFile(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, const char* base,
                      uint8_t* progress) {
    constexpr size_t kProgressAt = 48;
    sqlulCtrlFileMgr mgr{};
    char minName[SQLU_NAME_SIZE];
    sqluGetMinFileName(minName, poolId, tableId, agent);
    int rc = mgr.init(nullptr, nullptr, base, 0, minName);
    if (rc == 0) rc = mgr.create(SQLUL_OPEN_CONTROL, poolId, tableId, ' ', 0, 0, nullptr, nullptr, nullptr);
    if (rc == 0) {
        std::memcpy(progress, mgr.image() + kProgressAt, SQLU_LOAD_PROGRESS_SIZE);
        if (mgr.close() != 0) sqluReportErrToDiag("close ctrl file", 0, 0, __LINE__, kModule);
    } else {
        sqluReportErrToDiag("open ctrl file", rc, 0, __LINE__, kModule);
        sqluReportErrToDiag(base, rc, mgr.firstError(), __LINE__, kModule);
    }
    if (mgr.term() != 0) sqluReportErrToDiag("ctrlfilemgr cleanup", 0, 0, __LINE__, kModule);
    return rc;
}

void sqluqDeleteRidDlrFiles(const char* base) {
    const std::string b(base);
    (void)::unlink((b + ".rid").c_str());
    (void)::unlink((b + ".dlr").c_str());
}

int sqluqCleanupLoadListEntry(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                              SQLU_LOAD_LIST_ELEM* entry, int removeDirs) {
    int rc = 0;
    if (removeDirs && (rc = sqluRemoveTempDirs(0, 1, agent, poolId, tableId)) != 0)
        sqluReportErrToDiag("Remove dirs failed during LOAD cleanup!", rc, 0, __LINE__, kModule);
    if (sqlullstRemove(agent, entry) != 0) {
        sqluReportErrToDiag("Remove failed during LOAD list cleanup!", 0, 0, __LINE__, kModule);
        if (rc == 0) rc = SQLO_CALL_FAILED;
    }
    return rc;
}

extern "C" KVT_EXPORT uint32_t sqluqagt(sqle_kvtra* request) {
    if (!request || request->count < 1 || request->triplet[0].kind != SQLE_KVTRA_SQLCA || !request->triplet[0].data)
        return SQLE_REPLY_FAILED;
    auto* ca = static_cast<sqlca*>(request->triplet[0].data);
    sqloinca(ca);
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    auto* agent = sd ? static_cast<sqle_agent_privatecb*>(sd->agent) : nullptr;
    if (request->count < SQLUQ_PARAMETERS || !agent) {
        const sqluv_sqlca_token token{"load query request", SQLUV_TOKEN_TEXT};
        sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, SQLUQ_PROBE, 1, &token, ca);
        return kReplyError;
    }
    Query q{request, ca, agent, sd};
    q.slots = reinterpret_cast<sqlca*>(sd->messageArea);
    q.code = request->requestType;
    if (const uint16_t* f = param<uint16_t>(q, SQLUQ_P_FLAGS)) q.flags = *f;
    if (const uint16_t* w = param<uint16_t>(q, SQLUQ_P_WANTED)) q.wanted = *w;
    if (const int32_t* k = param<int32_t>(q, SQLUQ_P_STRING_KIND)) q.kind = *k;
    if (const int32_t* m = param<int32_t>(q, SQLUQ_P_MESSAGE_MODE)) q.mode = *m;
    run(q);
    if (ca->sqlcode == 100) ca->sqlcode = 0;
    finish(q);
    return ca->sqlcode != 0 ? kReplyError : 0;
}
