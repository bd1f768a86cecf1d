// The persistence base without a database: kinds, limits, state, object
// ids and the quote-doubling rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "DIRBase.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

// A stored-object class without table or collections.
class Plain : public DIRBase {
public:
    // Sets the state by hand, as no insert or fetch can do it here without a database.
    void setState(int s) { state = s; }
};

std::string text(const ZQSTRING& s) { return s.toAscii(); }

TEST(DirBaseKinds, TextsRoundTripAndUnknownValuesAreNone) {
    // The round trip also proves the texts distinct: two kinds sharing one could not both come
    // back as themselves.
    for (int kind = 1; kind <= 32; ++kind) {
        const ZQSTRING t = DIRBase::objectTypeToString(kind);
        EXPECT_NE(text(t), "None") << kind;
        EXPECT_EQ(DIRBase::objectTypeFromString(t), kind) << text(t);
    }
    EXPECT_EQ(text(DIRBase::objectTypeToString(1)), "BusinessView");
    EXPECT_EQ(text(DIRBase::objectTypeToString(11)), "PIN");
    EXPECT_EQ(text(DIRBase::objectTypeToString(32)), "DRCorrelation");
    for (int kind : {0, 33, -1}) EXPECT_EQ(text(DIRBase::objectTypeToString(kind)), "None");
    // The match is exact, so another letter case or a trailing blank already gives NoType.
    for (const char* t : {"businessview", "None", "", "BusinessView "})
        EXPECT_EQ(DIRBase::objectTypeFromString(t), DIRBase::NoType) << t;
}

// The setters are stricter than the columns: eighty characters of three bytes each make 240 bytes
// and are refused here, though the column holds them when they are stored by SQL.
TEST(DirBaseNames, LimitsCountBytesOfTheEightBitForm) {
    Plain o;
    ASSERT_EQ(o.setName("old"), 0);
    EXPECT_EQ(o.setName(std::string(80, 'n')), 0);
    EXPECT_EQ(o.getName().size(), 80u);
    ZQRC rc = o.setName(std::string(81, 'n'));
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPDIRO");
    EXPECT_EQ(o.getName().size(), 80u);  // kept
    // 80 characters, 81 bytes: refused.
    std::string wide(79, 'n');
    wide += "\xc3\xa9";
    EXPECT_EQ(ZQSTRING(wide).size(), 80u);
    EXPECT_EQ(o.setName(wide), qmd::kTooLong);
    EXPECT_EQ(o.setShortDescription(std::string(254, 's')), 0);
    EXPECT_EQ(o.setShortDescription(std::string(255, 's')), qmd::kTooLong);
    EXPECT_EQ(o.getShortDescription().size(), 254u);
}

TEST(DirBaseState, IsCreatedFollowsTheStateAndThrowsForANewObject) {
    Plain o;
    try {
        o.isCreated();
        FAIL() << "no throw";
    } catch (const ZQRC& rc) {
        EXPECT_EQ(rc, qmd::kUnknownState);
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        // The record spells the method with a capital I, unlike the method itself.
        EXPECT_EQ(text(rc.GetMethodName()), "DIRBase::IsCreated");
        EXPECT_EQ(text(rc.GetSystemMessage()), "Unknown State");
    }
    o.setState(DIRBase::Read);
    EXPECT_FALSE(o.isCreated());
    o.setState(DIRBase::Inserted);
    EXPECT_TRUE(o.isCreated());
}

TEST(DirBaseState, IsNotFoundWantsCodeAndDomain) {
    EXPECT_TRUE(DIRBase::isNotFound(ZQRC(3142, 0, ZQRC::WhsQMD)));
    // Code 3142 alone is not enough: the same number from the ODBC domain must not pass for a
    // missing row.
    EXPECT_FALSE(DIRBase::isNotFound(ZQRC(3142, 0, ZQRC::ODBC)));
    EXPECT_FALSE(DIRBase::isNotFound(ZQRC(3142)));
    EXPECT_FALSE(DIRBase::isNotFound(ZQRC(3141, 0, ZQRC::WhsQMD)));
}

