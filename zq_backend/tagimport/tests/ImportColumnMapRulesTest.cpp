// The import of a step's column maps: every parameter read back in its
// form, the limits, their relations to a correlation and to their input and
// output columns, a relation before its map (rolled back to the last
// checkpoint), and the targets they refuse.
#include <gtest/gtest.h>

#include <functional>

#include "Attribute.h"
#include "BusinessView.h"
#include "Map.h"
#include "importtesting.h"
#include "qmdfailure.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// The step's name is fixed, so the sequence number alone tells the maps apart: mapKeys(3) gives
// MAPBVNAM(STEP1) MAPSEQNO(3).
std::string mapKeys(int seq) { return "MAPBVNAM(STEP1) MAPSEQNO(" + std::to_string(seq) + ")"; }

// This defines a map without relating the step to it, so a file using it alone leaves the map
// unstored. Tests call it directly when they need that state or want to place the step's relation
// themselves. map(6) is named m6.
Lines map(int seq, std::initializer_list<std::string> more = {}) {
    return object("RZTBVMAP", {"MAPBVNAM(STEP1)", "MAPSEQNO(" + std::to_string(seq) + ")", "NAME(m" + std::to_string(seq) + ")",
                               "MAPTYPE(2)"},
                  more);
}
// The map of STEP1, created by the step's relation to it.
Lines stepMap(int seq, std::initializer_list<std::string> more = {}) {
    // The definition has to precede the relation, which finds the map by its key.
    return joined({map(seq, more), relation("RZTSAVU", "NAME(STEP1)", "RZTBVMAP", mapKeys(seq))});
}
Lines fromMap(int seq, const std::string& targetType, const std::string& targetKeys) {
    return relation("RZTBVMAP", mapKeys(seq), targetType, targetKeys);
}
// The role is chosen by `kind`, which takes the place of the source type, while the source key
// remains the map's own. MAPINCOL and MAPOTCOL relations for map 1 therefore carry the same source
// key.
Lines column(const char* kind, int seq, const std::string& table, const std::string& column) {
    return relation(kind, mapKeys(seq), "COLUMN", columnKeys(table, column));
}
Lines correlation(const std::string& id) { return object("CORRELNM", {"KEYID(" + id + ")", "NAME(c" + id + ")"}); }

class ImportColumnMapRules : public ImportTest {
protected:
    // STEP1 has to be in the file before any stepMap, whose relation starts from it. The two
    // tables give the input and output roles separate columns to point at.
    Lines withStep() {
        return joined({source("S1", {"ISWH(Y)"}), tableWithColumns("orders", {"id", "amount"}),
                       tableWithColumns("totals", {"id", "total"}),
                       object("RZTSAVU", {"NAME(STEP1)", "RZTBVTYP(2)"})});
    }
    // The step's first map by sequence number, read back.
    std::unique_ptr<Map> firstMap() {
        // EXPECT is used because the ASSERT macros return without a value and so need a void
        // function. A failed lookup is thus reported, and the caller still gets a Map that may be
        // unfilled.
        BusinessView s;
        EXPECT_EQ(s.retrieve("STEP1"), 0);
        auto m = std::make_unique<Map>();
        EXPECT_EQ(m->listFirstSeqOrder(&s), 0);
        return m;
    }
};

