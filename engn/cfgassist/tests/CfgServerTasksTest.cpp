// The server configuration tasks (codes 19, 29, 35, 42, 43, 51, 52, 55)
// against the recording client: the task numbers they pass, the attach
// records, the KVTCOMM values of the protocol masks, the records they
// complete and the server's texts in the message areas.
#include <cstring>

#include "CfgaTesting.h"

namespace {

using namespace cfgatest;

class AdminTasksServerConfig : public CfgaTest {
protected:
    // A session in `modeCode`'s mode attached to a remote system.
    void attach(int modeCode = 76) {
        // The switch by code 79 has to run in remote mode, because in local mode it would move
        // this process to another instance and empty the credentials. The mode wanted by the test
        // is therefore set last, when the address, user and password are already stored in the
        // session.
        startSession(76);
        cfgSwitchRequest request{};
        std::strcpy(request.remoteUser, "admin");
        std::strcpy(request.remotePassword, "secret");
        std::strcpy(request.remoteAddress, "server.example");
        request.target.setInstanceName("FAR");
        ASSERT_EQ(call(79, &request).rc, 0);
        ASSERT_EQ(call(modeCode).rc, 0);
    }
};

TEST_F(AdminTasksServerConfig, TheMaskNamesTheProtocolsTcpipFirst) {
    attach();
    const struct {
        int32_t mask;
        // The bits are 1 NETBIOS, 2 TCPIP, 4 APPC, 8 IPXSPX and 16 NPIPE. The names follow the bit
        // order except that TCPIP leads: 3 is 1 + 2 yet gives "TCPIP,NETBIOS", while 5 is 1 + 4
        // and gives "NETBIOS,APPC". Bit 32 names no protocol, so it yields the same empty value as
        // 0.
        const char* value;
    } cases[] = {{2, "TCPIP"},        {3, "TCPIP,NETBIOS"}, {5, "NETBIOS,APPC"}, {24, "IPXSPX,NPIPE"},
                 {31, "TCPIP,NETBIOS,APPC,IPXSPX,NPIPE"}, {32, ""},         {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        RecordingClient::instance().reset();
        std::string sent, current;
        int32_t level = 0, tag = 0;
        // The record is examined while the client handles the call, and its texts are copied out,
        // so the checks below do not depend on how long the record lives.
        RecordingClient::instance().script({.fill = [&](void* data) {
            const auto& change = *static_cast<cfgChgRegVar*>(data);
            tag = change.tag;
            sent = change.replacement.value;
            current = change.current ? std::string(change.current->name) + "=" + change.current->value : "none";
            level = change.level;
        }});
        int32_t mask = c.mask;
        ASSERT_EQ(call(35, &mask).rc, 0);
        ASSERT_EQ(RecordingClient::instance().calls().size(), 1u);
        EXPECT_EQ(RecordingClient::instance().calls()[0].task, 51) << "code 35 passes task 51";
        EXPECT_EQ(tag, CFG_TAG_REG_CHANGE);
        EXPECT_EQ(sent, c.value);
        EXPECT_EQ(current, "KVTCOMM=");
        EXPECT_EQ(level, 7);
    }
}

TEST_F(AdminTasksServerConfig, EachCodePassesItsTaskAndRecordInEveryMode) {
    for (const ModeCase& mode : kModes) {
        SCOPED_TRACE(mode.name);
        // The session of the previous mode must end first, since a start while one is running
        // changes nothing.
        call(1);
        attach(mode.code);
        // Clears what attaching may have recorded, so that an index into the calls is also an
        // index into `steps`.
        RecordingClient::instance().reset();
        cfgsUpdSPMParms spm;
        std::memset(spm.instanceName, 'x', sizeof spm.instanceName);
        cfgServerValues values;
        cfgsUpdServerValues update;
        cfgsGenProfile profile;
        std::strcpy(profile.instance, "PROFINST");
        int32_t mask = 2;
        struct Step {
            int code;
            void* data;
            // Three codes, 51, 52 and 35, go out under task 51. Codes 42 and 43 keep their own
            // task numbers although they are given the same record.
            int task;
        } steps[] = {{51, &spm, 51}, {52, &spm, 51}, {29, &values, 29}, {42, &update, 42},
                     {43, &update, 43}, {19, &profile, 19}, {35, &mask, 51}};
        std::vector<int> tags;
        for (const Step& step : steps) {
            RecordingClient::instance().script({.fill = [&](void* data) {
                int32_t tag = 0;
                // The first four bytes are copied out because the record type differs from step to
                // step. The values are meaningful for the records that begin with a tag, so only
                // positions 0, 1 and 6 are compared below.
                std::memcpy(&tag, data, sizeof tag);
                tags.push_back(tag);
            }});
            EXPECT_EQ(call(step.code, step.data).rc, 0) << step.code;
        }
        const auto& calls = RecordingClient::instance().calls();
        // Must hold before the loop, which indexes both arrays by the same number.
        ASSERT_EQ(calls.size(), std::size(steps));
        for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].task, steps[i].task) << steps[i].code;
        // Codes 51, 52 and 35 are told apart by their records' tags.
        EXPECT_EQ(tags[0], CFG_TAG_SPM_REQUEST);
        EXPECT_EQ(tags[1], CFG_TAG_SPM_PARMS);
        EXPECT_EQ(tags[6], CFG_TAG_REG_CHANGE);
        // Code 52 completed the caller's record although only its parameters went.
        EXPECT_EQ(calls[1].data, &spm.parms);
        EXPECT_EQ(spm.flag, 1);
        EXPECT_EQ(calls[2].data, &values);
        EXPECT_STREQ(values.instanceName, "FAR");
        // Code 19: the profile text from the request, no address.
        EXPECT_STREQ(calls[5].attach.profile, "PROFINST");
        EXPECT_STREQ(calls[5].attach.address, "");
        // Step 0 shows the contrast to code 19: the stored address and user are sent, and the
        // profile stays empty.
        EXPECT_STREQ(calls[0].attach.address, "server.example");
        EXPECT_STREQ(calls[0].attach.user, "admin");
        EXPECT_STREQ(calls[0].attach.profile, "");
    }
}

