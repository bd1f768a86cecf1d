// Shared support of the pipeline's tests: one load's control blocks in a
// pool of their own, with the queue tables, the plain queues and the
// agent's queue made as the agent makes them, and a message file in a
// scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "sqlulpipe.h"

namespace pipetest {

struct LoadBlocks {
    struct Counts {
        int32_t formatters = 1;
        int32_t bms = 1;
        int32_t mediaWriters = 0;
    };
    LoadBlocks() : LoadBlocks(Counts{}) {}
    explicit LoadBlocks(Counts n, bool makeQueues = true) {
        EXPECT_EQ(sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool), 0);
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
            EXPECT_EQ(sqluAllocQAndEduInfo(&cacb), 0);
            EXPECT_EQ(sqlulCreateQueues(&cacb), 0);
            EXPECT_EQ(sqluSetupAgentInfo(&cacb), 0);
        }
    }
    ~LoadBlocks() {
        closeMessageFile();
        sqlulDeleteQueues(&cacb, nullptr);
        (void)sqlulFreeTbufs(&cacb);
        (void)sqlofpol(pool);
    }
    // Opens the load's message file in the scratch folder.
    void openMessageFile() {
        std::snprintf(acb.msgFileName, sizeof acb.msgFileName, "%s", folder.file("load.msg").c_str());
        ASSERT_EQ(sqlulOpenMsgfile(acb.msgFileName, &acb.msgFileHandle, &acb.msgFileOpen, SQLUL_OPEN_CREATE), 0);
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
    // How many messages wait on a queue.
    static uint32_t waiting(SQLU_QUEUE_REC* q) {
        uint32_t n = 0;
        EXPECT_EQ(sqloqque(&q->desc, &n), 0);
        return n;
    }
    // Reads one message without waiting; its kind, or -1 when none.
    static int32_t take(SQLU_QUEUE_REC* q, SQLU_MSG_AREA* area = nullptr) {
        SQLU_MSG_AREA local;
        SQLU_MSG_AREA* a = area ? area : &local;
        a->capacity = SQLU_MSG_AREA_SIZE;
        if (sqlorque2(&q->desc, a, SQLU_MSG_READ_OPTION, 0) != 0) return -1;
        return a->head.kind;
    }
    static void sendCtl(SQLU_QUEUE_REC* q, int32_t kind, int32_t word = 0) {
        SQLU_CTL_MSG m;
        sqlulMsgHeader(&m.head, sizeof m, kind, kvtEduCurrentId());
        m.reserved = uint32_t(word);
        ASSERT_EQ(sqlowque(&q->desc, &m, SQLU_MSG_PRIORITY_CONTROL), 0);
    }

    zqtest::ScratchFolder folder{"pipeline"};
    SQLO_MEM_POOL pool = nullptr;
    sqlucacb cacb{};
    sqlulacb acb{};
    squeduinfo table{};
    SQLU_LOAD_OPTIONS options{};
    SQLU_REQ_STATE req{};
    struct sqlca ca{};
};

// Gives the test's thread an EDU id and static data for its life.
struct AdoptedThread {
    AdoptedThread() { adopted = kvtEduAdoptThread("pipetest", &id) == 0; }
    ~AdoptedThread() {
        if (adopted) (void)kvtEduReleaseThread();
    }
    uint32_t id = 0;
    bool adopted = false;
};

}  // namespace pipetest
