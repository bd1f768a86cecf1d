// The proof of the requests that change what the server does, with
// hubserver and hublogger as real processes on the test's control database
// (our test agent started by the hub): a populate, a promote, a shutdown, a
// configuration update and a work-in-progress registration without a proof,
// with another user's password, with a wrong password, with a credential
// sent from another address, and by a user without the right; each is
// refused and changes nothing that the test's own connection reads back.
// With a valid proof they work as before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "ControlWork.h"
#include "ForgedPeer.h"
#include "ScratchFolder.h"
#include "SecurityGroup.h"
#include "commandcodes.h"
#include "listenaddress.h"
#include "programrun.h"
#include "promotedstep.h"
#include "servercodes.h"
#include "warehouseuser.h"

namespace {

using servertest::WarehouseUser;

// How a request tries to prove its sender.
struct Proof {
    const char* name;
    std::string userid = {};
    std::string password = {};
    bool fromElsewhere = false;  // sent from 127.0.0.2
    int refusal = srvcode::kUserNotRead;
};

class KernelAuthProof : public stepjobtest::PromotableStepThroughServer {
protected:
    void SetUp() override {
        PromotableStepThroughServer::SetUp();
        if (HasFatalFailure()) return;
        for (const WarehouseUser* user : {&oper, &victim}) {
            ASSERT_EQ(servertest::addWarehouseUser(*user, {servertest::kAdministration, servertest::kOperations}), 0);
        }
        ASSERT_EQ(servertest::addWarehouseUser(viewer, {}), 0);
        // Queues on every interface: the replies to a peer at 127.0.0.2 come there.
        ASSERT_EQ(setListenAddress("*"), 0);
        client = std::make_unique<KernelClient>(hub->kernelPort);
        refusedWip = std::make_unique<WipQueue>();
        provenWip = std::make_unique<WipQueue>();
        resetListenAddressForTests();
    }
    void TearDown() override {
        client.reset();
        refusedWip.reset();
        provenWip.reset();
        PromotableStepThroughServer::TearDown();
    }

    // The proofs that fail, each with the code it gets.
    std::vector<Proof> failingProofs() const {
        return {
            {.name = "no proof"},
            {.name = "another user's password", .userid = victim.userid, .password = viewer.password},
            {.name = "a wrong password", .userid = victim.userid, .password = victim.password + "x"},
            {.name = "a credential from another address", .password = std::string(64, 'a'), .fromElsewhere = true},
            {.name = "a user without the right", .userid = viewer.userid, .password = viewer.password,
             .refusal = srvcode::kNotAuthorised},
        };
    }
    // Sends the request with the proof; the answer's code, -1 for none when one is wanted.
    int request(int command, const Proof& proof, const std::function<void(ZQKernelMessage&)>& shape = {},
                bool answered = true) {
        EXPECT_EQ(db.connection().commit(), 0);
        ZQKernelMessage m;
        EXPECT_EQ(m.SetRouting(ZQCharUnicode, 0, client->port(), "127.0.0.1", hub->kernelPort, answered ? 1 : 0), 0);
        m.SetCommand(command);
        m.SetBVName(u"TSTEP");
        m.Userid = ZQSTRING(proof.userid);
        m.Password = ZQSTRING(proof.password);
        if (shape) shape(m);
        std::string why;
        EXPECT_TRUE(sendFrom(proof.fromElsewhere ? "127.0.0.2" : "127.0.0.1", hub->kernelPort, m, why)) << why;
        if (!answered) return 0;
        const auto answer = client->answer(120000);
        EXPECT_TRUE(answer.has_value()) << "no answer to command " << command << "\n" << hub->output();
        EXPECT_EQ(db.connection().commit(), 0);  // what the server wrote, read on a transaction of its own
        return answer ? KernelClient::codeOf(*answer) : -1;
    }
    // A populate of TSTEP, a promote, a configuration update, a
    // registration, a shutdown: the codes of those answered.
    std::vector<int> everyCommand(const Proof& proof) {
        std::vector<int> codes;
        codes.push_back(request(POPULATE_BV, proof));
        codes.push_back(request(CREATE_BV_TABLE, proof));
        codes.push_back(request(UPDATE_CONFIG, proof, [](ZQKernelMessage& m) { m.CfgParmList.append(traceLevel(3)); }));
        // A registration needs no right: only the proofs that fail try it.
        if (proof.refusal == srvcode::kUserNotRead)
            (void)request(REGISTER_CLIENT, proof, [&](ZQKernelMessage& m) { m.SetOriginQueuePort(refusedWip->port()); },
                          false);
        codes.push_back(request(SHUTDOWN_KERNEL, proof));
        return codes;
    }
    static ZQCfgParm traceLevel(int level) {
        ZQCfgParm p;
        p.CfgName = u"TRACELVL";
        p.CfgComp = u"RTK";
        p.CfgValType = u"N";
        p.CfgValInt = level;
        return p;
    }
    long long editions() {
        return db.number(ZQSTRING("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") + " WHERE businessview = 'TSTEP'"));
    }
    long long storedTraceLevel() {
        return db.number(ZQSTRING("SELECT value_int FROM " + ServerDatabase::table("configuration") +
                                  " WHERE component = 'RTK' AND name = 'TRACELVL'"));
    }

