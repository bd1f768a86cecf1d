// The pre-partitioning and mini buffer-manipulator sub-agents of the real
// libdatautil.so in a kvtinstd node of a test instance started by
// kvtstart, asked over the node transport as the coordinator asks them: a
// partition file that cannot be made answers -2708 with the name the user
// gave, a request naming a latch of another process is refused with -901
// (never dereferenced), and the node goes on answering after both.
#include <cstring>
#include <string>

#include "KvtCommandRun.h"
#include "datautilnodetest.h"
#include "ScratchFolder.h"
#include "instancecontrol.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordRefs.h"
#include "sqlusMiniBMSA.h"
#include "sqlusPrePartSA.h"
#include "sqlusSARouter.h"

namespace {


class PartIOProcess : public partloadtest::DatautilNodeTest {
protected:
    PartIOProcess() : DatautilNodeTest(DATAUTIL_LIBRARY) {}

    // The request of sub-request `type` sent to node 0 and its final reply
    // received: the transport's result and the reply's sqlca.
    struct Answer {
        int rc;
        sqlca ca;
    };
    Answer ask(uint32_t type, sqluCSection* request, sqluCSection* reply) {
        Answer a{};
        sqlusBDSChannel channel;
        a.rc = channel.init(m_pool.pool, &m_agent, nullptr);
        if (a.rc == 0) a.rc = channel.create(SQLUS_REQUEST_SUBAGENT, type, 1, 0, nullptr, nullptr);
        if (a.rc == 0) a.rc = request->transfer(&channel, SQLUS_MODE_SEND_DATA);
        if (a.rc == 0) a.rc = channel.sendRequest();
        sqluCSection* replies[SQLUS_MAX_NODES] = {reply};
        if (a.rc == 0) a.rc = channel.receive(replies, SQLUS_RECEIVE_ALL, nullptr, &a.ca, nullptr, nullptr);
        (void)channel.term();
        return a;
    }
    Answer askMiniBM(const std::string& output) {
        sqlusMiniBMReq request;
        sqlusMiniBMRep reply;
        EXPECT_EQ(request.init(m_pool.pool), 0);
        EXPECT_EQ(reply.init(m_pool.pool), 0);
        EXPECT_EQ(sqluCreateChild(m_pool.pool, &request.files), 0);
        EXPECT_EQ(request.files->initList('C', 1), 0);
        std::strncpy(reinterpret_cast<char*>(request.files->entry(0) + SQLU_MEDIA_NAME_OFFSET), output.c_str(),
                     SQLU_MEDIA_TEXT - 1);
        EXPECT_EQ(sqluCreateChild(m_pool.pool, &request.output), 0);
        const unsigned low = zqtest::freePortRange(4);
        request.output->lowPort = uint16_t(low);
        request.output->highPort = uint16_t(low + 3);
        request.connections = 1;
        const Answer a = ask(5, &request, &reply);
        (void)request.term();
        (void)reply.term();
        return a;
    }

    zqtest::ScratchFolder m_scratch{"partioproc"};
};

TEST_F(PartIOProcess, MiniBMSAProcessAnswersAPartitionFileThatCannotBeMadeWithItsName) {
    const std::string output = m_scratch.file("missing-folder") + "/data.del";
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Answer a = askMiniBM(output);
        ASSERT_EQ(a.rc, 0);
        EXPECT_EQ(a.ca.sqlcode, SQLUS_RC_PART_FILE_OPEN) << attempt;
        EXPECT_EQ(std::string(a.ca.sqlerrmc, size_t(std::max<int16_t>(a.ca.sqlerrml, 0))), output) << attempt;
    }
}

TEST_F(PartIOProcess, PrePartSAProcessRefusesALatchOfAnotherProcess) {
    SQLO_LATCH latch{};
    int32_t opened = 0;
    const int32_t latchRef = sqlusRegisterRef(SQLUS_REF_LATCH, &latch);
    const int32_t counterRef = sqlusRegisterRef(SQLUS_REF_COUNTER, &opened);
    const std::string input = m_scratch.file("in.del");
    { std::FILE* f = std::fopen(input.c_str(), "w"); std::fputs("1,\"a\"\n", f); std::fclose(f); }
    PrePartRequestDesc request;
    PrePartReplyDesc reply;
    ASSERT_EQ(request.init(m_pool.pool), 0);
    ASSERT_EQ(reply.init(m_pool.pool), 0);
    ASSERT_EQ(request.createFileTMod(), 0);
    ASSERT_EQ(request.createPartNodeList(), 0);
    ASSERT_EQ(request.createDataSource(), 0);
    ASSERT_EQ(request.createPreParser2(), 0);
    ASSERT_EQ(request.createMPPLoadIn(), 0);
    ASSERT_EQ(request.dataSource->initList('C', 1), 0);
    std::strncpy(reinterpret_cast<char*>(request.dataSource->entry(0) + SQLU_MEDIA_NAME_OFFSET), input.c_str(),
                 SQLU_MEDIA_TEXT - 1);
    request.fileType = '1';
    request.count = 1;
    std::strncpy(request.tempPath, m_scratch.folder("temp").c_str(), sizeof request.tempPath - 1);
    request.latchRef = latchRef;
    request.counterRef = counterRef;
    const Answer a = ask(3, &request, &reply);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.ca.sqlcode, SQLUS_RC_BAD_REFERENCE);
    EXPECT_EQ(opened, 0) << "the node never reached this process's counter";
    (void)request.term();
    (void)reply.term();
    sqlusReleaseRef(latchRef);
    sqlusReleaseRef(counterRef);
    // The node still serves the next request.
    const Answer next = askMiniBM(m_scratch.file("missing-again") + "/x");
    EXPECT_EQ(next.rc, 0);
    EXPECT_EQ(next.ca.sqlcode, SQLUS_RC_PART_FILE_OPEN);
}

}  // namespace
