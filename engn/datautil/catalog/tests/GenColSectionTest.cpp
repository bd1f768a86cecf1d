// The generated-column sections: the SELECT text (names with embedded
// quotes), the reference keys' order, the reference table's sort, and the
// prepare of a real table's generated columns against the page store,
// with the section loaded, a sibling's load, the caller's warning kept and
// the bridge's SQLCODE for a SELECT that does not prepare.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogdb.h"
#include "sqldlob.h"
#include "sqluCGenColSection.h"
#include "sqluRefTable.h"

namespace {

using cattest::Pool;

// A section with generated columns of the given names.
sqluCGenColSection* withColumns(Pool& p, const std::vector<std::string>& names) {
    // The section is made in the pool `p`, so the test that asks for it has to give it back with
    // `p.drop` before the pool goes.
    auto* s = p.make<sqluCGenColSection>();
    // The counts are set before the loop writes to `defs.columns`, and the loop then fills exactly
    // that many entries. Each copy takes `size() + 1` bytes so the NUL goes with the name.
    EXPECT_EQ(s->setCounts(int32_t(names.size()), 0), 0);
    for (size_t i = 0; i < names.size(); ++i)
        std::memcpy(s->defs.columns[i].name, names[i].c_str(), names[i].size() + 1);
    return s;
}

// Each name is put between double quotes, and each quote inside it is written twice. `A"B` becomes
// `"A""B"`, and a name of two quotes becomes six: two for each quote plus the outer pair.
TEST(GenColSection, TheSelectQuotesEveryNameAndDoublesItsQuotes) {
    const struct {
        std::vector<std::string> columns;
        std::string schema, table, select;
    } cases[] = {
        {{"C1", "C2"}, "S", "T", R"(SELECT "C1", "C2" FROM "S"."T")"},
        {{"ONLY"}, "KVTOWNER", "T1", R"(SELECT "ONLY" FROM "KVTOWNER"."T1")"},
        {{"A\"B", "\"\""}, "S\"X", "T\"", R"(SELECT "A""B", """""" FROM "S""X"."T""")"},
    };
    for (const auto& c : cases) {
        Pool p;
        sqluCGenColSection* s = withColumns(p, c.columns);
        sqlca ca{};
        // The table comes before the schema in the arguments, while the text has the schema first.
        // Swapping the two pairs would still compile and would give `"T"."S"`.
        ASSERT_EQ(s->buildSelect(c.table.data(), int32_t(c.table.size()), c.schema.data(), int32_t(c.schema.size()),
                                 &ca),
                  0);
        EXPECT_EQ(std::string(s->text), c.select);
        // `textLength` includes the NUL. `SELECT "C1", "C2" FROM "S"."T"` has 30 characters, so
        // its length is 31.
        EXPECT_EQ(s->textLength, int32_t(c.select.size() + 1));
        p.drop(s);
    }
}

// Sets up to four parts of a key from `parts`. Parts that are not given go in as a null pointer
// with length 0, and parts after the fourth are ignored.
void setKey(sqluRefKey& k, const std::vector<std::string>& parts, int32_t scope) {
    const char* texts[4] = {};
    int32_t lengths[4] = {};
    for (size_t i = 0; i < 4 && i < parts.size(); ++i) {
        // These pointers lead into the strings of `parts`, which may be a temporary of the caller.
        // The sort test reads `key.part[0]` after that temporary is gone, so `set` has to keep its
        // own copy of the text.
        texts[i] = parts[i].c_str();
        lengths[i] = int32_t(parts[i].size());
    }
    EXPECT_EQ(k.set(texts, lengths, scope), 0);
}

// `compare` gives 0 for equal keys, 1 when `a` sorts first and 2 when `b` does. Scopes 5 and 1
// give 1 although Z follows A, because the larger scope wins before the parts are looked at; with
// -1 on one side the parts decide, and Z against A gives 2.
TEST(GenColSection, ReferenceKeysSortByScopeThenPartByPart) {
    const struct {
        std::vector<std::string> a, b;
        int32_t scopeA, scopeB;
        int expected;
    } cases[] = {
        {{"A", "T", "S", ""}, {"B", "T", "S", ""}, 0, 0, 1},
        {{"AB", "T", "S", ""}, {"A", "Z", "Z", ""}, 0, 0, 2},   // AB after A, whatever follows
        {{"A", "T", "S", ""}, {"A", "T", "S", ""}, 0, 0, 0},
        {{"Z", "T", "S", ""}, {"A", "T", "S", ""}, 5, 1, 1},    // the larger scope first
        {{"Z", "T", "S", ""}, {"A", "T", "S", ""}, -1, 1, 2},   // no scope: the parts decide
        {{"A", "T", "S", ""}, {"A", "T", "R", ""}, 0, 0, 2},
    };
    for (const auto& c : cases) {
        sqluRefKey a, b;
        setKey(a, c.a, c.scopeA);
        setKey(b, c.b, c.scopeB);
        EXPECT_EQ(sqluRefKey::compare(a, b), c.expected) << c.a[0] << " " << c.b[0];
    }
}

// The list grows as QB; Q, QB; A, Q, QB; and then the second Q goes in front of the first. In
// register order that reads 2, 3, 1, 0, so a walk meets the newest of equal keys first.
TEST(GenColSection, TheReferenceTableKeepsItsEntriesSortedAndANewOneBeforeItsEquals) {
    sqluRefTable t;
    int order = 0;
    for (const char* name : {"QB", "Q", "A", "Q"}) {
        auto* e = new sqluRefTableEntry;
        setKey(e->key, {name, "T", "S", ""}, 0);
        // Two entries have the same key, so this number is what tells them apart in the expected
        // list.
        e->registerOrder = order++;
        // The entry is handed over here; the test keeps no pointer to it and does not delete it.
        t.insert(e);
    }
    std::vector<std::pair<std::string, int>> seen;
    for (const sqluRefTableEntry* e = t.first(); e; e = e->next) seen.emplace_back(e->key.part[0], e->registerOrder);
    const std::vector<std::pair<std::string, int>> expected{{"A", 2}, {"Q", 3}, {"Q", 1}, {"QB", 0}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(t.count(), 4);
    // Only runs the dump on a filled entry; its output is not compared with anything.
    t.first()->dump();
}

TEST(GenColSection, TheLobInputDescriptorIsOnePieceInlineWithItsLengthCapped) {
    uint8_t d[SQLU_GENCOL_CSO_SIZE];
    // The bytes start as 0xAA, so a field that the call left unwritten would not match the small
    // values expected below.
    std::memset(d, 0xAA, sizeof d);
    // The requested length of 40000 is above the cap, so both lengths in the piece come out as
    // 32700. The 7 and 9 are read back further down as the two attributes.
    ASSERT_EQ(sqluGenColumnDesc(nullptr, 7, 9, 0, 0, 40000, SQLV_TYPE_BLOB, nullptr, d), 0);
    const auto* cso = reinterpret_cast<const sqllf_cso*>(d);
    const sqllf_cso_piece* piece = sqllfFirstPiece(cso);
    EXPECT_EQ(cso->count, 1);
    EXPECT_EQ(piece->kind, SQLLF_CSO_INLINE);
    EXPECT_EQ(piece->length, 32700u);
    EXPECT_EQ(piece->fileLength, 32700u);
    // The two attributes are 16-bit values next to each other, 4 bytes from offset 48. They are
    // copied out because `d` is a plain byte array with no promise of alignment.
    uint16_t attrs[2];
    std::memcpy(attrs, d + 48, 4);
    EXPECT_EQ(attrs[0], 7);
    EXPECT_EQ(attrs[1], 9);
    // The slot starts non-null, so finding null afterwards shows that the call itself cleared it.
    void* slot = &d;
    EXPECT_EQ(sqluNoBuffer(nullptr, &slot), 1);
    EXPECT_EQ(slot, nullptr);
}

class GenColSectionPrepare : public cattest::CatalogDatabase {
protected:
    // Prepared sections outlast a single `run`, as the first test relies on. They are reset here,
    // before the database is torn down, so that the next test does not find an earlier test's
    // section.
    void TearDown() override {
        sqluGenSectionReset();
        CatalogDatabase::TearDown();
    }
    // The catalog information of `table` with its generated columns read.
    sqluTableInfo* readInfo(Pool& p, sqle_agent_privatecb* agent, LdReqDesc* d, sqlca* ca) {
        // The result is the descriptor's own table information and not a new object, so the caller
        // drops `d` and stops using the result then. The basic information is read first, and the
        // catalog call then works on the same object.
        sqluTableInfo* t = d->tableInfo;
        EXPECT_EQ(t->getBasicInfo(agent, d->table, d->schema, 0, nullptr, ca), 0) << ca->sqlcode;
        EXPECT_EQ(sqluGetCatalogInfo(t, agent, d->table, 0, 0, nullptr, d, ca), 0) << ca->sqlcode;
        (void)p;
        return t;
    }
};

TEST_F(GenColSectionPrepare, AGeneratedColumnSectionIsPreparedLoadedAndTheCallersWarningKept) {
    // Inside a delimited SQL name a doubled quote stands for one, so the third column is called
    // `HAS"Q`. The SELECT has to double that quote again.
    ddl("CREATE TABLE G1 (Q INTEGER, TWICE INTEGER GENERATED ALWAYS AS (Q * 2), "
        "\"HAS\"\"Q\" INTEGER GENERATED ALWAYS AS (Q + 1))");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = descriptor(p, "G1");
        sqlca ca{};
        sqluTableInfo* t = readInfo(p, agent, d, &ca);
        ASSERT_EQ(t->genColDefs->defs.columnCount, 2);
        // Set only after `readInfo`, which is handed the same sqlca. A positive SQLCODE is a
        // warning, so the prepare has to go ahead and still leave the code and `sqlerrp` as they
        // are here.
        ca.sqlcode = 20;  // a warning the caller holds
        std::memcpy(ca.sqlerrp, "CALLER  ", 8);
        // Remembered so that the check after the prepare can tell whether the agent's context
        // points at the same sqlca as before.
        sqlca* contextSqlca = agent->uc.ca;
        ASSERT_EQ(sqluPrepareGenColSections(t, agent, 0, 0, nullptr, &ca), 0) << ca.sqlcode;
        EXPECT_EQ(std::string(t->genColDefs->text), R"(SELECT "TWICE", "HAS""Q" FROM "KVTOWNER"."G1")");
        EXPECT_EQ(ca.sqlcode, 20);
        EXPECT_EQ(std::memcmp(ca.sqlerrp, "CALLER  ", 8), 0);
        EXPECT_EQ(agent->uc.ca, contextSqlca);
        EXPECT_EQ(sqluRefTableOf(agent), nullptr);  // made for the prepare, gone after it
        EXPECT_EQ(t->genColDefs->sectionId[0], 2);
        EXPECT_EQ(t->genColDefs->sectionId[1], 1);
        p.drop(d);
    });
    // A formatter's data formatter takes the coordinator's section.
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca{};
        // This run prepares nothing itself, so the load can only succeed with the section that the
        // run above left behind.
        ASSERT_EQ(sqluGenSectionLoad(agent, 2, 2, &ca), 0);
        int32_t area[SQLU_GENCOL_SECTION_ID_WORDS];
        sqluGenSectionArea(agent, area);
        EXPECT_EQ(area[0], 2);
        EXPECT_EQ(sqluGenSectionLoad(agent, 2, 3, &ca), -901);  // none was loaded under 3
        EXPECT_EQ(ca.sqlcode, -901);
    });
}

