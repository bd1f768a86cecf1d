// The error record of the backup and restore threads: which condition
// survives, the tokens it joins, its probe and its trace entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DatautilTestSupport.h"
#include "sqlo.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqluint.h"

namespace {

using datautiltest::DiagCapture;

// Zeroes the whole record before sqloinca prepares its sqlca, so warningAllowed starts at 0 and a
// test changes just the members it is about.
SQLU_ERR_REC freshRecord(int32_t action = 0) {
    SQLU_ERR_REC r{};
    sqloinca(&r.ca);
    r.callerAction = action;
    return r;
}

// Cuts by sqlerrml instead of stopping at a zero byte, so the 0xFF separators stay in the result
// and a wrong length makes the comparison fail.
std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(ca.sqlerrml)); }

// Both calls hand back their own code, yet the sqlca keeps the code, token and probe of the first.
TEST(UtilErrorRecord, FirstErrorWins) {
    SQLU_ERR_REC r = freshRecord();
    EXPECT_EQ(sqluSetErrInt(120, 1, 0, &r, -2025, 7), -2025);
    EXPECT_EQ(sqluSetErrName(121, 2, 0, &r, -2044, "/dev/tape0"), -2044);
    EXPECT_EQ(r.ca.sqlcode, -2025);
    EXPECT_EQ(tokensOf(r.ca), "7");
    // The id holds the component in its high 16 bits and function 120 of the first call in the low
    // ones. sqlerrp has eight bytes and no terminator, hence the comparison by length.
    char probe[9];
    sqltGetIdentiferStrings(uint32_t(SQLU_COMPONENT) << 16 | 120, probe);
    EXPECT_EQ(std::string(r.ca.sqlerrp, 8), std::string(probe, 8));
}

struct SequenceCase {
    const char* what;
    int32_t first;
    int32_t second;
    int32_t kept;
};

// An error replaces a warning, but a second warning, a success or a later warning does not
// displace what is already recorded.
TEST(UtilErrorRecord, WarningsAndErrorsInSequence) {
    const SequenceCase cases[] = {
        {"warning after success", 0, 2430, 2430},
        {"error after warning", 2430, -2025, -2025},
        {"success after warning", 2430, 0, 2430},
        {"warning after warning", 2430, 2431, 2430},
        {"warning after error", -2025, 2430, -2025},
        {"success after error", -2025, 0, -2025},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each pair, or the code kept by one case would decide the next.
        SQLU_ERR_REC r = freshRecord();
        (void)sqluSetErr(130, 1, 0, &r, c.first);
        (void)sqluSetErr(130, 2, 0, &r, c.second);
        EXPECT_EQ(r.ca.sqlcode, c.kept);
    }
}

// With callerAction 3 the call still returns 2430 while the record gets -2035, or 2540 if
// warningAllowed is set. The original warning survives as the token in both cases.
TEST(UtilErrorRecord, WarningUnderActionThreeIsReplaced) {
    DiagCapture diag;
    SQLU_ERR_REC refused = freshRecord(3);
    EXPECT_EQ(sqluSetErr(140, 1, 0, &refused, 2430), 2430);
    EXPECT_EQ(refused.ca.sqlcode, -2035);
    EXPECT_EQ(tokensOf(refused.ca), "2430");
    EXPECT_EQ(diag.ofFunction(SQLU_FN_ERROR_RECORD).size(), 1u);  // function 117 probe 1610
    SQLU_ERR_REC allowed = freshRecord(3);
    allowed.warningAllowed = 1;
    (void)sqluSetErr(140, 1, 0, &allowed, 2430);
    EXPECT_EQ(allowed.ca.sqlcode, 2540);
    EXPECT_EQ(tokensOf(allowed.ca), "2430");
    EXPECT_EQ(diag.ofFunction(SQLU_FN_ERROR_RECORD).size(), 1u);  // no entry when allowed
}

// Two tokens and a separator take 30 + 1 + 30 = 61 bytes. A third would need 92, over the limit of
// 69, so it is left out whole and not cut.
TEST(UtilErrorRecord, TokensJoinedWithinSixtyNineBytes) {
    SQLU_ERR_REC r = freshRecord();
    const std::string a(30, 'a'), b(30, 'b'), c(30, 'c');
    sqluSetErrToken(0, a.c_str(), &r);
    sqluSetErrToken(1, b.c_str(), &r);
    sqluSetErrToken(2, c.c_str(), &r);
    (void)sqluSetError(150, 3, -2042, &r, 0, 1);
    EXPECT_EQ(r.ca.sqlcode, -2042);
    EXPECT_EQ(tokensOf(r.ca), a + "\xFF" + b);
    EXPECT_EQ(r.ca.sqlerrml, 61);
    EXPECT_EQ(r.ca.sqlerrmc[61], '\0');
}