TEST_F(ImportColumnMapRules, EveryParameterIsReadBackInItsForm) {
    // The relation is written out here because stepMap would add its own NAME, MAPTYPE and
    // sequence number. Number 3 need not follow a 1 or 2: as the step's single map it is still the
    // first in sequence order.
    ASSERT_EQ(import(tagFile({withStep(),
                              object("RZTBVMAP", {"NAME(total '('1')')", "MAPBVNAM(STEP1)", "SHRTDESC(a:NL. b)",
                                                  "MAPSEQNO(3)", "MAPTYPE(1)", "MAPEXPR(SUM'('amount')')",
                                                  "TRANSNAM(t'('1')')", "ATTR1FLG(5)", "ATTR2FLG(6)",
                                                  "ATTRCREL(c'('1')')"}),
                              relation("RZTSAVU", "NAME(STEP1)", "RZTBVMAP", "MAPBVNAM(STEP1) MAPSEQNO(3)")})),
              0)
        << importLog();
    auto m = firstMap();
    ZQRC rc;
    // The parameters differ in how far they are decoded. :NL. in SHRTDESC becomes a line break,
    // and TRANSNAM t'('1')' loses its quotes to give t(1), but ATTRCREL keeps its quotes and reads
    // back as c'('1')'.
    expectReadBack({
        {"NAME", [&] { return text(m->getName()); }, "total (1)"},
        {"SHRTDESC", [&] { return text(m->getShortDescription()); }, "a\nb"},
        {"MAPSEQNO", [&] { return std::to_string(m->getSeqNo()); }, "3"},
        {"MAPTYPE", [&] { return std::to_string(m->getTypeOfMap()); }, "1"},
        {"MAPEXPR", [&] { return text(m->getExpression(rc)); }, "SUM(amount)"},
        {"TRANSNAM", [&] { return text(m->getTransName()); }, "t(1)"},
        {"ATTR1FLG", [&] { return std::to_string(m->getAttr1Flags()); }, "5"},
        {"ATTR2FLG", [&] { return std::to_string(m->getAttr2Flags()); }, "6"},
        {"ATTRCREL raw", [&] { return text(m->getIAttrCRELName()); }, "c'('1')'"},
        {"the step's name", [&] { return text(m->getBVName()); }, "STEP1"},
    });
}

TEST_F(ImportColumnMapRules, AValueOverItsLimitFailsWith3110NamingTheParameter) {
    // The TRANSNAM case goes through stepMap, while the NAME case defines the map with no relation
    // from the step. The overlong name is therefore refused while the definition is handled,
    // without waiting for the step to create the map.
    expectOverLimit({
        {joined({withStep(), stepMap(1, {"TRANSNAM(" + std::string(81, 't') + ")"})}), "TRANSNAM"},
        {joined({withStep(), object("RZTBVMAP", {"MAPBVNAM(STEP1)", "MAPSEQNO(1)", "NAME(" + std::string(81, 'n') + ")"})}),
         "NAME"},
    });
    // Neither failed run may leave a map row, including the one whose file also holds the step's
    // relation.
    EXPECT_EQ(number("SELECT count(*) FROM " + table("map")), 0);
}

