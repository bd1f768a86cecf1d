// Whether a column may be removed or changed: the relations that use it,
// the texts of steps that name it, and the flag words of the maps that read
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "BusinessView.h"
#include "linktesting.h"

namespace {

using attrtest::text;
using linktest::kStep;

// Builds two steps that share one input table, gives its columns different uses and asks Attribute
// whether each column is in use. Tests first write columns, maps, links and relation rows, then
// load a fresh Attribute by id, so the answers come from the stored rows. The fixture's name-to-id
// map joins the two phases: column() fills it and the case tables look columns up by name. Some
// answers are one code, others also list the steps found by relation and by name.
constexpr const char* kOtherStep = "B000000002";

class AttributeInUse : public linktest::LinkDatabase {
protected:
    void SetUp() override {
        LinkDatabase::SetUp();
        writeStep(kOtherStep);
        inputTable(table, "S.T");
    }
    // A column of the table; its id, kept under its name.
    std::string column(const char* name) {
        // A second column of the same name would replace the id kept here, so the names within one
        // test must differ.
        return ids[name] = addColumn(table, IR_DBTYPE_KVT_FAMILY, {.name = name, .nativeType = "INTEGER"});
    }
    // A map of the step that reads (relation Attr_TO_MapIn_Rel) or writes
    // (Attr_TO_MapOut_Rel) the column.
    void map(const char* id, const char* step, const char* relation, const std::string& col) {
        writeMap(id, step, 1, "Attribute", "");
        relate(relation, id, col);
    }
    // A long text of an object.
    void longText(const char* textName, const std::string& owner, const char* value) {
        ASSERT_EQ(db.exec("INSERT INTO " + db.table("rztstrings") + " (name, rztid, seqno, text) VALUES ('" +
                          textName + "', '" + ZQSTRING(owner) + "', 1, '" + value + "')"),
                  0);
    }
    // A failed read is reported with the id but does not stop the test; the caller still gets an
    // object, then without its row.
    std::unique_ptr<Attribute> load(const std::string& id) {
        auto a = std::make_unique<Attribute>();
        DIRId wanted = idOf(id);
        EXPECT_EQ(a->retrieveId(wanted), 0) << id;
        return a;
    }

