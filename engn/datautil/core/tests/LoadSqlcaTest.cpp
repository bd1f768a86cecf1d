// sqluv_update_sqlca's mapping and token rules, the reason-code rule, the
// unique token, the node suffix and the client-data readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "sqlo.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

using datautiltest::DiagCapture;
using datautiltest::ThreadStaticData;

// Runs the load's SQLCA mapping, unique-token, node-suffix and client-data functions on small
// hand-built blocks and compares the fields they write. Most tests seed the output with known
// bytes first, so a field left alone can be told from one that was cleared. SQLCA tests start from
// an initialised block, because the reason-code rule keeps an error already in it. Token and
// suffix tests also need the thread's static data, which they fill in before the call.
constexpr int32_t rc(uint32_t code) { return static_cast<int32_t>(code); }

sqlca freshCa() {
    sqlca ca;
    sqloinca(&ca);
    return ca;
}

// The length comes from sqlerrml, not from a terminator, so 0xFF separators inside the text are
// kept and bytes beyond the length are left out.
std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(ca.sqlerrml)); }

struct MapCase {
    int32_t code;
    int32_t sqlcode;
    const char* token;  // null: the token fields stay as they were
};

// Plain negative codes in the table map to themselves, and composed codes map by value. In the
// -911, -913, -964, -912, -980 and -902 rows the token is the low half of the code in decimal:
// 0x80100044 gives 68. The -3805 rows carry a token that is not derived that way: 0x80020038 gives
// 1. Rows next to a mapped value, such as 0x8002002E beside 0x8002002F, pin the edges of the
// table.
const MapCase kMapping[] = {
    {-27902, -27902, nullptr}, {-3806, -3806, nullptr}, {-3805, -3805, nullptr}, {-3414, -3414, nullptr},
    {-3343, -3343, nullptr},   {-3342, -3342, nullptr}, {-3341, -3341, nullptr}, {-3340, -3340, nullptr},
    {-3219, -3219, nullptr},   {-2038, -2038, nullptr}, {-2032, -2032, nullptr}, {-2018, -2018, nullptr},
    {-2008, -2008, nullptr},   {-2001, -2001, nullptr}, {-1224, -1224, nullptr}, {-1092, -1092, nullptr},
    {-1022, -1022, nullptr},
    {rc(0x80000003), -2001, nullptr}, {rc(0x80040003), -2001, nullptr}, {rc(0x800F0003), -2001, nullptr},
    {rc(0x8000002F), -290, nullptr},  {rc(0x80000032), -290, nullptr},  {rc(0x8002002F), -290, nullptr},
    {rc(0x80020033), -290, nullptr},  {rc(0x80020037), -290, nullptr},  {rc(0x8002014D), -290, nullptr},
    {rc(0x8002014E), -290, nullptr},
    {rc(0x800F00FC), -901, nullptr},  {rc(0x870F00B4), -901, nullptr},
    {rc(0x80020038), -3805, "1"},     {rc(0x8702007D), -3805, "1"},     {rc(0x85020022), -3805, "4"},
    {rc(0x8404007E), -3804, nullptr},
    {rc(0x80100002), -911, "2"},      {rc(0x80000044), -911, "68"},     {rc(0x80100044), -911, "68"},
    {rc(0x80100050), -913, "80"},     {rc(0x85100009), -964, "9"},      {rc(0x8510000A), -912, "10"},
    {rc(0x8600000A), -980, "10"},     {rc(0x8700000C), -902, "12"},
    {0, -901, nullptr},
    // Outside the table: -901 with the code itself as token.
    {-3339, -901, "-3339"},           {rc(0x8002002E), -901, "-2147352530"}, {rc(0x80020039), -901, "-2147352519"},
    {-27903, -901, "-27903"},         {17, -901, "17"},
};

TEST(LoadSqlcaMapping, EveryRowAndAnUnknownCode) {
    for (const MapCase& c : kMapping) {
        sqlca ca = freshCa();
        // Seeds a three-byte token, so a row with a null token proves that neither length nor text
        // was written.
        ca.sqlerrml = 3;
        std::memcpy(ca.sqlerrmc, "old", 3);
        sqluv_update_sqlca(c.code, "SQLUTEST", 0, nullptr, &ca);
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ca.sqlcode, c.sqlcode);
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUTEST");
        EXPECT_EQ(tokensOf(ca), c.token ? c.token : "old");
    }
}

