// The init sub-agent of the real libdatautil.so in a kvtinstd node of a
// test instance started by kvtstart: a folder named as the input the node
// splits gives -3025 with the name; a hostile request (a table name longer
// than any) is refused before anything is sized by it, and the node goes
// on answering; a node killed with -9 fails the next request cleanly.
#include <signal.h>

#include <cstring>
#include <string>

#include "KvtCommandRun.h"
#include "datautilnodetest.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "initsatestsupport.h"
#include "instancecontrol.h"
#include "sqleagent.h"
#include "sqlusBDSChannel.h"
#include "sqlusInitSA.h"
#include "sqlusSARouter.h"

namespace {

using partcoordtest::Load;

class InitSAProcess : public partloadtest::DatautilNodeTest {
protected:
    InitSAProcess() : DatautilNodeTest(DATAUTIL_LIBRARY) {}

    struct Answer {
        int rc = -1;
        sqlca ca{};
        uint32_t resources = 0xFFFFFFFFu;
    };
    // The pre-partitioning resource asked of node 0 for a load of `input`
    // issued there; `tableLength` overrides the request's name length.
    Answer ask(const std::string& input, uint32_t tableLength = 0) {
        Answer a;
        Load load(m_pool.pool);
        std::string table(tableLength ? tableLength : 5, 'T');
        std::string schema = "KVTOWNER";
        load.request.table = table.data();
        load.request.schema = schema.data();
        load.request.tableLength = uint32_t(table.size());
        load.request.schemaLength = uint32_t(schema.size());
        load.names(input);
        sqlusInitReqDesc request;
        sqlusInitReplyDesc reply;
        (void)request.init(m_pool.pool);
        (void)reply.init(m_pool.pool);
        request.loadRequest = &load.request;
        request.resources = SQLUS_RESOURCE_PREPART;
        sqlusBDSChannel channel;
        a.rc = channel.init(m_pool.pool, &m_agent, nullptr);
        if (a.rc == 0) a.rc = channel.create(SQLUS_REQUEST_INIT, SQLUS_SUB_INIT, 1, 0, nullptr, nullptr);
        if (a.rc == 0) a.rc = request.transfer(&channel, SQLUS_MODE_SEND_DATA);
        if (a.rc == 0) a.rc = channel.sendRequest();
        sqluCSection* replies[1] = {&reply};
        if (a.rc == 0) a.rc = channel.receive(replies, SQLUS_RECEIVE_ALL, nullptr, &a.ca, nullptr, nullptr);
        a.resources = reply.resources;
        (void)channel.term();
        request.loadRequest = nullptr;
        (void)request.term();
        (void)reply.term();
        load.request.table = load.request.schema = nullptr;
        return a;
    }

    zqtest::ScratchFolder m_scratch{"initsaproc"};
};

TEST_F(InitSAProcess, AFolderAsInputAHostileRequestAndAKilledNode) {
    const std::string folder = m_scratch.folder("in.del");
    const Answer refused = ask(folder);
    ASSERT_EQ(refused.rc, 0);
    EXPECT_EQ(refused.ca.sqlcode, -3025);
    EXPECT_EQ(std::string(refused.ca.sqlerrmc, size_t(refused.ca.sqlerrml)), folder);
    EXPECT_EQ(refused.resources, SQLUS_RES_PREPARTITIONS);

    const Answer hostile = ask(folder, 100000);
    EXPECT_TRUE(hostile.rc != 0 || hostile.ca.sqlcode < 0) << "a name longer than any is refused";

    const std::string file = m_scratch.file("good.del");
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("1,2\n", f);
    std::fclose(f);
    const Answer good = ask(file);
    ASSERT_EQ(good.rc, 0) << "the node answers after the hostile request";
    EXPECT_EQ(good.ca.sqlcode, 0);
    EXPECT_EQ(good.resources, SQLUS_RES_PREPARTITIONS | SQLUS_RES_PREPART_LOCKED);

    const std::string service = kvt::inst::serviceNameOf("KVTT", 0, true);
    const int pid = nodePid(service);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return nodePid(service) == 0; }, "the end of " + service,
                                  std::chrono::milliseconds(30000)));
    EXPECT_NE(ask(file).rc, 0) << "a dead node answers nothing";
}

}  // namespace
