// What the image routines report into an agent's error record and set up
// in a buffer manipulator's block: the acceptance check's refusals, the
// load copy's header through the upgrade and the check, and the buffer
// manipulators' set-up by real EDUs (`ctest -R 'MediaHeader|CommonRoutines'`).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "KvtTestInstall.h"
#include "imagefixture.h"
#include "kvtnumbers.h"
#include "mediaaccept.h"
#include "sqloedu.h"
#include "sqlubufman.h"

namespace {

// Builds restore agents and media header messages by hand, then reads the outcome from the control
// blocks the routines fill. restoreAgent supplies the baseline that the check accepts and
// messageOf wraps a shaped header, so a test varies a header field and compares the return code
// with the agent's sqlca. The last test runs buffer manipulators as EDUs over one shared agent and
// entry list. They draw their numbers from a counter in the agent, so results are matched by
// number, not by spawn order. Signals and queues must exist before the spawns and outlast the
// joins.
SQLU_BAGT_CB restoreAgent() {
    SQLU_BAGT_CB agent;
    std::memcpy(agent.eyecatcher, "SQLURAGT", 8);
    std::strcpy(agent.restore.sourceAlias, "SAMPLE");
    std::strcpy(agent.restore.targetDbName, "SAMPLE");
    agent.restore.targetIdentity = 0x5EED0001;
    sqloinca(&agent.errorRecord.ca);
    return agent;
}

SQLU_MEDIA_HEADER_MSG messageOf(const imagefixture::HeaderShape& shape) {
    SQLU_MEDIA_HEADER_MSG m{};
    m.head.length = sizeof m;
    m.head.kind = sqluKind::SQLU_MEDIA_HEADER_MSG;
    // The fixture must yield at least as many bytes as the message's header array holds, because
    // the copy length comes from the destination.
    const auto bytes = imagefixture::mediaHeader(shape);
    std::memcpy(m.mediaHeader.bytes, bytes.data(), sizeof m.mediaHeader.bytes);
    return m;
}

TEST(MediaHeaderCheck, ARefusalIsReportedOnceWithItsTokens) {
    SQLU_BAGT_CB agent = restoreAgent();
    imagefixture::HeaderShape other;
    other.length = 512;
    other.aliasName = "OTHER";
    SQLU_MEDIA_HEADER_MSG m = messageOf(other);
    EXPECT_EQ(sqlumCheckMediaHeader(&agent, &m), -2532);
    const sqlca& ca = agent.errorRecord.ca;
    EXPECT_EQ(ca.sqlcode, -2532);
    // The tokens are separated by a 0xFF byte and read by sqlerrml, not up to a terminator. The
    // literal is split because a hex escape takes in all hex digits after it, so the timestamp's
    // digits would become part of the escape.
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), std::string("SAMPLE\xFF" "20261228104500"));
    // A later refusal does not replace the first.
    imagefixture::HeaderShape node;
    node.length = 512;
    node.node = 3;
    // The same agent is used again on purpose: the call still returns its own -2550, while the
    // record keeps -2532.
    m = messageOf(node);
    EXPECT_EQ(sqlumCheckMediaHeader(&agent, &m), -2550);
    EXPECT_EQ(agent.errorRecord.ca.sqlcode, -2532);
    // An accepted header leaves the record as it was.
    SQLU_BAGT_CB fresh = restoreAgent();
    imagefixture::HeaderShape good;
    good.length = 512;
    m = messageOf(good);
    EXPECT_EQ(sqlumCheckMediaHeader(&fresh, &m), 0);
    EXPECT_EQ(fresh.errorRecord.ca.sqlcode, 0);
}

TEST(MediaHeaderCheck, TheLoadCopysHeaderPassesTheUpgradeAndTheFirstMedium) {
    zqtest::KvtTestInstall install(1, {}, {});
    uint8_t bytes[SQLU_MEDIA_HEADER_SIZE];
    ASSERT_EQ(sqluvInitMediaHeader(nullptr, bytes), 0);
    SQLU_MEDIA_HEADER_MSG m{};
    std::memcpy(m.mediaHeader.bytes, bytes, sizeof bytes);
    ASSERT_TRUE(sqlumUpgradeMediaHeader(&m.mediaHeader));
    SQLU_BAGT_CB agent = restoreAgent();
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(m.mediaHeader, f);
    // Taking the alias from the header itself rules out a refusal for a different alias, which
    // would be -2532 as in the test above.
    std::strcpy(agent.restore.sourceAlias, f.aliasName);
    EXPECT_EQ(f.sequence, 1);
    EXPECT_EQ(sqlumCheckMediaHeader(&agent, &m), 0) << agent.errorRecord.ca.sqlcode;
}