TEST(LoadSqlcaMapping, GivenTokensReplaceTheDefault) {
    sqlca ca = freshCa();
    const char text[] = "T1";
    const char ch = 'R';
    const int32_t number = -77;
    const int16_t small = 12;
    const sqluv_sqlca_token tokens[] = {
        {text, SQLUV_TOKEN_TEXT}, {&ch, SQLUV_TOKEN_CHAR}, {&number, SQLUV_TOKEN_INT}, {&small, SQLUV_TOKEN_SHORT}};
    sqluv_update_sqlca(rc(0x80100002), "PROBE", 4, tokens, &ca);
    EXPECT_EQ(ca.sqlcode, -911);
    // The literal is split before 12 because a hex escape takes every hex digit that follows it;
    // joined, the digits would become part of the escape. The length is 2+1+1+1+3+1+2 = 11, so the
    // last separator is at index 11 and the terminator at 12.
    EXPECT_EQ(tokensOf(ca), "T1\xFFR\xFF-77\xFF" "12");
    EXPECT_EQ(ca.sqlerrmc[ca.sqlerrml], '\xFF');  // the last separator lies outside the length
    EXPECT_EQ(ca.sqlerrmc[ca.sqlerrml + 1], '\0');
    // A probe name shorter than eight characters is padded with blanks, and the field is read by
    // its fixed width.
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "PROBE   ");
}

// Owns the token strings, so the pointers handed to the call stay valid while it runs.
struct TokenCutCase {
    std::vector<std::string> tokens;
    std::string expected;
};

TEST(LoadSqlcaTokens, CutAtSixtyNineBytes) {
    const std::string t34(34, 'a'), t33(33, 'b'), t68(68, 'c'), t69(69, 'd');
    const TokenCutCase cases[] = {
        {{t34, t33}, t34 + "\xFF" + t33},              // 35 + 34 = 69 bytes: both fit
        {{t34, t34}, t34},                              // 35 + 35 = 70: the second is dropped
        {{t34, t34, "x"}, t34},                         // the first that does not fit ends the list
        {{t68}, t68},                                   // 69 bytes with its separator
        {{t69}, ""},                                    // a first token of 69 characters: length 0
        {{t69, "x"}, ""},
    };
    for (const TokenCutCase& c : cases) {
        std::vector<sqluv_sqlca_token> tokens;
        // The loops go by reference: c_str() must point into the cases array, not into a copy that
        // dies with each iteration.
        for (const std::string& t : c.tokens) tokens.push_back({t.c_str(), SQLUV_TOKEN_TEXT});
        sqlca ca = freshCa();
        // Fills the text with a byte that no case expects, so the terminator checked below must
        // come from the call.
        std::memset(ca.sqlerrmc, 'z', sizeof ca.sqlerrmc);
        sqluv_update_sqlca(-2038, "P", int32_t(tokens.size()), tokens.data(), &ca);
        EXPECT_EQ(tokensOf(ca), c.expected);
        EXPECT_EQ(ca.sqlerrml, int16_t(c.expected.size()));
        // With text present the terminator follows the trailing separator: 34 characters put the
        // separator at index 34 and the zero at 35. With nothing kept there is no separator, and
        // the zero is at index 0.
        const size_t nul = c.expected.empty() ? 0 : c.expected.size() + 1;
        EXPECT_EQ(ca.sqlerrmc[nul], '\0');
    }
}

TEST(LoadSqlcaReasonRule, MemoryClassGivesOutOfMemoryWithTheProbe) {
    sqlca ca = freshCa();
    sqluMapReasonCode(nullptr, &ca, "SQLUVTLD", rc(0x8B0F0000));
    EXPECT_EQ(ca.sqlcode, -3011);
    EXPECT_EQ(ca.sqlerrml, 0);
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUVTLD");
}

