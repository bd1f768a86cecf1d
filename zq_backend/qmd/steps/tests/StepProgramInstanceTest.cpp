// The program instance that makes a step a program step: population type,
// EUIJoinXY and program id from the definition and its group, the built-in
// programs that put the step into Production, and the way back to an SQL
// step.
#include <string>

#include "AggreFunc.h"
#include "steplinktesting.h"

using namespace steptest;

namespace {

// The tests store a program definition and a step, call createBVAggreFunc or destroyAggreFunc on
// the step, and read the outcome back from the database. The call fills the AggreFunc object
// passed in, so its name and id can then be compared with the step's columns and its
// BV_TO_AggregFunc row. The definition has to be there before the call, and the step must be
// stored, or the call is refused. The group of the definition decides the population type, except
// for a few built-in program names that bring their own type and status.
class StepProgramInstance : public StepLinkDatabase {
protected:
    // The base set-up has to run first. The word stored for GENERIC_SQL is what the tests expect
    // in EUIJoinXY of a new step and again after destroyAggreFunc, so a change here changes those
    // expectations too.
    void SetUp() override {
        StepLinkDatabase::SetUp();
        db.setText("GENERIC_SQL", "generic");
    }
    // The step's row and links, for "nothing changed".
    std::string snapshot(const BusinessView& bv) {
        // The update_ts column is included so that a rewrite of the same values shows as well. The
        // two counts cover the whole relation and the whole of PROGFUNC2, not just this step.
        std::string s;
        for (const char* c : {"status", "populationType", "EUIJoinXY", "ProgFuncid", "update_ts"})
            s += stepColumn(bv, c) + "|";
        return s + std::to_string(rows("BV_TO_AggregFunc")) + "|" + std::to_string(count("PROGFUNC2"));
    }
};

TEST_F(StepProgramInstance, TheGroupGivesTheTypeAndTheInstanceItsName) {
    auto def = definition("copyfile", FILE_GROUP);
    auto bv = step("S1", BusinessView::Test);
    EXPECT_EQ(stepColumn(*bv, "EUIJoinXY"), "generic");
    ZQRC rc;
    EXPECT_EQ(bv->hasUDP(rc), 0);
    AggreFunc program;
    ASSERT_EQ(bv->createBVAggreFunc(&program, def.get()), 0);
    EXPECT_EQ(stepColumn(*bv, "populationType"), std::to_string(FILE_GROUP));
    // The test never names the instance; the name comes from the call. ProgFuncid, by contrast,
    // holds the id of the definition, while the relation row below holds that of the instance.
    EXPECT_EQ(stepColumn(*bv, "EUIJoinXY"), text(program.getName()));
    EXPECT_EQ(stepColumn(*bv, "ProgFuncid"), idOf(*def));
    EXPECT_EQ(stepColumn(*bv, "status"), "Test");
    EXPECT_EQ(rows("BV_TO_AggregFunc", idOf(*bv), idOf(program)), 1);
    // The answer is the return value, and rc tells apart a plain "no" from a failed query, so both
    // are checked.
    EXPECT_EQ(bv->hasUDP(rc), 1);
    EXPECT_EQ(rc, 0);
}

TEST_F(StepProgramInstance, WithoutAGroupTypeAndEUIJoinXYStay) {
    auto def = definition("plain");
    auto bv = step("S1");
    AggreFunc program;
    ASSERT_EQ(bv->createBVAggreFunc(&program, def.get()), 0);
    // 8 is the type an SQL step has, the same value BackToAnSqlStep expects after the program is
    // gone. Only ProgFuncid changes here.
    EXPECT_EQ(stepColumn(*bv, "populationType"), "8");
    EXPECT_EQ(stepColumn(*bv, "EUIJoinXY"), "generic");
    EXPECT_EQ(stepColumn(*bv, "ProgFuncid"), idOf(*def));
}

TEST_F(StepProgramInstance, BuiltInProgramsByTheirExactNames) {
    struct Case {
        const char* program;
        const char* status;
        int populationType;
        bool emptyJoin;
    };
    // The last three rows differ from a built-in name by case or by one added character, and must
    // be treated as ordinary user programs. The first four carry type 12 or 13 although their
    // definition is in USERDEFINED_GROUP too, so the name wins over the group.
    const Case cases[] = {
        {"zqpnotes", "Production", 12, true},  {"BXWNXOLU", "Production", 13, true},
        {"BXWNXZQU", "Production", 13, true},  {"BXWNXZQD", "Production", 13, true},
        {"ZQPNOTES", "Development", USERDEFINED_GROUP, false},
        {"zqpnotes2", "Development", USERDEFINED_GROUP, false},
        {"bxwnxzqd", "Development", USERDEFINED_GROUP, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        auto def = definition(c.program, USERDEFINED_GROUP);
        // Each case gets a step of its own, S1 to S7, so no status or link carries over from the
        // case before.
        auto bv = step(("S" + std::to_string(++n)).c_str());
        AggreFunc program;
        ASSERT_EQ(bv->createBVAggreFunc(&program, def.get()), 0);
        EXPECT_EQ(stepColumn(*bv, "status"), c.status);
        EXPECT_EQ(stepColumn(*bv, "populationType"), std::to_string(c.populationType));
        EXPECT_EQ(stepColumn(*bv, "EUIJoinXY"), c.emptyJoin ? "" : text(program.getName()));
        EXPECT_EQ(stepColumn(*bv, "ProgFuncid"), idOf(*def));
    }
}

TEST_F(StepProgramInstance, ANotesStepKeepsItsProgramInProduction) {
    auto def = definition("zqpnotes", USERDEFINED_GROUP);
    auto bv = step("NOTES");
    AggreFunc program;
    ASSERT_EQ(bv->createBVAggreFunc(&program, def.get()), 0);
    ASSERT_EQ(stepColumn(*bv, "status"), "Production");
    // Taken after the program is linked, so the comparison below covers the refused call alone.
    const std::string before = snapshot(*bv);
    const ZQRC refused = bv->destroyAggreFunc(&program);
    EXPECT_EQ(refused, qmd::kStepInProduction);
    EXPECT_EQ(text(refused.GetMethodName()), "BusinessView::destroyBVAggreFunc");
    EXPECT_EQ(snapshot(*bv), before);
    ZQRC rc;
    EXPECT_EQ(bv->hasUDP(rc), 1);
}

TEST_F(StepProgramInstance, BackToAnSqlStep) {
    auto def = definition("copyfile", FILE_GROUP);
    auto bv = step("S1", BusinessView::Test);
    AggreFunc program;
    ASSERT_EQ(bv->createBVAggreFunc(&program, def.get()), 0);
    ASSERT_EQ(bv->destroyAggreFunc(&program), 0);
    EXPECT_EQ(stepColumn(*bv, "populationType"), "8");
    // Ten X characters stand for "no program" in ProgFuncid; the column is not left empty.
    EXPECT_EQ(stepColumn(*bv, "ProgFuncid"), "XXXXXXXXXX");
    EXPECT_EQ(stepColumn(*bv, "EUIJoinXY"), "generic");
    EXPECT_EQ(stepColumn(*bv, "status"), "Test");
    EXPECT_EQ(rows("BV_TO_AggregFunc"), 0);
    // Narrowed to the instance's id, because the definition has its row in the same table.
    EXPECT_EQ(count("PROGFUNC2", "WHERE rztid = '" + idOf(program) + "'"), 0);
    ZQRC rc;
    EXPECT_EQ(bv->hasUDP(rc), 0);
}

TEST_F(StepProgramInstance, ASecondProgramReplacesTheLink) {
    auto first = definition("first", FILE_GROUP);
    auto second = definition("second", WEB_GROUP);
    auto bv = step("S1");
    AggreFunc a, b;
    ASSERT_EQ(bv->createBVAggreFunc(&a, first.get()), 0);
    ASSERT_EQ(bv->createBVAggreFunc(&b, second.get()), 0);
    // One row for the step, and the next line shows that it leads to b: the second call replaces
    // the link instead of adding to it. Type and ProgFuncid follow the second definition as well.
    EXPECT_EQ(rows("BV_TO_AggregFunc", idOf(*bv)), 1);
    EXPECT_EQ(rows("BV_TO_AggregFunc", idOf(*bv), idOf(b)), 1);
    EXPECT_EQ(stepColumn(*bv, "populationType"), std::to_string(WEB_GROUP));
    EXPECT_EQ(stepColumn(*bv, "ProgFuncid"), idOf(*second));
}

TEST_F(StepProgramInstance, Gates) {
    auto def = definition("plain");
    // It has a name but no row, which is enough to be refused with kNotStored. The name is needed
    // for the token check below.
    BusinessView fresh;
    ASSERT_EQ(fresh.setName("fresh"), 0);
    AggreFunc program;
    const ZQRC notStored = fresh.createBVAggreFunc(&program, def.get());
    EXPECT_EQ(notStored, qmd::kNotStored);
    EXPECT_EQ(text(notStored.GetMethodName()), "BusinessView::createBVAggreFunc");
    EXPECT_EQ(text(notStored.token(1)), "fresh");
    EXPECT_EQ(fresh.destroyAggreFunc(&program), qmd::kNotStored);
    ZQRC rc;
    EXPECT_EQ(fresh.hasUDP(rc), 0);

    auto bv = step("S1");
    // Each argument is null once while the other is valid. Both calls run before the first check
    // in the loop.
    for (const ZQRC& none : {bv->createBVAggreFunc(nullptr, def.get()), bv->createBVAggreFunc(&program, nullptr)}) {
        EXPECT_EQ(none, qmd::kNullObject);
        EXPECT_EQ(text(none.token(1)), "createBVAggreFunc");
    }
    const ZQRC noInstance = bv->destroyAggreFunc(nullptr);
    EXPECT_EQ(noInstance, qmd::kNullObject);
    // The method name and the token spell the call differently, and both spellings are pinned.
    EXPECT_EQ(text(noInstance.GetMethodName()), "BusinessView::destroyBVAggreFunc");
    EXPECT_EQ(text(noInstance.token(1)), "destroyAggreFunc");
    // None of the refused calls may leave an instance row or a link behind; the definition's own
    // row is left out of the count.
    EXPECT_EQ(count("PROGFUNC2", "WHERE rztid <> '" + idOf(*def) + "'"), 0);
    EXPECT_EQ(rows("BV_TO_AggregFunc"), 0);
}

}  // namespace
