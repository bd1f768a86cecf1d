// The child programs' argument vectors and logged lines: the password in
// neither, paths with blanks quoted in the log only.
#include <gmock/gmock.h>

#include "childcommands.h"

namespace {

TEST(SampleSetupCommands, TheSetupRunsFunction12WithoutThePassword) {
    const sample::ChildCommand command = sample::setupCommand("alice");
    // In the logged line an X stands at the password's place, so the words after it keep the same
    // positions in both forms.
    EXPECT_EQ(command.args, (std::vector<std::string>{"hubsetup", "12", "TBC_MD", "RZT", "alice", "", "NULL", "NULL"}));
    EXPECT_EQ(command.logged, "hubsetup 12 TBC_MD RZT alice X NULL NULL ");
}

TEST(SampleSetupCommands, TheImportQuotesPathsWithBlanksInTheLogOnly) {
    const struct {
        std::string tag, log, logged;
    } cases[] = {
        {"/opt/k/samples/kvtsampl/tbcmd/tklsample.tag", "/var/log/zq/",
         "tagimport /opt/k/samples/kvtsampl/tbcmd/tklsample.tag /var/log/zq/ TBC_MD alice X"},
        {"/opt/my k/tbcmd/tklsample.tag", "/var/my logs/",
         "tagimport \"/opt/my k/tbcmd/tklsample.tag\" \"/var/my logs\" TBC_MD alice X"},
    };
    // The second case also shows that a quoted folder loses its final slash in the log, "/var/my
    // logs/" becoming "/var/my logs", while the unquoted one keeps it. The argument vector must
    // carry both paths unchanged, since quotes there would become part of the file name.
    for (const auto& c : cases) {
        const sample::ChildCommand command = sample::importCommand(c.tag, c.log, "alice");
        EXPECT_EQ(command.logged, c.logged);
        EXPECT_EQ(command.args, (std::vector<std::string>{"tagimport", c.tag, c.log, "TBC_MD", "alice", ""}));
    }
}

}  // namespace