TEST_F(ImportColumnMapRules, RelationsOfAMapAndOfItsColumnRoles) {
    // The missing codes differ by target. A correlation must be defined by its own tag set in the
    // file, so the undefined C9 gives kDefinedOnlyByObject. A column is named by its keys, and one
    // that the table lacks gives kUnsetTarget.
    const RelationCase cases[] = {
        {.pair = "map to correlation",
         .objects = joined({withStep(), correlation("C1"), stepMap(1)}),
         .relation = fromMap(1, "CORRELNM", "KEYID(C1)"),
         .relationName = "MAP_TO_Correlation",
         .toMissing = fromMap(1, "CORRELNM", "KEYID(C9)"),
         .missingCode = tagcode::kDefinedOnlyByObject},
        {.pair = "MAPINCOL to column",
         .objects = joined({withStep(), stepMap(1)}),
         .relation = column("MAPINCOL", 1, "orders", "id"),
         .relationName = "Attr_TO_MapIn_Rel",
         .toMissing = column("MAPINCOL", 1, "orders", "nosuch"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "MAPOTCOL to column",
         .objects = joined({withStep(), stepMap(1)}),
         .relation = column("MAPOTCOL", 1, "totals", "id"),
         .relationName = "Attr_TO_MapOut_Rel",
         .toMissing = column("MAPOTCOL", 1, "totals", "nosuch"),
         .missingCode = qmd::kUnsetTarget},
    };
    for (const RelationCase& c : cases) checkRelationCase(c);
}

// The map that a relation names must come first, with its step's relation
// to it: the run fails with 13230 and keeps what checkpoint 20 committed.
TEST_F(ImportColumnMapRules, ARelationBeforeItsMapFailsWith13230AndRollsBackToTheCheckpoint) {
    // STEP1 and COMMITTED come before checkpoint 20 and are kept. UNDONE follows it, then the
    // relation names map 5 before stepMap(5) defines it, and the run stops there. Checkpoint 10 is
    // present so that the test can tell the last checkpoint from an earlier one.
    const ZQRC rc = import(tagFile({withStep(), checkpoint(10), object("RZTSAVU", {"NAME(COMMITTED)", "RZTBVTYP(2)"}),
                                    checkpoint(20), object("RZTSAVU", {"NAME(UNDONE)", "RZTBVTYP(2)"}),
                                    column("MAPINCOL", 5, "orders", "id"), stepMap(5)}));
    EXPECT_EQ(rc, tagcode::kDefinedOnlyByObject);
    // The method name pins the failure to the list of known objects, not to the code that adds the
    // relation.
    EXPECT_EQ(text(rc.GetMethodName()), "Euit_List::error1");
    EXPECT_NE(feedback().find(":CHKPID.20\n"), std::string::npos) << feedback();
    // rows() ends each value with a slash and each row with a line break. UNDONE was accepted
    // before the failure, so its absence here shows the rollback.
    EXPECT_EQ(rows("SELECT name FROM " + table("businessview") + " ORDER BY name"), "COMMITTED/\nSTEP1/\n");
    EXPECT_EQ(number("SELECT count(*) FROM " + table("map")), 0);
    // A map defined but not yet created by its step is not stored either.
    EXPECT_EQ(import(tagFile({withStep(), map(6), column("MAPINCOL", 6, "orders", "id")})), qmd::kNotStored);
}

TEST_F(ImportColumnMapRules, EachRefusesATargetOfAnotherClassWith13227) {
    // The three sources take different paths: the map itself and its two column roles. `rule`
    // names the function that must refuse on each, and `target` the class it was handed.
    const struct {
        Lines relation;
        const char* rule;
        const char* target;
    } cases[] = {
        {fromMap(1, "COLUMN", columnKeys("orders", "id")), "Map_addRel", "Attribute"},
        {relation("MAPINCOL", mapKeys(1), "TABLES", tableKeys("orders")), "Mapincol_add", "DataResource"},
        {relation("MAPOTCOL", mapKeys(1), "RZTSAVU", "NAME(STEP1)"), "Mapotcol_add", "BusinessView"},
    };
    for (const auto& c : cases) {
        // stepMap(1) creates the map first, and the targets are all part of withStep(), so the
        // failure cannot come from an object that is not there.
        const ZQRC rc = import(tagFile({withStep(), stepMap(1), c.relation}));
        expectUnhandledTarget(rc, c.rule, "Map", c.target);
    }
}

// Two maps of one key are one object: the second's values win.
TEST_F(ImportColumnMapRules, TwoMapsOfOneKeyAreOneMap) {
    // The step's relation follows both definitions, so the values have already been merged by the
    // time the map is created. Placed between them, it would test an update of a created map
    // instead.
    ASSERT_EQ(import(tagFile({withStep(), map(1, {"TRANSNAM(first)"}), map(1, {"TRANSNAM(second)"}),
                              relation("RZTSAVU", "NAME(STEP1)", "RZTBVMAP", mapKeys(1))})),
              0)
        << importLog();
    // The run returns 0 and still leaves 13238 in the feedback, so a repeated key counts as a
    // warning and not as a failure.
    EXPECT_NE(feedback().find(":RC.13238/0"), std::string::npos) << feedback();
    // The single expected row checks two things at once: no second map was stored, and its value
    // is that of the later definition.
    EXPECT_EQ(rows("SELECT transName FROM " + table("map")), "second/\n");
}

}  // namespace
