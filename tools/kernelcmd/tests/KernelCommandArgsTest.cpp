// The command line of the kernel command program: each command's words and
// the options it needs, and the lines it refuses with why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernelcmdargs.h"

namespace {

std::optional<KernelCmdArgs> parse(std::vector<const char*> words, std::string& error) {
    words.insert(words.begin(), "zqkernelcmd");
    error.clear();
    return parseKernelCmdArgs(static_cast<int>(words.size()), words.data(), error);
}

TEST(KernelCommandArgs, EachCommandTakesItsWordsAndOptions) {
    std::string error;
    auto a = parse({"-p", "11000", "-u", "op", "promote", "Sales history"}, error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->command, KernelCmdArgs::Promote);
    EXPECT_EQ(a->step, "Sales history");
    EXPECT_EQ(a->port, 11000u);
    EXPECT_EQ(a->userId, "op");
    EXPECT_EQ(a->prefix, "RZT");
    EXPECT_EQ(a->waitSeconds, 600u);

    a = parse({"-p", "1", "-u", "op", "-d", "CTL", "-q", "P", "-t", "30", "populate", "S"}, error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->command, KernelCmdArgs::Populate);
    EXPECT_EQ(a->dataSource, "CTL");
    EXPECT_EQ(a->prefix, "P");
    EXPECT_EQ(a->waitSeconds, 30u);

    a = parse({"-p", "65535", "-u", "op", "request", "S"}, error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->command, KernelCmdArgs::Request);

    a = parse({"-d", "CTL", "edition", "S", "17"}, error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->command, KernelCmdArgs::Edition);
    EXPECT_EQ(a->edition, 17);

    a = parse({"-p", "1", "-u", "op", "alias", "Sales history", "SAMPLTBC.SALES_HISTORY_V"}, error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->command, KernelCmdArgs::Alias);
    EXPECT_EQ(a->step, "Sales history");
    EXPECT_EQ(a->alias, "SAMPLTBC.SALES_HISTORY_V");

    for (const auto& [word, command] : {std::pair{"activate", KernelCmdArgs::Activate},
                                        std::pair{"deactivate", KernelCmdArgs::Deactivate}}) {
        a = parse({"-d", "CTL", word, "Sample sales history"}, error);
        ASSERT_TRUE(a) << error;
        EXPECT_EQ(a->command, command);
        EXPECT_EQ(a->step, "Sample sales history");
    }
}

TEST(KernelCommandArgs, ALineThatIsNotOneOfTheFormsIsRefusedWithWhy) {
    const struct {
        std::vector<const char*> words;
        const char* why;
    } cases[] = {
        {{}, "no command"},
        {{"-p", "11000", "-u", "op", "demote", "S"}, "no command \"demote\""},
        {{"-p", "0", "-u", "op", "promote", "S"}, "the option -p does not take \"0\""},
        {{"-p", "65536", "-u", "op", "promote", "S"}, "the option -p does not take \"65536\""},
        {{"-p", "11x", "-u", "op", "promote", "S"}, "the option -p does not take \"11x\""},
        {{"-x", "1", "promote", "S"}, "the option -x does not take \"1\""},
        {{"-p"}, "the option -p needs a value"},
        {{"-p", "1", "-u", "op", "promote"}, "the command promote takes a step"},
        {{"-p", "1", "-u", "op", "promote", ""}, "the command promote takes a step"},
        {{"-p", "1", "-u", "op", "promote", "S", "T"}, "the command promote takes a step"},
        {{"-d", "C", "edition", "S"}, "the command edition takes a step and an edition"},
        {{"-d", "C", "edition", "S", "0"}, "the edition is a number above 0"},
        {{"-d", "C", "edition", "S", "-3"}, "the edition is a number above 0"},
        {{"-u", "op", "promote", "S"}, "the command needs the kernel's port (-p)"},
        {{"-p", "1", "promote", "S"}, "the command needs the warehouse user (-u)"},
        {{"-p", "1", "-u", "op", "populate", "S"}, "the command needs the control database (-d)"},
        {{"edition", "S", "3"}, "the command needs the control database (-d)"},
        {{"-p", "1", "-u", "op", "activate", "P"}, "the command needs the control database (-d)"},
        {{"-d", "C", "deactivate"}, "the command deactivate takes a process"},
        {{"-p", "1", "-u", "op", "alias", "S"}, "the command alias takes a step and an alias"},
        {{"-p", "1", "-u", "op", "alias", "S", ""}, "the command alias takes a step and an alias"},
        {{"-u", "op", "alias", "S", "V"}, "the command needs the kernel's port (-p)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.words, error)) << c.why;
        EXPECT_EQ(error, c.why);
    }
}

}  // namespace
