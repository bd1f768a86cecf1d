#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqlo.h"

namespace {

TEST(KvtSysSqlca, InitialisedSqlcaIsASuccessWithBlankState) {
    sqlca ca;
    std::memset(&ca, 0x5A, sizeof ca);  // whatever was there before
    sqloinca(&ca);
    EXPECT_EQ(std::string(ca.sqlcaid, 8), "SQLCA   ");
    EXPECT_EQ(ca.sqlcabc, 136);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(ca.sqlerrml, 0);
    EXPECT_EQ(std::string(ca.sqlerrmc, sizeof ca.sqlerrmc), std::string(sizeof ca.sqlerrmc, '\0'));
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "        ");
    for (int d : ca.sqlerrd) EXPECT_EQ(d, 0);
    EXPECT_EQ(std::string(ca.sqlwarn, 11), std::string(11, ' '));
    EXPECT_EQ(std::string(ca.sqlstate, 5), "     ");
}

}  // namespace
