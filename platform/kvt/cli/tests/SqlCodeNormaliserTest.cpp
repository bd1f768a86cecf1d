// The one SQL-code normaliser of both families: its table, through the C++
// form that basert's ODBC diagnostics call and the C form of the second
// family.
#include <gtest/gtest.h>

#include "kvtcli.h"
#include "signaltext.h"
#include "sqlerrors.h"

namespace {

TEST(SqlCodeNormaliser, StatesAndDriverTextsBecomeTheEngineCodes) {
    struct Case { const char* state; long native; const char* text; int code; };
    const Case cases[] = {
        {"23505", 1, "duplicate key value violates unique constraint", kSqlDuplicateKey},
        {"HY000", 19, "UNIQUE constraint failed: t.a (19)", kSqlDuplicateKey},
        {"HY000", 1, "table t already exists (1)", kSqlObjectExists},
        {"42P07", 1, "relation \"t\" already exists", kSqlObjectExists},
        {"HY000", 1, "duplicate column name: bvtype (1)", kSqlColumnExists},
        {"42701", 1, "column \"bvtype\" of relation \"edition\" already exists", kSqlColumnExists},
        {"HY000", 1, "no such table: rzt.nope (1)", kSqlObjectNotFound},
        {"HY000", 1, "no such index: rzt.x (1)", kSqlObjectNotFound},
        {"42P01", 1, "table \"nope\" does not exist", kSqlObjectNotFound},
        {"42704", 1, "index \"nope\" does not exist", kSqlObjectNotFound},
        {"HY000", 1, "no such column: nope (1)", kSqlColumnNotFound},
        {"HY000", 19, "CHECK constraint failed: zq_len_name (19)", kSqlValueTooLong},
        {"22001", 1, "value too long for type character varying(3)", kSqlValueTooLong},
        {"02000", 0, "", kSqlNoData},
        {"40P01", 1, "deadlock detected", kSqlDeadlockRolledBack},
        {"55P03", 1, "could not obtain lock", kSqlLockTimeout},
        {"HY000", 5, "database is locked (5)", kSqlLockTimeout},
        {"08001", 101, "password authentication failed for user", kSqlSecurity},
        {"53100", 1, "could not extend file: No space left on device", kSqlDiskFull},
        {"HY000", 13, "database or disk is full (13)", kSqlDiskFull},
        // Not a length check: the generic failure.
        {"HY000", 19, "CHECK constraint failed: positive (19)", kSqlNoNativeCode},
        // A specific state wins over the text; text counts for generic states only.
        {"42P01", 1, "relation already exists", kSqlObjectNotFound},
        {"XX000", 7, "it already exists", kSqlNoNativeCode},
        {"HY000", 0, "something else", kSqlNoNativeCode},
        // A trigger's SIGNAL, as each driver wraps it; a mark that does not
        // hold together is no SIGNAL.
        {"HY000", 19, "KVT SIGNAL SQLSTATE=75001 LENGTH=8: negative (19)", kSqlSignalled},
        {"75001", 1, "ERROR: KVT SIGNAL SQLSTATE=75001 LENGTH=8: negative;\nError while executing", kSqlSignalled},
        {"HY000", 19, "KVT SIGNAL SQLSTATE=75001 LENGTH=99: negative (19)", kSqlNoNativeCode},
        {"HY000", 19, "KVT SIGNAL SQLSTATE=7500a LENGTH=8: negative (19)", kSqlNoNativeCode},
        {"HY000", 19, "KVT SIGNAL SQLSTATE=75001 LENGTH=x: negative", kSqlNoNativeCode},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normaliseSqlCode(c.state, c.native, c.text), c.code) << c.state << " " << c.text;
        EXPECT_EQ(kvtcliNormaliseSqlCode(c.state, c.native, c.text), c.code) << c.state << " " << c.text;
    }
}

// The text of a SIGNAL comes back whole, whatever it holds, and only as long
// as it was written.
TEST(SqlCodeNormaliser, SignalTextsReadBackAsWritten) {
    for (const std::string& text : std::vector<std::string>{"", "negative", "a: LENGTH=3: b", std::string("x\0y", 3)}) {
        const std::string wrapped = "[driver] " + kvt::sqlfront::signalText("8X001", text) + " (19)";
        const std::optional<kvt::sqlfront::Signalled> s = kvt::sqlfront::signalledIn(wrapped);
        ASSERT_TRUE(s) << wrapped;
        EXPECT_EQ(s->sqlstate, "8X001");
        EXPECT_EQ(s->text, text);
    }
}

TEST(SqlCodeNormaliser, CFormReadsFiveStateCharactersAndNoText) {
    const char state[] = {'2', '3', '5', '0', '5', '9'};  // an sqlca's state: not terminated
    EXPECT_EQ(kvtcliNormaliseSqlCode(state, 1, nullptr), kSqlDuplicateKey);
    EXPECT_EQ(kvtcliNormaliseSqlCode(nullptr, 7, nullptr), kSqlNoNativeCode);  // no state: a failure
    EXPECT_EQ(kvtcliNormaliseSqlCode("HY000", 0, nullptr), kSqlNoNativeCode);
}

// The class of the state decides the sign: a failure never comes back as a
// warning or "no row", whatever number the driver gave.
TEST(PlatformMendsSqlCode, AFailureStateAlwaysGivesANegativeCode) {
    struct Case { const char* state; long native; int code; };
    const Case cases[] = {
        {"00000", 0, 0},                          // success
        {"01004", 7, 0},                          // warning: the state tells it
        {"01000", -3, 0},
        {"02000", 0, kSqlNoData},
        {"02001", 5, kSqlNoData},
        {"23505", 1, kSqlDuplicateKey},           // known failures
        {"42P01", -204, kSqlObjectNotFound},
        {"HY000", 19, kSqlNoNativeCode},          // unknown failures
        {"XX000", 100, kSqlNoNativeCode},
        {"HY000", 0, kSqlNoNativeCode},
        {"XX000", -7, kSqlNoNativeCode},
        {"42000", 1, kSqlNoNativeCode},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normaliseSqlCode(c.state, c.native, "some text"), c.code) << c.state << " " << c.native;
        EXPECT_EQ(kvtcliNormaliseSqlCode(c.state, c.native, nullptr), c.code) << c.state << " " << c.native;
    }
}

}  // namespace
