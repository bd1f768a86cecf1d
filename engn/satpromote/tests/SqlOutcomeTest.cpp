// The statement outcome check without a rebind, and the trimmed copy.
#include <gtest/gtest.h>

#include <cstring>

#include "promotesteps.h"

namespace {

using namespace satpromote;

sqlca outcome(int32_t code, const char* state) {
    sqlca ca{};
    ca.sqlcode = code;
    memcpy(ca.sqlstate, state, 5);
    return ca;
}

TEST(SqlOutcome, JudgesTheStatementByItsStateAndCode) {
    const struct {
        int32_t code;
        const char* state;
        const char* expected;
        int result;
    } cases[] = {
        {0, "00000", "00000", 0},
        {100, "02000", "02000", 0},     // the end of the rows after a fetch
        {100, "02000", "00000", 200},   // the same after an open
        {-1, "00000", "00000", 200},    // a negative code is never a success
        {-1, "00000", "02000", 200},
        {0, "01004", "00000", 0},       // sqlcode 0 succeeds whatever the state
        {445, "01004", "00000", 200},   // a warning with another state counts as an error
        {445, "01004", "01004", 0},
        {-204, "42704", "00000", 200},
        {-911, "40001", "02000", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.state + " expecting " + c.expected);
        const sqlca ca = outcome(c.code, c.state);
        EXPECT_EQ(checkSqlOutcome(c.expected, ca), c.result);
    }
}

TEST(SqlOutcome, CopiesTextsTrimmed) {
    const struct {
        const char* source;
        int16_t keepTrailing;
        const char* copy;
    } cases[] = {{"  AB C  ", 0, "AB C"}, {"  AB C  ", 1, "AB C  "}, {"   ", 0, ""}, {"   ", 1, ""},
                 {"", 0, ""},         {"\t\nADM\r\v\f", 0, "ADM"}, {"ORDERS", 0, "ORDERS"}};
    for (const auto& c : cases) {
        char destination[16];
        memset(destination, 'Z', sizeof destination);
        copyTrimmed(destination, c.source, c.keepTrailing);
        EXPECT_STREQ(destination, c.copy) << '"' << c.source << '"';
    }
    // In place, as the set-up step trims its fetched rows.
    char text[] = "  SRCSRV  ";
    copyTrimmed(text, text, 0);
    EXPECT_STREQ(text, "SRCSRV");
}

}  // namespace
