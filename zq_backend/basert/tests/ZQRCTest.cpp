#include <gtest/gtest.h>

#include "ZQRC.h"

namespace {

TEST(ZQRC, AddCommentJoinsLinesWithNewline) {
    ZQRC rc;
    EXPECT_EQ(rc.AddComment("a").GetComment(), ZQSTRING("a"));
    const ZQRC copy = rc.AddComment("b");
    EXPECT_EQ(rc.GetComment(), ZQSTRING("a\nb"));
    EXPECT_EQ(copy.GetComment(), ZQSTRING("a\nb")) << "AddComment returns the whole object";

    ZQRC other;
    other.AddComment("a");
    other.AddComment("");
    EXPECT_EQ(other.GetComment(), ZQSTRING("a\n"));
}

TEST(ZQRC, SetCommentReplaces) {
    ZQRC rc;
    rc.AddComment("a");
    rc.AddComment("b");
    EXPECT_EQ(rc.SetComment("c").GetComment(), ZQSTRING("c"));
    EXPECT_EQ(rc.GetComment(), ZQSTRING("c"));
}

ZQRC filled() {
    ZQRC rc(2009, -7, ZQRC::ODBC);
    rc.SetWarning(1);
    rc.SetMethodName("ZQOdbcConnect::connect");
    rc.SetExecutableName("hubserver db");
    rc.SetSystemMessage("driver said no");
    rc.SetComment("c");
    rc.SetHostname("host");
    rc.SetSQLState("08001");
    rc.SetZQMessage("t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10");
    return rc;
}

TEST(ZQRC, TokensRoundTripInOrderAndMissingOnesAreEmpty) {
    ZQSTRING t[10];
    filled().GetZQMessage(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9]);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(t[i], "t" + ZQSTRING::number(i + 1));

    ZQRC rc = filled();
    rc.SetZQMessage("only");
    rc.GetZQMessage(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9]);
    EXPECT_EQ(t[0], ZQSTRING("only"));
    for (int i = 1; i < 10; ++i) EXPECT_TRUE(t[i].empty());
}

TEST(ZQRC, ResetClearsEverything) {
    ZQRC rc = filled();
    rc.Reset();
    EXPECT_EQ(rc.GetCode(), 0);
    EXPECT_EQ(rc.GetSecondaryCode(), 0);
    EXPECT_EQ(rc.GetWarning(), 0);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
    EXPECT_TRUE(rc.GetComment().empty());
    EXPECT_TRUE(rc.GetSQLState().empty());
    EXPECT_TRUE(rc.token(9).empty());
}

TEST(ZQRC, ComparisonLooksAtTheCodeAlone) {
    ZQRC rc(0, 55, ZQRC::Sockets);
    rc.SetWarning(1);
    EXPECT_TRUE(rc == 0);
    EXPECT_FALSE(rc != 0);
    EXPECT_TRUE(0 == rc);
    const ZQRC notFound(3142);
    EXPECT_TRUE(notFound == 3142);
    EXPECT_TRUE(notFound != 0);
    EXPECT_EQ(static_cast<int>(notFound), 3142);
    EXPECT_FALSE(rc.isRetryableImmediate() || notFound.isRetryableWithDelay());
}

TEST(ZQRC, DomainTexts) {
    const char* texts[] = {"Windows", "ODBC", "WhsQMD", "WhsSrv", "WhsClnt", "Sockets"};
    for (int d = 0; d < 6; ++d) {
        EXPECT_EQ(ZQRC::domainTypeToString(d), ZQSTRING(texts[d]));
        EXPECT_EQ(ZQRC::domainTypeFromString(texts[d]), d);
    }
    EXPECT_EQ(ZQRC::domainTypeToString(6), ZQSTRING("WhsInvDom"));
    EXPECT_EQ(ZQRC::domainTypeToString(-1), ZQSTRING("WhsInvDom"));
    // Exact match only: another letter case is no match (the fixed answer is the default).
    EXPECT_EQ(ZQRC::domainTypeFromString("windows"), ZQRC::WhsSrv);
    EXPECT_EQ(ZQRC::domainTypeFromString("WhsInvDom"), ZQRC::WhsSrv);
}

}  // namespace