    DataResource table;
    std::map<std::string, std::string> ids;
};

// A map's use is excused only for the step passed in, and only with byPass 1. Key pairs are
// excused by byPass 1 even with the unset step id, while links are not excused at all.
TEST_F(AttributeInUse, EachUseGivesItsCodeAndTheStepsMapsAndTheKeyPairsMayBePassed) {
    map("M000000001", kStep, "Attr_TO_MapIn_Rel", column("MAPPED"));
    map("M000000002", kOtherStep, "Attr_TO_MapIn_Rel", column("ELSEWHERE"));
    map("M000000003", kStep, "Attr_TO_MapOut_Rel", column("WRITTEN"));
    link({.label = "first", .kind = JOIN, .name = "JOIN", .column1 = column("FIRST")});
    link({.label = "second", .kind = JOIN, .name = "JOIN", .column2 = column("SECOND")});
    relate("Attr_TO_PKeyMap_Rel", "K000000001", column("PRIMARY"));
    relate("Attr_TO_FKeyMap_Rel", "K000000002", column("FOREIGN"));
    struct Case {
        const char* column;
        const char* step;  // null: the unset id
        int byPass;
        int code;
    };
    // MAPPED is read by a map of kStep, so (kStep, 1) gives 0, but the unset id with 1 still gives
    // kColumnMapped as no step matches. ELSEWHERE is read by a map of kOtherStep, so excusing
    // kStep does not help it. WRITTEN is only a map's output, which does not count as a use here.
    const Case cases[] = {
        {"MAPPED", nullptr, 0, qmd::kColumnMapped},  {"MAPPED", kStep, 0, qmd::kColumnMapped},
        {"MAPPED", nullptr, 1, qmd::kColumnMapped},  {"MAPPED", kStep, 1, 0},
        {"ELSEWHERE", kStep, 1, qmd::kColumnMapped}, {"WRITTEN", nullptr, 0, 0},
        {"FIRST", kStep, 1, qmd::kColumnFirstInLink}, {"SECOND", nullptr, 0, qmd::kColumnSecondInLink},
        {"PRIMARY", nullptr, 0, qmd::kColumnPrimaryKeyPair}, {"PRIMARY", nullptr, 1, 0},
        {"FOREIGN", nullptr, 0, qmd::kColumnForeignKeyPair}, {"FOREIGN", nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        auto a = load(ids[c.column]);
        DIRId step = c.step ? idOf(c.step) : DIRId();
        const ZQRC rc = a->isInUse(step, c.byPass);
        EXPECT_EQ(rc.GetCode(), c.code) << c.column << " " << (c.step ? c.step : "-") << " " << c.byPass;
        if (c.code == qmd::kColumnMapped) {
            EXPECT_EQ(text(rc.token(0)), c.column);
        }
    }
    // The form without a step answers as the unset id does, and a column that was never stored is
    // refused before any use is looked for.
    auto mapped = load(ids["MAPPED"]);
    EXPECT_EQ(mapped->isInUse(0), qmd::kColumnMapped);
    Attribute never;
    EXPECT_EQ(never.isInUse(0), qmd::kNotStored);
}

TEST_F(AttributeInUse, AFailedReadIsTheAnswerNeverSuccess) {
    map("M000000001", kStep, "Attr_TO_MapIn_Rel", column("MAPPED"));
    auto a = load(ids["MAPPED"]);
    // Without the map table it cannot be told whether the reading map belongs to the excused step.
    // Neither 0 nor kColumnMapped would be true then, so the error of the read itself must come
    // back.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("map")), 0);
    DIRId step = idOf(kStep);
    const ZQRC rc = a->isInUse(step, 1);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, qmd::kColumnMapped);
}

TEST_F(AttributeInUse, ReplicationLooksForACommonBitInTheReadingMapsFlags) {
    const std::string id = column("READ");
    map("M000000001", kStep, "Attr_TO_MapIn_Rel", id);
    map("M000000002", kOtherStep, "Attr_TO_MapIn_Rel", id);
    ASSERT_EQ(db.exec("UPDATE " + db.table("map") + " SET ATTR1FLAGS = 1 WHERE rztid = 'M000000001'"), 0);
    ASSERT_EQ(db.exec("UPDATE " + db.table("map") + " SET ATTR1FLAGS = 4 WHERE rztid = 'M000000002'"), 0);
    auto a = load(id);
    // The two reading maps hold flags 1 and 4. Mask 0 shares no bit with anything, and 2 (binary
    // 010) misses both 001 and 100. Mask 6 (binary 110) shares bit 4 with the second map, so one
    // common bit in one map is enough, whichever step the map belongs to.
    EXPECT_EQ(a->isInUseReplication(0), 0);
    EXPECT_EQ(a->isInUseReplication(2), 0);
    const ZQRC rc = a->isInUseReplication(6);
    EXPECT_EQ(rc, qmd::kColumnMapped);
    EXPECT_EQ(text(rc.token(0)), "READ");
    Attribute never;
    EXPECT_EQ(never.isInUseReplication(1), qmd::kNotStored);
}

// Builds one column for each way of being used, then compares the code and both step lists. A
// column used by relation in one step and by name in another gives kColumnUsedBothWays.
TEST_F(AttributeInUse, TargetListsTellUseByRelationFromNamesInTextsMatchedLiterally) {
    map("M000000001", kStep, "Attr_TO_MapIn_Rel", column("MAPPED"));
    column("AMOUNT");
    column("PRICE");
    column("A_C");
    column("Qty");
    column("FREE");
    // ABC is there for the column A_C: as a LIKE pattern, A_C would match ABC and report a use
    // that does not exist.
    link({.label = "expression", .kind = FREE_EXPRESSION, .rowExpression = "AMOUNT > 0 AND ABC = 1"});
    map("M000000002", kOtherStep, "Attr_TO_MapOut_Rel", column("TARGET"));
    // Names PRICE and MAPPED in a map of the other step. The lower-case qty must not count as the
    // column Qty.
    longText("MAPexpression", "M000000002", "PRICE * 2 + MAPPED + qty");
    relate("BV_TO_Input_DR", kOtherStep, text(table.getDIRId().toString()));
    // There is no WHERE, so the setting changes for both steps, not only for the one that gets a
    // select text below.
    ASSERT_EQ(db.exec("UPDATE " + db.table("businessview") + " SET AutoGenSelectStmt = 0"), 0);
    longText("BVselect", kOtherStep, "SELECT AMOUNT FROM S.T");
    link({.label = "join", .kind = JOIN, .name = "JOIN", .column1 = column("LEFT"), .column2 = column("RIGHT")});
    // A pair of a foreign key of the other step's output table refers to KEYED.
    relate("Attr_TO_PKeyMap_Rel", "K000000001", column("KEYED"));
    // The path from KEYED to the step runs over four rows: key pair K000000001, foreign key
    // F000000001, table D000000009 and the step that writes that table. Lacking one of them, KEYED
    // would have no step to report.
    relate("KeyMap_TO_ForeignKey", "K000000001", "F000000001");
    relate("DR_TO_ForeignKey_Rel", "D000000009", "F000000001");
    relate("BV_TO_Output_DR", kOtherStep, "D000000009");
    struct Case {
        const char* column;
        int code;
        std::vector<std::string> byRelation, byName;
    };
    const Case cases[] = {
        {"MAPPED", qmd::kColumnUsedBothWays, {"step B000000001"}, {"step B000000002"}},
        {"AMOUNT", qmd::kColumnNamedInSteps, {}, {"step B000000001", "step B000000002"}},
        {"PRICE", qmd::kColumnNamedInSteps, {}, {"step B000000002"}},
        {"LEFT", qmd::kColumnUsedByRelation, {"step B000000001"}, {}},
        {"RIGHT", qmd::kColumnUsedByRelation, {"step B000000001"}, {}},
        {"KEYED", qmd::kColumnUsedByRelation, {"step B000000002"}, {}},
        // No pattern: "_" is no wildcard, and the case counts.
        {"A_C", 0, {}, {}},
        {"Qty", 0, {}, {}},
        {"FREE", 0, {}, {}},
    };
    for (const Case& c : cases) {
        auto a = load(ids[c.column]);
        EXPECT_EQ(a->isInUseTargetList().GetCode(), c.code) << c.column;
        std::vector<std::string> byRelation, byName;
        for (const ZQSTRING& s : a->getStepsByRelation()) byRelation.push_back(text(s));
        for (const ZQSTRING& s : a->getStepsByName()) byName.push_back(text(s));
        // Only the list by name is sorted, since AMOUNT is named in two steps and their order is
        // not part of the check. No case expects more than one step by relation.
        std::sort(byName.begin(), byName.end());
        EXPECT_EQ(byRelation, c.byRelation) << c.column;
        EXPECT_EQ(byName, c.byName) << c.column;
    }
    auto mapped = load(ids["MAPPED"]);
    // MAPPED still stands in the expression of M000000002, but names count only in steps that read
    // the column's table. With the input rows gone, just the relation to the map of kStep is left.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE relation_name = 'BV_TO_Input_DR'"), 0);
    EXPECT_EQ(mapped->isInUseTargetList(), qmd::kColumnUsedByRelation) << "no step reads the table now";
}

// The replacement that the tags of history rows and the steps' texts use.
TEST(BusinessViewNameReplace, EveryOccurrenceOfTheOneCharacterIsReplaced) {
    // The inserted text contains the searched character itself, so replaced text must not be
    // scanned again: "A(B)(C" becomes "A'('B)'('C", with each original bracket quoted once.
    EXPECT_EQ(text(BusinessView::getNameReplaceString("A(B)(C", "(", "'('")), "A'('B)'('C");
    EXPECT_EQ(text(BusinessView::getNameReplaceString("plain", "(", "'('")), "plain");
    EXPECT_EQ(text(BusinessView::getNameReplaceString("", ")", "x")), "");
    EXPECT_EQ(text(BusinessView::getNameReplaceString("a.b", "ab", "x")), "a.b") << "one character only";
}

}  // namespace
