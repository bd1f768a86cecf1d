// The command line of the sample set-up program: counts, the switch, the
// drive, and values too long for their fields.
#include <gmock/gmock.h>

#include "sampleargs.h"

namespace {

using sample::readSampleArguments;

// drive is the expected result and is compared only when ok is true.
struct ArgsCase {
    std::vector<std::string> args;
    bool ok;
    std::string drive;
};

TEST(SampleSetupArguments, TheDriveAndTheSwitchAreTakenFromTheirPlaces) {
    // With four words the last is the drive unless it is the switch: "E:" then "D:" gives "D:",
    // and "D:" then "/t" gives "D:" too. Fewer than two words or more than four are refused.
    const ArgsCase cases[] = {
        {{"u", "p"}, true, ""},
        {{"u", "p", "/t"}, true, ""},
        {{"u", "p", "/T", "D:"}, true, "D:"},
        {{"u", "p", "/t", "D:"}, true, "D:"},
        {{"u", "p", "E:", "D:"}, true, "D:"},
        {{"u", "p", "D:", "/t"}, true, "D:"},
        {{"u", "p", "/tt"}, true, "/tt"},  // compared exactly
        {{}, false, ""},
        {{"u"}, false, ""},
        {{"u", "p", "D:", "/t", "x"}, false, ""},
    };
    for (const ArgsCase& c : cases) {
        const sample::ArgumentsRead read = readSampleArguments(c.args);
        EXPECT_EQ(read.ok, c.ok) << testing::PrintToString(c.args);
        if (!read.ok) {
            // Only the first and last lines of the usage text are fixed here, so the lines between
            // may change.
            EXPECT_THAT(read.message, testing::StartsWith("0001 This program should be invoked as follows: \n"));
            EXPECT_THAT(read.message, testing::EndsWith("0001     /t         -- enable tracing for this program (optional)\n"));
            continue;
        }
        EXPECT_EQ(read.arguments.userId, "u");
        EXPECT_EQ(read.arguments.password, "p");
        EXPECT_EQ(read.arguments.drive, c.drive) << testing::PrintToString(c.args);
        // third keeps the third word as typed, even when it is the switch or a drive that the
        // fourth word replaced.
        EXPECT_EQ(read.arguments.third, c.args.size() > 2 ? c.args[2] : "");
    }
}

TEST(SampleSetupArguments, ValuesLongerThanTheirFieldsAreRefusedNotCut) {
    const struct {
        std::vector<std::string> args;
        bool ok;
        const char* said;
    } cases[] = {
        {{std::string(1023, 'u'), std::string(19, 'p'), std::string(11, 'd')}, true, ""},
        {{std::string(1024, 'u'), "p"}, false, "user id"},
        {{"u", std::string(20, 'p')}, false, "password"},
        {{"u", "p", "/t", std::string(12, 'd')}, false, "drive"},
    };
    for (const auto& c : cases) {
        const sample::ArgumentsRead read = readSampleArguments(c.args);
        EXPECT_EQ(read.ok, c.ok) << c.said;
        if (!c.ok) {
            EXPECT_THAT(read.message, testing::HasSubstr(c.said));
        }
    }
}

}  // namespace
