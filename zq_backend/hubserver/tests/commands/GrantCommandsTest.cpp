// The grant command: the GRANT statements of a step's target as the
// metadata library gives them, one request each in order, the first failure
// kept as the command's result, an empty list sending nothing, and a step
// without a target refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZQCreateBusinessViewCommand.h"
#include "ZQGrantBVPrivilegesCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"
#include "qmdfailure.h"
#include "servercodes.h"

namespace {

using commandtest::AddressAgent;
using testing::ElementsAre;

const char* const kToUser = "GRANT SELECT,UPDATE,INSERT,DELETE ON TABLE T TO USER loader";
const char* const kToPublic = "GRANT SELECT ON TABLE T TO PUBLIC";

class GrantCommands : public commandtest::TargetStepDatabase {
protected:
    // TSTEP's program runs as user "loader", and its target is granted to
    // PUBLIC.
    void grants() {
        program(*tstep, 3, {.userId = "loader"});
        ASSERT_EQ(targetTable->setGrantToPublic(1), 0);
        ASSERT_EQ(targetTable->update(0), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        tstep = reload("TSTEP");
    }
    static std::vector<std::string> texts(const ZQGrantBVPrivilegesCommand& c) {
        std::vector<std::string> out;
        for (const ZQSTRING& s : c.GetStatements()) out.push_back(s.toAscii());
        return out;
    }
};

TEST_F(GrantCommands, TheStatementsOfTheStepAreCollectedOrRefused) {
    // No program and no grant to PUBLIC: no statement.
    ASSERT_EQ(targetTable->setGrantToPublic(0), 0);
    ASSERT_EQ(targetTable->update(0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    tstep = reload("TSTEP");
    ZQGrantBVPrivilegesCommand none(0, 1);
    ASSERT_EQ(none.Build(tstep.get(), &tstepEdition), 0);
    EXPECT_EQ(none.GetNumberToExecute(), 0);
    AddressAgent nowhere(zqtest::freePort());
    EXPECT_EQ(none.Execute(nowhere, server->queue, 0, 0), 0) << "an empty list sends nothing";

    grants();
    ZQGrantBVPrivilegesCommand two(0, 1);
    ASSERT_EQ(two.Build(tstep.get(), &tstepEdition), 0);
    EXPECT_THAT(texts(two), ElementsAre(kToUser, kToPublic));
    EXPECT_EQ(two.GetCommandType(), AGENT_GRANT_BV_PRIVILEGE);

    auto targetless = step("NOTARGET");
    auto read = reload("NOTARGET");
    ZQGrantBVPrivilegesCommand refused(0, 1);
    const ZQRC rc = refused.Build(read.get(), &tstepEdition);
    EXPECT_EQ(rc.GetCode(), srvcode::kGrantsNotMade);
    EXPECT_EQ(rc.GetSecondaryCode(), qmd::kStepWithoutTarget);
}

class GrantCommandsOnAgent : public GrantCommands {};

// Both grants are sent in order; the result is the first failure. The
// "TO USER" form is this engine family's, which neither back end takes,
// and SQLite has no GRANT at all; the server sends them as generated.
TEST_F(GrantCommandsOnAgent, EveryGrantIsSentInOrderAndTheFirstFailureIsTheResult) {
    grants();
    startAgent();
    ZQCreateBusinessViewCommand table(0, 1);
    ASSERT_EQ(onTarget({&table}), 0);
    ZQGrantBVPrivilegesCommand grant(0, 1);
    const ZQRC rc = onTarget({&grant});
    std::vector<std::string> sent;
    std::vector<std::string> results;
    for (const auto& r : requests(AGENT_GRANT_BV_PRIVILEGE)) sent.push_back(r.at("stmt1"));
    for (const auto& r : server->journal("replied"))
        if (r.at("code") == std::to_string(AGENT_GRANT_BV_PRIVILEGE)) results.push_back(r.at("result"));
    EXPECT_THAT(sent, ElementsAre(kToUser, kToPublic));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], "15003") << "the back end refuses the user form";
    EXPECT_EQ(rc.GetCode(), 15003) << "the first failure stays the result";
    // PostgreSQL takes the grant to PUBLIC.
    EXPECT_EQ(results[1], scratch.backend() == zqtest::Backend::SQLite ? "15003" : "0");
}

}  // namespace