TEST_F(AdminTasksServerConfig, TheServersTextsReachTheMessageAreasCutToTheirSize) {
    attach();
    // The sqlcode has to be 0 for the server's own texts to be used. The message of 2000
    // characters is longer than its area, so 1023 of them arrive, followed by the terminator.
    RecordingClient::instance().script({.rc = -1, .sqlcode = 0, .message = std::string(2000, 'm'), .help = "help"});
    cfgServerValues values;
    const Reply failed = call(29, &values);
    EXPECT_EQ(failed.rc, -1);
    EXPECT_EQ(failed.message, std::string(1023, 'm'));
    EXPECT_EQ(failed.help, "help");
    // A failure with an sqlcode is formatted by the entry; a success leaves the areas cleared.
    RecordingClient::instance().script({.rc = 0, .message = "ignored", .help = "ignored"});
    const Reply done = call(29, &values);
    EXPECT_EQ(done.rc, 0);
    EXPECT_EQ(done.message, "");
    EXPECT_EQ(done.help, "");
}

TEST_F(AdminTasksServerConfig, ALocalConnectionTestRunsTheListHere) {
    // Code 64 makes the session local, so the connection is attempted by this process and the
    // recording client must stay unused.
    startSession(64);
    cfgTestCliConnectList tests;
    tests.tests = cfgList<cfgCLItest>::create();
    // A database alias that does not exist makes the test fail without needing a server.
    tests.tests->append()->setdbAlias("NOSUCHDB");
    const Reply tested = call(55, &tests);
    EXPECT_NE(tested.rc, 0) << "the database is not there";
    EXPECT_TRUE(RecordingClient::instance().calls().empty()) << "nothing goes to a server";
    cfgCLItest* first = tests.tests->first();
    ASSERT_NE(first, nullptr);
    EXPECT_STRNE(first->msgString.text(), "") << "the failed connection's text is in its entry";
    // The list stayed the caller's through the call, which only filled in its entries, so it is
    // released here.
    cfgList<cfgCLItest>::release(tests.tests);
}

}  // namespace