TEST(UtilErrorRecord, VariantsFormatTheirTokens) {
    struct Case {
        const char* what;
        int32_t (*report)(SQLU_ERR_REC*);
        std::string tokens;
    };
    const std::string longName(100, 'n');
    // The lambdas must convert to plain function pointers and so cannot capture. A static string
    // can be used inside them without a capture.
    static std::string name;
    name = longName;
    // Some literals are split after \xFF because a hex escape would otherwise take in the digit
    // that follows.
    const Case cases[] = {
        {"ulong", [](SQLU_ERR_REC* r) { return sqluSetErrULong(1, 1, 0, r, -1, 4000000000ul); }, "4000000000"},
        {"int", [](SQLU_ERR_REC* r) { return sqluSetErrInt(1, 1, 0, r, -1, -5); }, "-5"},
        {"raw", [](SQLU_ERR_REC* r) { return sqluSetErrRaw(1, 1, 0, r, -1, 9); }, ""},
        {"name cut to 69", [](SQLU_ERR_REC* r) { return sqluSetErrName(1, 1, 0, r, -1, name.c_str()); },
         std::string(68, 'n')},
        {"two ulongs", [](SQLU_ERR_REC* r) { return sqluSetErr2ULong(1, 1, 0, r, -1, 1, 2); }, "1\xFF" "2"},
        {"two texts", [](SQLU_ERR_REC* r) { return sqluSetErr2Text(1, 1, 0, r, -1, "x", "y"); }, "x\xFFy"},
        {"ulong text", [](SQLU_ERR_REC* r) { return sqluSetErrULongText(1, 1, 0, r, -1, 3, "t"); }, "3\xFFt"},
        {"text ulong", [](SQLU_ERR_REC* r) { return sqluSetErrTextULong(1, 1, 0, r, -1, "t", 3); }, "t\xFF" "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SQLU_ERR_REC r = freshRecord();
        EXPECT_EQ(c.report(&r), -1);
        EXPECT_EQ(r.ca.sqlcode, -1);
        if (std::string(c.what) == "name cut to 69") {
            // A first token of 69 characters fits the joined 69 bytes whole.
            EXPECT_EQ(tokensOf(r.ca), std::string(69, 'n'));
            // The raw length still counts all 100 characters plus 4 bytes, although the token was
            // cut to 69.
            EXPECT_EQ(r.rawLength, 4 + 100);
        } else if (!c.tokens.empty()) {
            EXPECT_EQ(tokensOf(r.ca), c.tokens);
        }
    }
}

// The expected code and reason are looked up through sqlzGetZRCInfo, so the test holds whatever
// values the mapping gives.
TEST(UtilErrorRecord, PlatformResultIsMappedFirst) {
    SQLU_ERR_REC r = freshRecord();
    int32_t sqlcode = 0, reason = 0;
    sqlzGetZRCInfo(SQLO_NOT_FOUND, nullptr, &reason, &sqlcode, nullptr);
    EXPECT_EQ(sqluSetErrZrc(160, 1, 0, &r, SQLO_NOT_FOUND), sqlcode);
    EXPECT_EQ(r.ca.sqlcode, sqlcode);
    EXPECT_EQ(tokensOf(r.ca), std::to_string(reason));
}

TEST(UtilErrorRecord, DeviceTokenAppendedWithinSixtyEightBytes) {
    SQLU_ERR_REC r = freshRecord();
    (void)sqluSetErrInt(1, 1, 0, &r, -2025, 12);
    sqlu_media_entry entries[2] = {};
    std::strcpy(entries[1].media_entry, "/backup/second");
    sqlu_media_list list{};
    list.media_type = 'L';
    list.sessions = 2;
    list.target.media = entries;
    // Index 1 selects the second entry. The tokens then take 2 + 1 + 14 = 17 bytes, which the next
    // append starts from.
    sqluAddDeviceToken(&r, 1, &list);
    EXPECT_EQ(tokensOf(r.ca), "12\xFF/backup/second");
    const std::string lib(80, 'L');
    list.media_type = 'A';
    list.target.other = const_cast<char*>(lib.c_str());
    sqluAddDeviceToken(&r, 0, &list);
    // 17 bytes, a separator and 80 characters would need 98, so the device token is cut to end at
    // byte 68.
    EXPECT_EQ(r.ca.sqlerrml, 68);
    EXPECT_EQ(r.ca.sqlerrmc[68], '\0');
}

}  // namespace
