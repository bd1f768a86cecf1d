// The engine's error record: the first error of a statement per thread,
// its tokens joined as the sqlca's 70 bytes allow.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "sqlqg.h"

namespace {

struct Recorded {
    int32_t code;
    std::string probe, tokens;
};

// Reads the thread's record into plain strings. sqlerrp is a fixed field without a terminator, so
// it is taken by size and its trailing blanks are removed; the tokens are taken by sqlerrml.
Recorded recorded() {
    sqlca ca{};
    const int32_t code = sqlqgGetError(&ca);
    std::string probe(ca.sqlerrp, sizeof ca.sqlerrp);
    while (!probe.empty() && probe.back() == ' ') probe.pop_back();
    return {code, probe, std::string(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml))};
}

class QgstpErrorRecord : public ::testing::Test {
protected:
    void SetUp() override { sqlqgErrorreset(); }
    void TearDown() override { sqlqgErrorreset(); }
};

TEST_F(QgstpErrorRecord, RecordsRoutineCodeAndJoinedTokensAndAnswersTheCode) {
    EXPECT_EQ(sqlqgErrortest(), 0);
    // A fixed text's length may count its terminator.
    EXPECT_EQ(sqlqgError("sqlqg_drda_server", -1816, 4, 4, "drda", 7, "VERSION", -1, "KVT/NT", 5, "6.1.0"), -1816);
    EXPECT_NE(sqlqgErrortest(), 0);
    const Recorded r = recorded();
    EXPECT_EQ(r.code, -1816);
    EXPECT_EQ(r.probe, "sqlqg_dr");  // sqlerrp holds the routine's first 8 bytes
    // A 0xFF byte separates the tokens. The last literal is split because "6" would otherwise be
    // read as part of the hex escape.
    EXPECT_EQ(r.tokens, "drda\xFFVERSION\xFFKVT/NT\xFF" "6.1.0");
    sqlqgErrorreset();
    EXPECT_EQ(sqlqgErrortest(), 0);
    EXPECT_EQ(recorded().code, 0);
}

TEST_F(QgstpErrorRecord, TokenLengthCountingTheTerminatorKeepsTheTextOnly) {
    // The text has 26 characters; 27 counts the terminator as well.
    sqlqgError("sqlqg_drda_nickname", -1822, 1, 27, "Invalid remote schema name");
    EXPECT_EQ(recorded().tokens, "Invalid remote schema name");
}

// The caller gets the code it raised, while the record keeps the first failure, which is nearer to
// the cause.
TEST_F(QgstpErrorRecord, SecondRaiseAnswersItsOwnCodeAndKeepsTheFirst) {
    sqlqgError("first", -901, 1, -1, "the first failure");
    EXPECT_EQ(sqlqgError("second", -204, 1, -1, "later"), -204);
    const Recorded r = recorded();
    EXPECT_EQ(r.code, -901);
    EXPECT_EQ(r.probe, "first");
    EXPECT_EQ(r.tokens, "the first failure");
}

TEST_F(QgstpErrorRecord, TokensStayWithinSeventyBytes) {
    const std::string forty(40, 'a'), thirty(30, 'b');
    // The third token alone would fit, as 40 + 1 + 1 = 42, but joining stops at the first token
    // that does not.
    sqlqgError("r", -901, 3, -1, forty.c_str(), -1, thirty.c_str(), -1, "c");
    // 40 + 1 + 30 passes 70: the second token ends the joining.
    EXPECT_EQ(recorded().tokens, forty);
    sqlqgErrorreset();
    // A first token that is too long is cut to 70 bytes instead of being dropped.
    const std::string long_(100, 'x');
    sqlqgError("r", -901, 1, -1, long_.c_str());
    EXPECT_EQ(recorded().tokens, std::string(70, 'x'));
}

// Component 44 and function 12 become the probe "C44F12" in place of a routine name.
TEST_F(QgstpErrorRecord, NumericFormNamesComponentAndFunction) {
    EXPECT_EQ(sqlqgErrorNum(44, 12, -901, 1, -1, "next_free ptr is past end of allocated input data area"), -901);
    const Recorded r = recorded();
    EXPECT_EQ(r.probe, "C44F12");
    EXPECT_EQ(r.tokens, "next_free ptr is past end of allocated input data area");
}

TEST_F(QgstpErrorRecord, EachThreadHasItsOwnRecord) {
    sqlqgError("main", -901, 0);
    int otherBefore = -1, otherAfter = -1;
    std::thread([&] {
        otherBefore = sqlqgErrortest();
        sqlqgError("other", -204, 0);
        otherAfter = sqlqgErrortest();
    }).join();
    // The main thread's error is already recorded at this point, yet the new thread starts with
    // none.
    EXPECT_EQ(otherBefore, 0);
    EXPECT_NE(otherAfter, 0);
    EXPECT_EQ(recorded().probe, "main");
}

}  // namespace