// A step that noticed the interrupt ends the load with the utility's
// interrupt code, not with a system error.
TEST(LoadSqlcaReasonRule, AnInterruptIsTheUtilitysInterrupt) {
    sqlca ca = freshCa();
    sqluMapReasonCode(nullptr, &ca, "SQLULAPR", SQLU_RC_INTERRUPTED);
    EXPECT_EQ(ca.sqlcode, -3005);
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLULAPR");
}

TEST(LoadSqlcaReasonRule, InvalidBlockIsNoShortageAndAnEarlierErrorStays) {
    sqlca ca = freshCa();
    sqluMapReasonCode(nullptr, &ca, "SQLUVTLD", SQLZ_BAD_BLOCK);
    // Only the sign and the difference from -3011 are fixed here; the exact code is left open.
    EXPECT_LT(ca.sqlcode, 0);
    EXPECT_NE(ca.sqlcode, -3011);
    const int32_t first = ca.sqlcode;
    // This reason gives -3011 in a fresh block, so an unchanged sqlcode shows that the first error
    // wins.
    sqluMapReasonCode(nullptr, &ca, "SQLUOTHR", rc(0x8B0F0000));
    EXPECT_EQ(ca.sqlcode, first);
}

TEST(LoadSqlcaReasonRule, EngineMapperThenTheLoadMapper) {
    sqlca ca = freshCa();
    sqluMapReasonCode(nullptr, &ca, "SQLULAPR", SQLB_POOL_NOT_FOUND);
    int32_t expected = 0;
    // The expected code is asked from the engine's own mapper, so the test holds whatever number
    // it assigns.
    sqlzGetZRCInfo(SQLB_POOL_NOT_FOUND, nullptr, nullptr, &expected, nullptr);
    EXPECT_EQ(ca.sqlcode, expected);
    // A code that the engine's mapper leaves at 0 still fails: -2038 with
    // the number as its token.
    sqlca second = freshCa();
    sqluMapReasonCode(nullptr, &second, "SQLULAPR", 0x00000005);
    EXPECT_EQ(second.sqlcode, -2038);
    EXPECT_EQ(tokensOf(second), "5");
    // The raw reason code is also kept as a number in sqlerrd[0], beside its text form in the
    // token.
    EXPECT_EQ(second.sqlerrd[0], 5);
    EXPECT_EQ(std::string(second.sqlerrp, 8), "SQLULAPR");
}

TEST(LoadSqlcaUniqueToken, FormatAndPartitions) {
    ThreadStaticData thread;
    SQLO_STATIC_DATA* sd = thread.get();
    ASSERT_NE(sd, nullptr);
    sqlu_loadapi_load_cb cb{};
    // The control block must be attached before the token is generated, since the token is written
    // into it.
    sd->loadControl = &cb;
    sd->nodeNumber = 3;
    ASSERT_EQ(sqluGenUniqueToken(sd), 0);
    const std::string token = cb.uniqueToken;
    // loadId points at the token inside the control block, not at a copy, so later changes to the
    // token show through it.
    EXPECT_EQ(sd->loadId, static_cast<void*>(cb.uniqueToken));
    EXPECT_EQ(token.substr(0, token.find('.')), std::to_string(kvtEduCurrentId()));
    EXPECT_NE(token.find(".3 (-1;-1)"), std::string::npos) << token;
    sqluSetTokenPartitions(12, 7);
    const std::string changed = cb.uniqueToken;
    EXPECT_EQ(changed, token.substr(0, token.find('(')) + "(12;7)");
    // "(12;7)" is one character shorter than "(-1;-1)", so a plain overwrite would leave an old
    // bracket behind; the rest of the field must be zero.
    EXPECT_TRUE(std::all_of(cb.uniqueToken + changed.size(), cb.uniqueToken + sizeof cb.uniqueToken,
                            [](char c) { return c == 0; }));
    // cb was declared after thread and is destroyed first, so both pointers into it are cleared.
    // The absent control block then serves as the failure case.
    sd->loadControl = nullptr;
    sd->loadId = nullptr;
    EXPECT_EQ(sqluGenUniqueToken(sd), SQLO_CALL_FAILED);
}

