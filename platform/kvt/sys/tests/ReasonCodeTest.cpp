/*
 * Checks how reason codes turn into SQL codes, message tokens, severities and classes. The rows of
 * reasoncodes.def are expanded into a table, and the table tests compare each row with what the
 * sqlz functions answer; the other tests use single codes. Results are read either from output
 * parameters or from an sqlca that was initialised just before. Tokens kept by sqlzesmt are state
 * of the calling thread that the next sqlzelsc uses up, so a test that keeps tokens must also
 * consume or clear them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "catalogue.h"
#include "kvtnumbers.h"
#include "sqlo.h"
#include "sqlz.h"

namespace {

struct Row {
    const char* name;
    int32_t code;
    unsigned classByte;
    int32_t sqlcode;
    bool token;
};

// The token column of the table holds the word TOKEN or NOTOKEN; pasted onto KVT_REASON_ it names
// one of these two constants.
constexpr bool KVT_REASON_TOKEN = true;
constexpr bool KVT_REASON_NOTOKEN = false;
// The code is taken from the constant called name, not from the value column, so the tests check
// the constants that callers use.
#define KVT_REASON(name, value, error, class_, component, sqlcode, token, meaning) \
    Row{#name, name, class_, sqlcode, KVT_REASON_##token},
const std::vector<Row> kRows = {
#include "reasoncodes.def"
};
#undef KVT_REASON

// The length comes from sqlerrml, since the tokens may fill the field and then have no zero byte
// after them.
std::string tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, ca.sqlerrml); }

sqlca freshSqlca() {
    sqlca ca;
    sqloinca(&ca);
    return ca;
}

TEST(KvtReasonCode, EveryRowMapsToItsSqlCodeAndToken) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // Starts at 1, so a call that leaves the output alone is noticed even in rows that expect
        // 0.
        int32_t sqlcode = 1;
        sqlzGetZRCInfo(row.code, nullptr, nullptr, &sqlcode, nullptr);
        EXPECT_EQ(sqlcode, row.sqlcode);

        sqlca ca = freshSqlca();
        sqlzerdm(nullptr, &ca, "SQLUTEST", row.code);
        EXPECT_EQ(ca.sqlcode, row.sqlcode);
        // The token is the low 16 bits of the code in decimal, so a code ending in 0x00B9 gives
        // "185".
        std::string reason = std::to_string(row.code & 0xFFFF);
        EXPECT_EQ(tokens(ca), row.token ? reason : "");
        EXPECT_EQ(std::string(ca.sqlerrp, 8), row.sqlcode ? "SQLUTEST" : "        ");
    }
}

TEST(KvtReasonCode, EverySqlCodeOfTheTableHasItsText) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(kvt::hasMessage("kvtsql.mo", row.sqlcode));
    }
    EXPECT_TRUE(kvt::hasMessage("kvtsql.mo", SQLZ_GENERIC_SQLCODE));
}

TEST(KvtReasonCode, ErrorRowsNeverMapToSuccess) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // Tested in both directions: a code without the sign bit must not map to a negative SQL
        // code either.
        EXPECT_EQ(row.code < 0, row.sqlcode < 0);
    }
}

TEST(KvtReasonCode, MemoryRuleReadsOffTheConstants) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sqlzClass(row.code), static_cast<int>(row.classByte));
        // SQLO_BAD_BLOCK is of the memory class but is no shortage, so the class alone does not
        // decide.
        EXPECT_EQ(sqlzIsMemoryShortage(row.code) != 0,
                  row.classByte == SQLZ_CLASS_MEMORY && row.code != SQLO_BAD_BLOCK);
    }
    EXPECT_TRUE(sqlzIsMemoryShortage(SQLO_NO_MEMORY));
    EXPECT_TRUE(sqlzIsMemoryShortage(SQLO_POOL_LIMIT));
    EXPECT_EQ(SQLZ_BAD_BLOCK, SQLO_BAD_BLOCK);
    EXPECT_EQ(sqlzClass(SQLO_BAD_BLOCK), SQLZ_CLASS_MEMORY);
    EXPECT_FALSE(sqlzIsMemoryShortage(SQLO_BAD_BLOCK));
    EXPECT_FALSE(sqlzIsMemoryShortage(SQLO_END_OF_FILE));
}

TEST(KvtReasonCode, SeverityAndReasonValueComeFromTheCode) {
    int32_t severity = 0, reason = 0;
    sqlzGetZRCInfo(SQLO_END_OF_FILE, &severity, &reason, nullptr, nullptr);
    EXPECT_EQ(severity, SQLZ_SEVERITY_SEVERE);
    EXPECT_EQ(reason, 9);
    sqlzGetZRCInfo(SQLO_BAD_BLOCK, &severity, &reason, nullptr, nullptr);
    EXPECT_EQ(severity, 0x03000000);
    EXPECT_EQ(reason, 3);
    sqlzGetZRCInfo(SQLO_NOT_FOUND, &severity, nullptr, nullptr, nullptr);
    EXPECT_EQ(severity, 0x06000000);
}

TEST(KvtReasonCode, UnknownErrorCodeGivesTheGenericCodeWithItsReason) {
    // The top bit makes the value negative, which marks an error. Its low half, 0x1234, must come
    // out as the token "4660".
    const int32_t unknown = static_cast<int32_t>(0x87EE1234);
    int32_t sqlcode = 0;
    sqlzGetZRCInfo(unknown, nullptr, nullptr, &sqlcode, nullptr);
    EXPECT_EQ(sqlcode, SQLZ_GENERIC_SQLCODE);
    sqlca ca = freshSqlca();
    sqlzRcToSqlca(unknown, &ca);
    EXPECT_EQ(ca.sqlcode, SQLZ_GENERIC_SQLCODE);
    EXPECT_EQ(tokens(ca), std::to_string(0x1234));
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "        ");
}

TEST(KvtReasonCode, CodeWithoutErrorBitReportsNothing) {
    for (int32_t code : {0, 0x070E0001, static_cast<int32_t>(SQLO_FILE_EXISTED)}) {
        int32_t sqlcode = 1;
        sqlzGetZRCInfo(code, nullptr, nullptr, &sqlcode, nullptr);
        EXPECT_EQ(sqlcode, 0);
        sqlca ca = freshSqlca();
        // Puts an earlier error in place first. The temporary vector lives until the end of this
        // statement, long enough for the call to read its pointer.
        sqlegsca(-204, 1, nullptr, std::vector<const char*>{"T1"}.data(), &ca);
        sqlzerdm(nullptr, &ca, "SQLUTEST", code);
        EXPECT_EQ(ca.sqlcode, -204) << "a success code leaves an earlier error in place";
        EXPECT_EQ(tokens(ca), "T1");
    }
}

TEST(KvtReasonCode, KeptTokensGoIntoTheNextSqlcaOfTheThread) {
    const char* texts[] = {"17", "DATALINKS=NO"};
    sqlzesmt(nullptr, 2, nullptr, texts);
    sqlca ca = freshSqlca();
    sqlzelsc(nullptr, &ca, -2554);
    EXPECT_EQ(ca.sqlcode, -2554);
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the D and A of DATALINKS would become part of the escape.
    EXPECT_EQ(tokens(ca), std::string("17\xFF") + "DATALINKS=NO");

    // The tokens are used once.
    sqlca again = freshSqlca();
    sqlzelsc(nullptr, &again, -2554);
    EXPECT_EQ(again.sqlerrml, 0);
}

TEST(KvtReasonCode, SqlzelscMapsAReasonCodeAndKeepsAnSqlcodeOfZero) {
    sqlca ca = freshSqlca();
    sqlzelsc(nullptr, &ca, SQLO_TIMED_OUT);
    EXPECT_EQ(ca.sqlcode, -902);
    EXPECT_EQ(tokens(ca), std::to_string(0xB9));

    const char* texts[] = {"saved"};
    sqlzesmt(nullptr, 1, nullptr, texts);
    // An SQL code of 0 leaves the -902 from above alone but still delivers the kept token, which
    // replaces the old one.
    sqlzelsc(nullptr, &ca, 0);
    EXPECT_EQ(ca.sqlcode, -902);
    EXPECT_EQ(tokens(ca), "saved");
}

TEST(KvtReasonCode, KeptTokensBelongToTheirThread) {
    const char* texts[] = {"mine"};
    sqlzesmt(nullptr, 1, nullptr, texts);
    std::thread([] {
        sqlca ca = freshSqlca();
        sqlzelsc(nullptr, &ca, -2554);
        EXPECT_EQ(ca.sqlerrml, 0);
    }).join();
    // The other thread must not have used up "mine", so it is still kept here and has to be
    // cleared explicitly.
    sqlzesmt(nullptr, 0, nullptr, nullptr);
    sqlca ca = freshSqlca();
    sqlzelsc(nullptr, &ca, -2554);
    EXPECT_EQ(ca.sqlerrml, 0) << "a count of 0 forgets the kept tokens";
}

}  // namespace
