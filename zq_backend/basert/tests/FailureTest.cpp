// The failure builder: the fields a site names, the origin rule, and filling
// a record that holds texts of its own.
#include <gtest/gtest.h>

#include "commandline.h"
#include "failure.h"
#include "zqcodes.h"

namespace {

// Tokens keep their places: the empty one in the middle is not skipped, so "c" is token 2 and not
// token 1. The rest of the ten tokens, the origin, the texts and the warning stay empty or 0.
TEST(Failure, NamedFieldsAreSetAndTheRestIsAsInAFreshRecord) {
    const ZQRC rc = makeFailure({.code = zqcode::kRegistryKey,
                                 .secondary = 2,
                                 .domain = ZQRC::Windows,
                                 .method = "ZQIniFile::Read",
                                 .tokens = {"a", "", "c"}});
    EXPECT_EQ(rc.GetCode(), 9154);
    EXPECT_EQ(rc.GetSecondaryCode(), 2);
    EXPECT_EQ(rc.GetDomain(), ZQRC::Windows);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQIniFile::Read"));
    EXPECT_EQ(rc.token(0), ZQSTRING("a"));
    EXPECT_EQ(rc.token(2), ZQSTRING("c"));
    for (int i : {1, 3, 4, 5, 6, 7, 8, 9}) EXPECT_TRUE(rc.token(i).empty()) << i;
    for (const ZQSTRING& s : {rc.GetExecutableName(), rc.GetHostname(), rc.GetComment(),
                              rc.GetSystemMessage(), rc.GetSQLState()})
        EXPECT_TRUE(s.empty());
    EXPECT_EQ(rc.GetWarning(), 0);

    // With only a code named, the domain is WhsSrv and the method name is empty.
    const ZQRC bare = makeFailure({.code = zqcode::kEventTimeout});
    EXPECT_EQ(bare.GetDomain(), ZQRC::WhsSrv);
    EXPECT_TRUE(bare.GetMethodName().empty());
}

// An origin decides two fields, the executable and the host. The default sets neither, the process
// origin sets the command line, the third adds the host, and a module's name takes the place of
// the executable.
TEST(Failure, OriginNamesNothingTheProcessItsHostOrAModule) {
    ZQSTRING host;
    ASSERT_EQ(readLocalHostName(host), 0);
    const ZQSTRING process = getProcessCommandLine();
    const struct {
        FailureOrigin origin;
        ZQSTRING executable, host;
    } cases[] = {
        {{}, {}, {}},
        {kProcessOrigin, process, {}},
        {kProcessAndHostOrigin, process, host},
        {moduleOrigin("QMDPREL"), "QMDPREL", {}},
    };
    for (const auto& c : cases) {
        // Only the origin differs between the rows; the code is of no account here.
        const ZQRC rc = makeFailure({.code = 1, .origin = c.origin});
        EXPECT_EQ(rc.GetExecutableName(), c.executable) << c.origin.kind;
        EXPECT_EQ(rc.GetHostname(), c.host) << c.origin.kind;
    }
}

// Filling replaces the code, secondary code, domain, method and tokens as a whole, and leaves the
// comment, system message, SQLSTATE and warning as they were. This lets a caller put its own
// failure on a record without losing what the driver reported.
TEST(Failure, FillingKeepsTheRecordsTextsAndReplacesWhatTheFailureNames) {
    ZQRC rc(2011, -803, ZQRC::ODBC);
    rc.SetComment("caller's comment");
    rc.SetSystemMessage("driver text");
    rc.SetSQLState("23505");
    rc.SetWarning(1);
    rc.SetExecutableName("hubserver");
    rc.SetHostname("host1");
    rc.SetZQMessage("old 1", "old 2");
    fillFailure(rc, {.code = zqcode::kConfigNoValue,
                     .domain = ZQRC::WhsQMD,
                     .method = "ZQConfiguration::getValueInt",
                     .tokens = {"TRACELVL"}});
    EXPECT_EQ(rc.GetCode(), 9162);
    // The failure names no secondary code, so the old -803 becomes 0 instead of staying beside a
    // code it does not belong to.
    EXPECT_EQ(rc.GetSecondaryCode(), 0);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQConfiguration::getValueInt"));
    EXPECT_EQ(rc.token(0), ZQSTRING("TRACELVL"));
    // One token was given, and "old 2" is cleared with the rest.
    EXPECT_TRUE(rc.token(1).empty());
    EXPECT_EQ(rc.GetComment(), ZQSTRING("caller's comment"));
    EXPECT_EQ(rc.GetSystemMessage(), ZQSTRING("driver text"));
    EXPECT_EQ(rc.GetSQLState(), ZQSTRING("23505"));
    EXPECT_EQ(rc.GetWarning(), 1);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("hubserver")) << "no origin named: kept";
    EXPECT_EQ(rc.GetHostname(), ZQSTRING("host1"));
}

}  // namespace