TEST(LoadSqlcaNodeSuffix, FourDigitsOrADiagnostic) {
    ThreadStaticData thread;
    DiagCapture diag;
    SQLO_STATIC_DATA* sd = thread.get();
    sd->nodeNumber = 3;
    char out[SQLU_NAME_SIZE] = "untouched";
    sqlulAppendNodeToFilename("/db/load/KVT00002.PID/KVT00011.OID/load", out);
    EXPECT_STREQ(out, "/db/load/KVT00002.PID/KVT00011.OID/load0003");
    // A negative node number has no four-digit form: the output must stay as it was and one
    // diagnostic must be written.
    sd->nodeNumber = -1;
    std::strcpy(out, "untouched");
    sqlulAppendNodeToFilename("/db/load", out);
    EXPECT_STREQ(out, "untouched");
    const auto entries = diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG);
    ASSERT_EQ(entries.size(), 1u);
    // rfind with position 0 tests for a prefix, so the rest of the message may vary.
    EXPECT_EQ(entries[0].body.rfind("sqlulAppendNodeToFilename() -2038, ", 0), 0u) << entries[0].body;
}

TEST(LoadSqlcaClientData, ReadersSwapByTheBlockFlag) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    SQLU_REMLD_CB cb{};
    cb.cursor = bytes;
    cb.remaining = sizeof bytes;
    uint16_t s;
    uint32_t l;
    // Copying the bytes gives the host's own reading of them, which is what the readers must
    // return while the swap flag is 0.
    std::memcpy(&s, bytes, 2);
    std::memcpy(&l, bytes, 4);
    EXPECT_EQ(sqlulRemGetShort(&cb, bytes), s);
    EXPECT_EQ(sqlulRemGetLong(&cb, bytes), l);
    cb.swap = 1;
    // With the flag set the first byte counts as the high one, which is what a swap gives on a
    // little-endian host.
    EXPECT_EQ(sqlulRemGetShort(&cb, bytes), 0x1234);
    EXPECT_EQ(sqlulRemGetLong(&cb, bytes), 0x12345678u);
    sqlulRemConsume(&cb, 4);
    EXPECT_EQ(cb.cursor, bytes + 4);
    // 5 - 4 = 1. The four reads before took nothing from the count; only consuming moves the
    // cursor.
    EXPECT_EQ(cb.remaining, 1u);
    EXPECT_EQ(sqlulRemGetShort(&cb, bytes + 1), 0x3456);  // unaligned
}

TEST(LoadSqlcaClientData, InterruptOutsideAPartitionedLoadIsTheLoadFlag) {
    SQLU_REMLD_CB cb{};
    // Without a load state the answer is 0, so the pointer may be null here.
    EXPECT_EQ(sqlulRemInterrupted(&cb), 0);
    SQLU_LOAD_STATE state{};
    cb.loadState = &state;
    EXPECT_EQ(sqlulRemInterrupted(&cb), 0);
    state.interrupted = 1;
    EXPECT_EQ(sqlulRemInterrupted(&cb), 1);
}

TEST(LoadSqlcaClientData, InterruptInsideAPartitionedLoadAsksTheEngine) {
    sqle_appcb app{};
    sqle_agent_privatecb agent{};
    agent.application = &app;
    agent.eduId = kvtEduCurrentId();
    SQLU_REMLD_CB cb{};
    cb.partitioned = 1;
    cb.agent = &agent;
    EXPECT_EQ(sqlulRemInterrupted(&cb), 0);
    app.interrupted = 1;
    EXPECT_EQ(sqlulRemInterrupted(&cb), 1);
    // While the agent runs a utility only its own thread takes the interrupt.
    agent.utilityFlags = SQLE_AGENT_UTILITY_RUNNING;
    // Any id other than the current thread's will do. The application's interrupt is still set, so
    // the 0 comes from the thread check.
    agent.eduId = kvtEduCurrentId() + 1000;
    EXPECT_EQ(sqlulRemInterrupted(&cb), 0);
    agent.eduId = kvtEduCurrentId();
    EXPECT_EQ(sqlulRemInterrupted(&cb), 1);
    // No application behind the agent: no interrupt can be pending.
    agent.application = nullptr;
    // The interrupt flag in app is still 1, but it can no longer be reached through the agent.
    EXPECT_EQ(sqlulRemInterrupted(&cb), 0);
}

}  // namespace