TEST(DirBaseState, NewObjectsAreUnsetAndCopiesOwnTheirLongDescription) {
    Plain o;
    EXPECT_TRUE(o.getDIRId().isUnset());
    EXPECT_EQ(o.getType(), DIRBase::NoType);
    o.setLongDescription("text");
    // The text exists only in o's memory, so the copy has to carry it along; there is no row to
    // load it from.
    Plain copy(o);
    ZQRC rc;
    EXPECT_EQ(text(copy.getLongDescription(rc)), "text");  // in memory, no database
    EXPECT_EQ(rc, 0);
}

TEST(ObjectId, TextForms) {
    // There are two unset forms, the ten X of a new id and ten zeros.
    EXPECT_EQ(text(DIRId().toString()), "XXXXXXXXXX");
    EXPECT_TRUE(DIRId().isUnset());
    EXPECT_TRUE(DIRId(ZQSTRING("0000000000")).isUnset());
    EXPECT_FALSE(DIRId(ZQSTRING("0000000001")).isUnset());
    EXPECT_EQ(text(DIRId(ZQSTRING("0000000042")).toString()), "0000000042");
    // Only setNumber pads with zeros; an id made from text stays as short as it was given.
    EXPECT_EQ(text(DIRId(ZQSTRING("42")).toString()), "42");                 // kept short
    EXPECT_EQ(text(DIRId(ZQSTRING("123456789012")).toString()), "1234567890");  // cut to ten
    DIRId id;
    id.setNumber(41);
    EXPECT_EQ(text(id.toString()), "0000000041");
    id.getValue()[9] = '2';  // writing through the binding buffer changes the id
    EXPECT_EQ(text(id.toString()), "0000000042");
    EXPECT_TRUE(id == DIRId(ZQSTRING("0000000042")));
    EXPECT_FALSE(id == DIRId(ZQSTRING("0000000043")));
}

TEST(ObjectId, RandomIdsAreTenDigitsUpTo32767) {
    for (int i = 0; i < 2000; ++i) {
        DIRId id;
        id.setRandom();
        const std::string t = text(id.toString());
        ASSERT_EQ(t.size(), 10u);
        ASSERT_EQ(t.find_first_not_of("0123456789"), std::string::npos) << t;
        // At most 32,768 different ids can come out, so repeats are to be expected and the test
        // does not ask for distinct ones.
        ASSERT_LE(std::stoul(t), 32767u);
    }
}

TEST(DefaultNameQuotes, LoneQuotesAreDoubledPairsStay) {
    struct Case {
        const char* in;
        const char* out;
        long added;
    };
    const Case cases[] = {
        {"a'b", "a''b", 1},      {"a''b", "a''b", 0},         {"ab'", "ab''", 1},
        {"'x''y", "''x''y", 1},  {"'''", "''''", 1},          {"plain", "plain", 0},
        {"", "", 0},             {"''''", "''''", 0},         {"'", "''", 1},
    };
    for (const Case& c : cases) {
        ZQSTRING out;
        EXPECT_EQ(DIRBase::getNameSingleQ(c.in, out), c.added) << c.in;
        EXPECT_EQ(text(out), c.out) << c.in;
    }
}

TEST(DirBaseTrace, EnterAndExitLinesAboveLevelThree) {
    DIRId id;
    ZQRC rc;
    for (int level : {3, 4}) {
        setDebugQMD(level);
        ::testing::internal::CaptureStdout();
        // The call serves only to produce trace lines; its outcome in rc is not looked at.
        DIRBase::retrieveIdBase(id, DIRBase::NoType, rc);
        // Capturing ends before the checks, so that their failure messages reach the real output.
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (level == 3) {
            EXPECT_TRUE(out.empty()) << out;
            continue;
        }
        // rfind with position 0 looks only at the start, so this asks whether the output begins
        // with the text.
        EXPECT_EQ(out.rfind("qmd: ts=", 0), 0u) << out;
        EXPECT_NE(out.find("enter method DIRBase::retrieveIdBase"), std::string::npos) << out;
        EXPECT_NE(out.find("exit method DIRBase::retrieveIdBase"), std::string::npos) << out;
    }
    // The level outlives the test; left at 4, it would make later tests in the same process print
    // trace lines.
    setDebugQMD(0);
    EXPECT_EQ(getDebugQMD(), 0);
}

}  // namespace
