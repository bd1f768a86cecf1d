// A rig for driving the pipeline outside a load, shared by the tests and the
// benchmarks: one load's control blocks in a pool of their own, with the
// queue tables, the plain queues and the agent's queue made as the agent
// makes them, and a message file in a folder of the caller's kind (any type
// made from a stem, with file(name) giving the path of an entry). A step of
// the set-up that fails is kept in `fault` (the first one, with its code);
// the caller decides what a fault means.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sqlulpipe.h"

namespace piperig {

// Gives the calling thread an EDU id and static data for its life.
struct AdoptedThread {
    AdoptedThread() { adopted = kvtEduAdoptThread("pipetest", &id) == 0; }
    ~AdoptedThread() {
        if (adopted) (void)kvtEduReleaseThread();
    }
    uint32_t id = 0;
    bool adopted = false;
};

template <class Folder>
struct LoadBlocks {
    struct Counts {
        int32_t formatters = 1;
        int32_t bms = 1;
        int32_t mediaWriters = 0;
    };
    LoadBlocks() : LoadBlocks(Counts{}) {}
    explicit LoadBlocks(Counts n, bool makeQueues = true) {
        check(sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool), "sqlogmpol2");
        cacb.pLoadACB = &acb;
        cacb.queueTable = &table;
        cacb.pOptions = &options;
        cacb.pReqState = &req;
        cacb.pSqlca = &ca;
        cacb.tbufPool = pool;
        std::memcpy(cacb.eyeCatcher, "SQLUCACB", 8);
        acb.memPool = pool;
        acb.loadMode = 'I';
        table.numFormatters = n.formatters;
        table.numBMs = n.bms;
        table.numMediaWriters = n.mediaWriters;
        sqloinca(&ca);
        if (makeQueues) {
            check(sqluAllocQAndEduInfo(&cacb), "sqluAllocQAndEduInfo");
            check(sqlulCreateQueues(&cacb), "sqlulCreateQueues");
            check(sqluSetupAgentInfo(&cacb), "sqluSetupAgentInfo");
        }
    }
    ~LoadBlocks() {
        closeMessageFile();
        sqlulDeleteQueues(&cacb, nullptr);
        (void)sqlulFreeTbufs(&cacb);
        (void)sqlofpol(pool);
    }
    LoadBlocks(const LoadBlocks&) = delete;
    LoadBlocks& operator=(const LoadBlocks&) = delete;

    // Keeps the first failing step; true when `rc` is 0.
    bool check(int rc, const char* what) {
        if (rc != 0 && fault.empty()) fault = std::string(what) + " gave " + std::to_string(rc);
        return rc == 0;
    }
    // Opens the load's message file in the folder.
    int openMessageFile() {
        std::snprintf(acb.msgFileName, sizeof acb.msgFileName, "%s", std::string(folder.file("load.msg")).c_str());
        const int rc = sqlulOpenMsgfile(acb.msgFileName, &acb.msgFileHandle, &acb.msgFileOpen, SQLUL_OPEN_CREATE);
        check(rc, "sqlulOpenMsgfile");
        return rc;
    }
    void closeMessageFile() {
        if (acb.msgFileOpen) (void)sqloclose(acb.msgFileHandle);
        acb.msgFileOpen = 0;
    }
    // The records of the message file.
    std::vector<struct sqlca> messages() const {
        std::ifstream in(acb.msgFileName, std::ios::binary);
        std::vector<struct sqlca> out;
        struct sqlca r;
        while (in.read(reinterpret_cast<char*>(&r), sizeof r)) out.push_back(r);
        return out;
    }
    uint64_t poolUsed() const {
        uint64_t size = 0, used = 0;
        (void)sqloGetPoolInfo(pool, &size, &used);
        return used;
    }
    // How many messages wait on a queue, into `n`.
    static int count(SQLU_QUEUE_REC* q, uint32_t* n) {
        *n = 0;
        return sqloqque(&q->desc, n);
    }
    // Reads one message without waiting; its kind, or -1 when none.
    static int32_t take(SQLU_QUEUE_REC* q, SQLU_MSG_AREA* area = nullptr) {
        SQLU_MSG_AREA local;
        SQLU_MSG_AREA* a = area ? area : &local;
        a->capacity = SQLU_MSG_AREA_SIZE;
        if (sqlorque2(&q->desc, a, SQLU_MSG_READ_OPTION, 0) != 0) return -1;
        return a->head.kind;
    }
    // Sends a control message of `kind` with its word.
    static int post(SQLU_QUEUE_REC* q, int32_t kind, int32_t word = 0) {
        SQLU_CTL_MSG m;
        sqlulMsgHeader(&m.head, sizeof m, kind, kvtEduCurrentId());
        m.reserved = uint32_t(word);
        return sqlowque(&q->desc, &m, SQLU_MSG_PRIORITY_CONTROL);
    }

    Folder folder{"pipeline"};
    std::string fault;  // the first set-up step that failed
    SQLO_MEM_POOL pool = nullptr;
    sqlucacb cacb{};
    sqlulacb acb{};
    squeduinfo table{};
    SQLU_LOAD_OPTIONS options{};
    SQLU_REQ_STATE req{};
    struct sqlca ca{};
};

}  // namespace piperig