    WarehouseUser oper{"oper", servertest::randomPassword()};
    WarehouseUser victim{"victim", servertest::randomPassword()};
    WarehouseUser viewer{"viewer", servertest::randomPassword()};
    std::unique_ptr<KernelClient> client;
    std::unique_ptr<WipQueue> refusedWip, provenWip;
};

TEST_F(KernelAuthProof, EveryFailingProofIsRefusedAndChangesNothing) {
    const long long editionsBefore = editions();
    const long long traceLevelBefore = storedTraceLevel();
    for (const Proof& proof : failingProofs()) {
        SCOPED_TRACE(proof.name);
        EXPECT_THAT(everyCommand(proof), testing::Each(proof.refusal));
        EXPECT_EQ(editions(), editionsBefore) << "no edition";
        EXPECT_EQ(status(), BusinessView::Development) << "no promotion";
        EXPECT_EQ(storedTraceLevel(), traceLevelBefore) << "no configuration row";
        EXPECT_EQ(request(FETCH_CONFIG, proof), 0) << "the server still runs";
    }
    // With a valid proof the step's schedules are activated and its edition
    // announced: the harness's client hears it, the refused one nothing.
    const Proof valid{.name = "oper", .userid = oper.userid, .password = oper.password};
    EXPECT_EQ(request(CREATE_BV_TABLE, valid), 0) << hub->output();
    EXPECT_EQ(request(ACTIVATE_BV_SCHEDULES, valid), 0) << hub->output();
    EXPECT_FALSE(heard().empty());
    EXPECT_TRUE(refusedWip->drain().empty()) << "no refused registration holds";
}

TEST_F(KernelAuthProof, AValidProofWorksAsBefore) {
    const Proof valid{.name = "oper", .userid = oper.userid, .password = oper.password};
    (void)request(REGISTER_CLIENT, valid, [&](ZQKernelMessage& m) { m.SetOriginQueuePort(provenWip->port()); }, false);
    EXPECT_EQ(request(CREATE_BV_TABLE, valid), 0) << hub->output();
    EXPECT_EQ(status(), BusinessView::Test);
    // The population reaches its job, whose validation answers as before:
    // the step keeps no editions.
    EXPECT_EQ(request(POPULATE_BV, valid), srvcode::kStepKeepsNoEditions);
    EXPECT_EQ(request(ACTIVATE_BV_SCHEDULES, valid), 0) << hub->output();
    EXPECT_EQ(scheduledRows().size(), 1u);
    EXPECT_FALSE(provenWip->drain().empty()) << "the registered client hears the scheduled edition";
    EXPECT_EQ(request(UPDATE_CONFIG, valid, [](ZQKernelMessage& m) { m.CfgParmList.append(traceLevel(3)); }), 0);
    EXPECT_EQ(storedTraceLevel(), 3);
    EXPECT_EQ(request(SHUTDOWN_KERNEL, valid), 0);
    int code = 0;
    EXPECT_EQ(hub->awaitConsoleEnd(code), 0) << "the server ended\n" << hub->output();
}

