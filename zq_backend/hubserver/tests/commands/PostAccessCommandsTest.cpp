// The post-access command: the source's command line goes to the agent as
// data, one message, from a step's source or a list's resource; a source
// without one sends nothing and succeeds; a step whose source cannot be
// read fails the build with 7018.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ZQRunPostAccessCommandCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "servercodes.h"

namespace {

// A command line that would do harm if anything handed it to a shell.
const ZQSTRING kLine(u"touch \"$HOME/zq-post-access\"; rm -rf /tmp/zq-none");

// The step WITH reads a file of the source LOCAL, which has a post-access
// command; WITHOUT reads one of PLAIN, which has none; NOSRC reads nothing.
class PostAccessCommands : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        local = resource({.name = "LOCAL", .dbName = u"LOCDB", .kind = IR_DBTYPE_FLATFILE,
                          .subType = IR_SDBTYPE_FFLOCAL, .postAccessCommand = kLine});
        plain = resource({.name = "PLAIN", .dbName = u"PLNDB", .kind = IR_DBTYPE_FLATFILE,
                          .subType = IR_SDBTYPE_FFLOCAL});
        auto withFile = table(*local, "D.A", {});
        auto withoutFile = table(*plain, "D.B", {});
        auto a = step("WITH");
        reads(*a, *withFile);
        auto b = step("WITHOUT");
        reads(*b, *withoutFile);
        step("NOSRC");
        ASSERT_EQ(db.connection().commit(), 0);
        with = reload("WITH");
        without = reload("WITHOUT");
        nosrc = reload("NOSRC");
        edition(9, "WITH", 2, "P1");
        withEdition = editionOf("WITH", 9);
    }

    std::unique_ptr<InformationResource> local, plain;
    std::unique_ptr<BusinessView> with, without, nosrc;
    ZQBusinessEdition withEdition;
};

TEST_F(PostAccessCommands, TheSourcesCommandLineGoesToTheAgentAsDataInOneMessage) {
    startAgent("25 reply\n");
    const struct {
        const char* name;
        std::function<ZQRC(ZQRunPostAccessCommandCommand&)> build;
    } cases[] = {{"step form", [this](ZQRunPostAccessCommandCommand& c) { return c.Build(with.get(), &withEdition); }},
                 {"resource form", [this](ZQRunPostAccessCommandCommand& c) { return c.Build(local.get()); }}};
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZQRunPostAccessCommandCommand command(2, 0);
        ASSERT_EQ(c.build(command), 0);
        EXPECT_EQ(command.GetNumberToExecute(), 1);
        ASSERT_EQ(run(command), 0);
        const auto got = requests(AGENT_RUN_SYSTEM_COMMAND);
        ASSERT_EQ(got.size(), ++sent);
        EXPECT_EQ(got.back().at("system"), kLine.toAscii());
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(getenv("HOME") ? getenv("HOME") : "/nonexistent") /
                                         "zq-post-access"));
}

TEST_F(PostAccessCommands, ASourceWithoutOneSendsNothingAndSucceeds) {
    startAgent();
    const struct {
        const char* name;
        std::function<ZQRC(ZQRunPostAccessCommandCommand&)> build;
    } cases[] = {{"step form", [this](ZQRunPostAccessCommandCommand& c) { return c.Build(without.get(), nullptr); }},
                 {"resource form", [this](ZQRunPostAccessCommandCommand& c) { return c.Build(plain.get()); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZQRunPostAccessCommandCommand command(2, 0);
        ASSERT_EQ(c.build(command), 0);
        EXPECT_EQ(command.GetNumberToExecute(), 0);
        EXPECT_EQ(run(command), 0);
    }
    EXPECT_EQ(received(AGENT_RUN_SYSTEM_COMMAND), 0u);
    EXPECT_THAT(ofKind(kLogCommandStart), testing::IsEmpty());
}

TEST_F(PostAccessCommands, AStepWhoseSourceCannotBeReadFailsWith7018) {
    ZQRunPostAccessCommandCommand command(2, 0);
    const ZQRC rc = command.Build(nosrc.get(), nullptr);
    EXPECT_EQ(rc.GetCode(), srvcode::kSourceNotRead);
    const auto errors = ofKind(kLogError);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().GetRC().GetMethodName().toAscii(), "ZQRunPostAccessCommandCommand::Build");
    EXPECT_EQ(errors.back().GetRC().token(0).toAscii(), "runSystemCommand");
    EXPECT_EQ(command.GetNumberToExecute(), 0);
}

}  // namespace
