// The init sub-agent of the real libdatautil.so in a kvtinstd node of a
// test instance started by kvtstart: a folder named as the input the node
// splits gives -3025 with the name; a hostile request (a table name longer
// than any) is refused before anything is sized by it, and the node goes
// on answering; a node killed with -9 fails the next request cleanly.
#include <signal.h>

#include <cstring>
#include <string>

#include "KvtCommandRun.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "initsatestsupport.h"
#include "instancecontrol.h"
#include "sqleagent.h"
#include "sqlusBDSChannel.h"
#include "sqlusInitSA.h"
#include "sqlusSARouter.h"

namespace {

using kvtpeerstest::InstanceTest;
using kvtpeerstest::ProgramRun;
using partcoordtest::Load;

class InitSAProcess : public InstanceTest {
protected:
    void SetUp() override {
        m_install.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        const ProgramRun made = run("kvteng", {"create", m_install.layout().databaseFolder(0, 1)});
        ASSERT_EQ(made.status, 0) << made.errors;
        ASSERT_EQ(m_install.catalogPageStore("SAMPLE", 1, 0), 0);
        const ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
        std::strcpy(m_db.alias, "SAMPLE");
        m_app.handle = 1;
        std::snprintf(m_app.applicationId, sizeof m_app.applicationId, "*LOCAL.%d", int(getpid()));
        m_app.database = &m_db;
        m_agent.application = &m_app;
        m_agent.database = &m_db;
    }
    zqtest::KvtTestInstall& install() override { return m_install; }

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

    zqtest::KvtTestInstall m_install{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                     {KVT_SYS_LIBRARY}};
    zqtest::ScratchFolder m_scratch{"initsaproc"};
    partcoordtest::TestPool m_pool;
    sqle_dbcb m_db{};
    sqle_appcb m_app{};
    sqle_agent_privatecb m_agent{};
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