TEST_F(GenColSectionPrepare, ATableWithoutGeneratedColumnsBuildsNoSection) {
    ddl("CREATE TABLE PLAIN1 (Q INTEGER, R VARCHAR(10))");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = descriptor(p, "PLAIN1");
        sqlca ca{};
        sqluTableInfo* t = readInfo(p, agent, d, &ca);
        ASSERT_EQ(sqluPrepareGenColSections(t, agent, 0, 0, nullptr, &ca), 0);
        // Either outcome is accepted: no section object at all, or one whose SELECT was never
        // built.
        EXPECT_TRUE(t->genColDefs == nullptr || t->genColDefs->text == nullptr);
        int32_t area[SQLU_GENCOL_SECTION_ID_WORDS];
        sqluGenSectionArea(agent, area);
        // Word 1 is 0 here, where the prepared section of the first test has 1 in `sectionId[1]`.
        EXPECT_EQ(area[1], 0);
        p.drop(d);
    });
}

TEST_F(GenColSectionPrepare, ASelectThatDoesNotPrepareGivesTheBridgesSqlcode) {
    ddl("CREATE TABLE G2 (Q INTEGER, TWICE INTEGER GENERATED ALWAYS AS (Q * 2))");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = descriptor(p, "G2");
        sqlca ca{};
        sqluTableInfo* t = readInfo(p, agent, d, &ca);
        sqluCGenColSection* s = t->genColDefs;
        // Building only puts text together and does not look the table up, so it succeeds for a
        // table that does not exist. The failure comes at the prepare.
        ASSERT_EQ(s->buildSelect("GONE", 4, "KVTOWNER", 8, &ca), 0);
        // The section's own `prepare` is called so that the SELECT on GONE is the one used. -204
        // is the SQLCODE for an undefined name, and it has to come back both as the return value
        // and in the sqlca.
        EXPECT_EQ(s->prepare(agent, 0, 2, "GONE", 4, "KVTOWNER", 8, nullptr, nullptr, nullptr, &ca), -204);
        EXPECT_EQ(ca.sqlcode, -204);
        // The reference table has to be gone after a failed prepare too, just as after a
        // successful one.
        EXPECT_EQ(sqluRefTableOf(agent), nullptr);
        p.drop(d);
    });
}

}  // namespace