// The same request proved by the same user's password, from another
// loopback address: a password is no token, it proves from anywhere.
TEST_F(KernelAuthProof, APasswordProvesFromAnyAddress) {
    const Proof elsewhere{.name = "oper elsewhere", .userid = oper.userid, .password = oper.password,
                          .fromElsewhere = true};
    EXPECT_EQ(request(CREATE_BV_TABLE, elsewhere), 0) << hub->output();
    EXPECT_EQ(status(), BusinessView::Test);
}

// The kernel command program as the README runs its sample: the user's
// password from the 0600 file that ZQ_PASSWORD_FILE names proves the
// promotion and the population; without it both are refused.
TEST_F(KernelAuthProof, TheKernelCommandProgramProvesItsUserWithThePasswordFile) {
    // An outside trigger's promotion needs the user's update authority on
    // the step: its process is given to the user's group.
    {
        ASSERT_EQ(db.connection().commit(), 0);
        ControlWork work;
        ASSERT_EQ(work.start(), 0);
        const std::unique_ptr<Process> sample = process("SAMPLE");
        ASSERT_EQ(sample->addBusinessView(tstep.get()), 0);
        SecurityGroup group;
        ASSERT_EQ(group.retrieve(ZQSTRING("group of ") + ZQSTRING(oper.userid)), 0);
        ASSERT_EQ(db.exec("INSERT INTO " + ServerDatabase::table("relationship") +
                          " (relation_name, source_rztid, target_rztid) VALUES ('Process_TO_SG', '" + idOf(*sample) +
                          "', '" + idOf(group) + "')"),
                  0);
        ASSERT_EQ(work.commit(), 0);
    }
    const zqtest::ScratchFolder folder{"zqkernelcmd"};
    const std::string passwordFile = folder.write("oper.pw", oper.password);
    ASSERT_EQ(chmod(passwordFile.c_str(), 0600), 0);
    const zqtest::ProgramRun program(folder, "zqkernelcmd");
    const auto run = [&](const std::vector<std::pair<std::string, std::string>>& password, const char* command) {
        EXPECT_EQ(db.connection().commit(), 0);
        const zqtest::ProgramEnd end = program.run(
            {ZQ_KERNELCMD, "-p", std::to_string(hub->kernelPort), "-u", oper.userid, "-d",
             db.database().dataSource().toAscii(), "-q", db.prefix().toAscii(), "-t", "120", command, "TSTEP"},
            password);
        EXPECT_EQ(db.connection().commit(), 0);
        return end;
    };
    zqtest::ProgramEnd refused = run({{"ZQ_PASSWORD", "not the password"}}, "promote");
    EXPECT_NE(refused.status, 0);
    EXPECT_THAT(refused.out, testing::HasSubstr("was not promoted: 7035"));
    EXPECT_EQ(status(), BusinessView::Development);
    const zqtest::ProgramEnd promoted = run({{"ZQ_PASSWORD_FILE", passwordFile}}, "promote");
    EXPECT_EQ(promoted.status, 0) << promoted.out << promoted.err;
    EXPECT_THAT(promoted.out, testing::HasSubstr("TSTEP is in test"));
    EXPECT_EQ(status(), BusinessView::Test);
    // The population reaches its job, which answers as it does for any client.
    const zqtest::ProgramEnd populated = run({{"ZQ_PASSWORD_FILE", passwordFile}}, "populate");
    EXPECT_THAT(populated.out, testing::HasSubstr("the population ended with 7302")) << populated.out << populated.err;
}

}  // namespace
