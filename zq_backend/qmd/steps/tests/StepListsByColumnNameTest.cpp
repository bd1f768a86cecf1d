// The steps that read a table and name a column in a condition's row
// expression, a map's expression or a hand-written SELECT.
#include "listtesting.h"

using namespace steptest;

namespace {

using ByName = ZQRC (BusinessView::*)(DataResource*, const ZQSTRING&);

class StepListsByColumnName : public StepListDatabase {
protected:
    void SetUp() override {
        StepListDatabase::SetUp();
        src = warehouse("SRC", "DB", "H");
        t = table(*src, "S.T");
        u = table(*src, "S.U");
    }

    // A long text of the owner.
    void longText(const char* name, const std::string& owner, const std::string& value) {
        std::string quoted;
        for (char c : value) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        exec("INSERT INTO " + text(db.table("rztstrings")) + " (name, rztid, seqno, text) VALUES ('" + name +
             "', '" + owner + "', 1, '" + quoted + "')");
    }
    // The step reads the table and has a condition (a map) whose expression
    // is the text, or its own SELECT is the text (written by hand).
    void condition(const BusinessView& bv, const std::string& expression) {
        const std::string link = "8000000" + std::to_string(100 + ++owners);
        relate("BV_TO_AttLink_Rel", link, idOf(bv));
        longText("ATTLRowexpression", link, expression);
    }
    void map(const BusinessView& bv, const std::string& expression) {
        const std::string m = "8000000" + std::to_string(100 + ++owners);
        relate("BV_TO_Map", m, idOf(bv));
        longText("MAPexpression", m, expression);
    }
    void manualSelect(const BusinessView& bv, const std::string& select, int generated = 0) {
        longText("BVselect", idOf(bv), select);
        exec("UPDATE " + text(db.table("businessview")) + " SET AutoGenSelectStmt = " + std::to_string(generated) +
             " WHERE rztid = '" + idOf(bv) + "'");
    }

    Names listed(ByName member, DataResource* table, const char* name) {
        BusinessView bv;
        return sorted(walk(bv, (bv.*member)(table, ZQSTRING(name))));
    }

    std::unique_ptr<InformationResource> src;
    std::unique_ptr<DataResource> t, u;
    int owners = 0;
};

TEST_F(StepListsByColumnName, EachListSearchesItsOwnKindOfText) {
    auto inCondition = step("in condition");
    auto inMap = step("in map");
    auto inSelect = step("in select");
    auto generated = step("generated");
    auto notReading = step("not reading");
    for (auto* s : {inCondition.get(), inMap.get(), inSelect.get(), generated.get()}) source(*s, *t);
    source(*notReading, *u);
    condition(*inCondition, "T.AMOUNT > 0");
    map(*inMap, "T.AMOUNT * 2");
    manualSelect(*inSelect, "SELECT AMOUNT FROM S.T");
    manualSelect(*generated, "SELECT AMOUNT FROM S.T", 1);
    // Naming the column without reading the table: not listed.
    condition(*notReading, "AMOUNT = 1");
    map(*notReading, "AMOUNT");
    manualSelect(*notReading, "SELECT AMOUNT FROM S.U");

    EXPECT_EQ(listed(&BusinessView::listFirstBySourceDR, t.get(), "AMOUNT"), Names{"in condition"});
    EXPECT_EQ(listed(&BusinessView::listFirstByMapLiteral, t.get(), "AMOUNT"), Names{"in map"});
    EXPECT_EQ(listed(&BusinessView::listFirstManualSelect, t.get(), "AMOUNT"), Names{"in select"});
    // The text may concern another table: the two sets are independent.
    map(*inCondition, "U.AMOUNT");
    EXPECT_EQ(listed(&BusinessView::listFirstByMapLiteral, t.get(), "AMOUNT"), (Names{"in condition", "in map"}));
}

TEST_F(StepListsByColumnName, TheNameIsFoundAsWrittenOnEveryBackEnd) {
    struct Case {
        const char* name;
        const char* expression;
        bool found;
    };
    const Case cases[] = {
        {"ID", "T.IDX + 1", true},          // inside a longer word
        {"ID", "T.id + 1", false},          // case counts
        {"A_B", "T.AXB", false},            // "_" is no wildcard
        {"A%B", "T.AXYB", false},           // nor is "%"
        {"A_B", "T.A_B", true},
        {"O'K", "T.\"O'K\" + 1", true},     // a quote in the name
        {"", "anything", true},             // the empty name is in every text
    };
    auto s = step("s");
    source(*s, *t);
    for (const Case& c : cases) {
        exec("DELETE FROM " + text(db.table("rztstrings")));
        map(*s, c.expression);
        const Names expected = c.found ? Names{"s"} : Names{};
        EXPECT_EQ(listed(&BusinessView::listFirstByMapLiteral, t.get(), c.name), expected)
            << "'" << c.name << "' in " << c.expression;
    }
}

TEST_F(StepListsByColumnName, ATableThatNoStepReadsListsNothing) {
    auto s = step("s");
    source(*s, *t);
    map(*s, "AMOUNT");
    BusinessView bv;
    for (ByName member : {&BusinessView::listFirstBySourceDR, &BusinessView::listFirstByMapLiteral,
                          &BusinessView::listFirstManualSelect})
        EXPECT_EQ((bv.*member)(u.get(), ZQSTRING("AMOUNT")), qmd::kNotFound);
}

}  // namespace