struct BufManParms {
    // The pointers lead to objects of the test body, which have to live until the EDUs are joined.
    SQLU_BAGT_CB* agent;
    SQLU_BUFMAN_CB* blocks;
    int index;
};

void bufManBody(void* p, uint32_t) {
    auto* parms = static_cast<BufManParms*>(p);
    // The index only picks the block to fill. The manipulator's number is assigned later and may
    // differ from it.
    SQLU_BUFMAN_CB& bm = parms->blocks[parms->index];
    bm.agent = parms->agent;
    bm.action = 0;
    sqlubFillBufManCB(&bm);
}

TEST(CommonRoutines, BufferManipulatorsOfABackupTakeTheirNumbersAndEntries) {
    constexpr int kBufMans = 3;
    // Three manipulators, two media controllers and three fixed entries make eight. Manipulator n
    // has entry 3 + n, and entry 2 holds the full-buffer queue.
    std::vector<SQLU_EDU_ENTRY> list(kBufMans + 2 + 3);
    ASSERT_EQ(sqluCreateQueueSet(list.data(), kBufMans, 2, 1), 0);
    for (SQLU_EDU_ENTRY& e : list) ASSERT_EQ(sqluEduSignalsInit(&e.signals), 0);
    SQLU_BAGT_CB agent;
    agent.eduList = list.data();
    int tablespaces = 0;
    agent.tablespaceList = &tablespaces;
    agent.mediaListWord = 'L';
    std::vector<SQLU_BUFMAN_CB> blocks(kBufMans);
    std::vector<uint32_t> ids;
    for (int i = 0; i < kBufMans; ++i) {
        BufManParms parms{&agent, blocks.data(), i};
        SQLO_EDU_SPAWN_ATTRS attrs{};
        std::snprintf(attrs.name, sizeof attrs.name, "kvtbm.9.%d", i);
        uint32_t id = 0;
        ASSERT_EQ(sqloSpawnEDU(bufManBody, &parms, sizeof parms, &attrs, &id), 0);
        ids.push_back(id);
    }
    // Waiting goes by list entry, since any EDU may have taken number i.
    for (int i = 0; i < kBufMans; ++i) EXPECT_EQ(sqluEduWaitStarted(&list[size_t(3 + i)].signals, 60000), 0) << i;
    // The blocks are read only after the joins, when no EDU writes to them any more.
    for (uint32_t id : ids) ASSERT_EQ(kvtEduJoin(id), 0);
    std::set<int> numbers;
    for (const SQLU_BUFMAN_CB& bm : blocks) {
        numbers.insert(bm.number);
        // If blocks[0] drew number 2, its entry is list[5], whatever its place in the vector.
        EXPECT_EQ(bm.eduEntry, &list[size_t(3 + bm.number)]);
        EXPECT_EQ(bm.eduEntry->alive, 1);
        EXPECT_EQ(bm.eduEntry->eduId, bm.eduId);
        EXPECT_STREQ(bm.listenQueue, bm.eduEntry->queue.name);
        EXPECT_STREQ(bm.fullQueue, list[2].queue.name);
        EXPECT_EQ(bm.tablespaceList, &tablespaces);
        EXPECT_EQ(bm.mediaHeader, &agent.mediaHeader);
        EXPECT_EQ(bm.mediaListWord, uint32_t('L'));
        EXPECT_EQ(bm.buffer, nullptr);
    }
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(std::set<uint32_t>(ids.begin(), ids.end()).count(blocks[0].eduId));

    // A restore's buffer manipulator has its number and entry from its start.
    SQLU_BUFMAN_CB restore;
    restore.agent = &agent;
    restore.action = 1;
    restore.number = 1;
    restore.eduEntry = &list[4];
    // Manipulator 1 has already posted started here. A second init alone would keep that post, so
    // the pair is ended first and the wait below can only succeed through the restore's own call.
    sqluEduSignalsTerm(&list[4].signals);
    ASSERT_EQ(sqluEduSignalsInit(&list[4].signals), 0);
    sqlubFillBufManCB(&restore);
    // The set-up ran on this thread, so a limit of 0 is enough.
    EXPECT_EQ(sqluEduWaitStarted(&list[4].signals, 0), 0);
    EXPECT_EQ(restore.tablespaceList, nullptr);
    // Still 3: a restore brings its number along and draws none from the counter.
    EXPECT_EQ(agent.bufManCounter, kBufMans);
    for (SQLU_EDU_ENTRY& e : list) sqluEduSignalsTerm(&e.signals);
    sqluDestroyQueueSet(list.data(), uint32_t(list.size()));
}

}  // namespace
