// The conversions that the release-6 migration calls: release-5.2
// schedules by the table of cases, dated today; map expressions with line
// ends of any length; edition-token maps and maps of non-SQL steps; program
// instances given definitions of their own; concurrent cascades turned
// into schedules and post-cascades.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AggreFunc.h"
#include "BusinessView.h"
#include "ProgFunc.h"
#include "TimeStamp.h"
#include "queries.h"
#include "releasesix.h"
#include "releasesixtesting.h"

namespace {

using progtest::text;
using r6test::q;
using r6test::Rows;

// The tests work on stored rows: each fills tables, calls one conversion with the connection and
// table prefix given here, checks that it returns 0 and reads the tables back.
class ReleaseSixSubMigrations : public r6test::ReleaseSixDatabase {
protected:
    ZQOdbcConnect* c() { return &db.connection(); }
    const ZQSTRING& prefix() { return db.prefix(); }
};

// One schedule before and after.
struct ScheduleCase {
    const char* id;
    int type, hour, minute, dayOfMonth;
    // Values expected after the conversion. The members above are what goes into the row, except
    // that id also serves as the row's name and as the trace label.
    int wantType, wantFrequency, wantHour;
    bool dated;  // year, month and day set to today
};

// The type alone does not decide the outcome. Type 7 becomes type 2 throughout, but at 1:10 it
// keeps hour 1 with frequency 1, while at 2:45 it gets frequency 3 and hour 0. Type 9 becomes type
// 4 with frequency 2, and type 1 comes through with nothing changed.
constexpr ScheduleCase kSchedules[] = {
    {.id = "once", .type = 1, .hour = 4, .minute = 5, .dayOfMonth = 6, .wantType = 1, .wantFrequency = 77,
     .wantHour = 4, .dated = false},
    {.id = "fortnight", .type = 9, .hour = 4, .minute = 5, .dayOfMonth = 6, .wantType = 4, .wantFrequency = 2,
     .wantHour = 4, .dated = true},
    {.id = "monthly", .type = 5, .hour = 4, .minute = 5, .dayOfMonth = 6, .wantType = 5, .wantFrequency = 1,
     .wantHour = 4, .dated = false},
    {.id = "daily", .type = 3, .hour = 4, .minute = 5, .dayOfMonth = 6, .wantType = 3, .wantFrequency = 1,
     .wantHour = 4, .dated = true},
    {.id = "h0m10", .type = 7, .hour = 0, .minute = 10, .dayOfMonth = 6, .wantType = 2, .wantFrequency = 1,
     .wantHour = 0, .dated = true},
    {.id = "h0m40", .type = 7, .hour = 0, .minute = 40, .dayOfMonth = 6, .wantType = 2, .wantFrequency = 1,
     .wantHour = 0, .dated = true},
    {.id = "h1m10", .type = 7, .hour = 1, .minute = 10, .dayOfMonth = 6, .wantType = 2, .wantFrequency = 1,
     .wantHour = 1, .dated = true},
    {.id = "h2m45", .type = 7, .hour = 2, .minute = 45, .dayOfMonth = 6, .wantType = 2, .wantFrequency = 3,
     .wantHour = 0, .dated = true},
    {.id = "h3m10", .type = 7, .hour = 3, .minute = 10, .dayOfMonth = 6, .wantType = 2, .wantFrequency = 2,
     .wantHour = 0, .dated = true},
};

TEST_F(ReleaseSixSubMigrations, ReleaseFiveTwoSchedulesFollowTheTableOfCases) {
    // Frequency 77, year 90 and month 2 are markers that differ from the converted values, so a
    // column the conversion left alone can be told from one it wrote. Only the "once" case expects
    // 77 to survive.
    for (const ScheduleCase& s : kSchedules)
        add("bvschedule", s.id, s.id,
            {{"schedType", std::to_string(s.type)}, {"hour", std::to_string(s.hour)},
             {"minute", std::to_string(s.minute)}, {"dayOfMonth", std::to_string(s.dayOfMonth)},
             {"frequencyType", "77"}, {"datesInMonth", "0"}, {"year", "90"}, {"monthOfYear", "2"}});
    const TimeStamp today;
    ASSERT_EQ(migrate52Schedules(c(), prefix()), 0);
    for (const ScheduleCase& s : kSchedules) {
        SCOPED_TRACE(s.id);
        const Rows got = rows("SELECT schedType, frequencyType, hour, datesInMonth, year, monthOfYear, dayOfMonth FROM " +
                              t("bvschedule") + " WHERE rztid = " + q(s.id));
        ASSERT_EQ(got.size(), 1u);
        // An undated row must keep the year and month inserted above and its own day. The day is
        // written here as a fixed 6, which holds because every case uses dayOfMonth 6; an undated
        // case with another day would need this list changed.
        const std::vector<std::string> date =
            s.dated ? std::vector<std::string>{std::to_string(today.get_year()), std::to_string(today.get_month()),
                                               std::to_string(today.get_day())}
                    : std::vector<std::string>{"90", "2", "6"};
        // The order of values must match the column list of the SELECT. Type 5 is the one case
        // where the day of the month, 6, is also expected in datesInMonth; all others keep the 0
        // they were inserted with.
        EXPECT_EQ(got[0], (std::vector<std::string>{std::to_string(s.wantType), std::to_string(s.wantFrequency),
                                                    std::to_string(s.wantHour), s.type == 5 ? "6" : "0", date[0],
                                                    date[1], date[2]}));
    }
}

// The line ends of an expression longer than any buffer of the statement
// become blanks, its quotes stay single; one without line ends is left alone.
TEST_F(ReleaseSixSubMigrations, MapExpressionsOfAnyLengthLoseTheirLineEnds) {
    // Each round adds 30 UTF-16 units, so the loop stops after 6667 rounds with 200010 units. The
    // piece holds line ends in both orders, doubled quotes and two characters outside ASCII, so
    // damage to any of these shows up in the comparison.
    std::u16string longText;
    while (longText.size() < 200000) longText += u"x = 'it''s' \r\n  AND y = 'ä€'\n\r";
    // "flat" does hold a \n, but no \r, and it is expected back unchanged; the other two contain
    // \r as well.
    const std::vector<std::pair<std::string, ZQSTRING>> expressions = {
        {"long", ZQSTRING(longText)}, {"short", ZQSTRING("A\r\nB'C")}, {"flat", ZQSTRING("no line\n end")}};
    for (const auto& [id, expression] : expressions) boundText("MAPexpression", id, expression);
    ASSERT_EQ(migrateMaps(c(), prefix(), "", "", "", ""), 0);
    for (const auto& [id, expression] : expressions) {
        SCOPED_TRACE(id);
        std::u16string want = expression;
        // Each \r and each \n is replaced by a blank of its own, so the text keeps its length:
        // "A\r\nB'C" becomes A, two blanks, B'C.
        if (id != "flat") std::replace_if(want.begin(), want.end(), [](char16_t u) { return u == u'\r' || u == u'\n'; }, u' ');
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two texts of 200010 units;
        // the trace names the expression instead.
        EXPECT_TRUE(storedText("MAPexpression", id) == ZQSTRING(want));
    }
    EXPECT_EQ(text(storedText("MAPexpression", "short")), "A  B'C");
}

// A token map whose expression is the edition token marks its output
// column as an edition column and goes with its text and links; maps of
// non-SQL steps go; token maps become literal maps.
TEST_F(ReleaseSixSubMigrations, EditionTokensAndMapsOfProgramSteps) {
    // The two steps differ in populationType, 8 against 11, and the maps linked to them meet
    // different fates: a map on the second step goes whatever its expression is.
    stepRow("sqlStep", "sql step", {{"populationType", "8"}, {"AutoGenSelectStmt", "1"}});
    stepRow("pgmStep", "program step", {{"populationType", "11"}});
    add("attribute", "colOut", "out", {{"isEditionCol", "0"}});
    add("attribute", "colIn", "in", {{"isEditionCol", "0"}});
    add("attribute", "colOther", "other", {{"isEditionCol", "0"}});
    // All three maps start with the same type, so what happens to each depends on its expression
    // and its step. The value carries its own quotes, unlike the numeric values in the other rows.
    for (const char* m : {"mEdition", "mToken", "mProgram"}) add("map", m, m, {{"typeOfMap", "'Token'"}});
    longText("MAPexpression", "mEdition", "&cur_edtn");
    // This expression only begins with the edition token. It must not count as an edition map, so
    // mToken stays and its output column keeps isEditionCol 0.
    longText("MAPexpression", "mToken", "&cur_edtn + 1");
    longText("MAPexpression", "mProgram", "a");
    longText("MAPLDesc", "mProgram", "about a");
    link("BV_TO_Map", "mEdition", "sqlStep");
    link("BV_TO_Map", "mToken", "sqlStep");
    link("BV_TO_Map", "mProgram", "pgmStep");
    link("Attr_TO_MapOut_Rel", "mEdition", "colOut");
    link("Attr_TO_MapIn_Rel", "mEdition", "colIn");
    link("Attr_TO_MapOut_Rel", "mToken", "colOther");
    link("Attr_TO_MapOut_Rel", "mProgram", "colOther");
    link("Attr_TO_MapIn_Rel", "mProgram", "colIn");
    ASSERT_EQ(migrateMaps(c(), prefix(), "", "", "", ""), 0);

    // Only colOut, the output of mEdition, is marked. colIn is an input of that same map and stays
    // 0, and colOther is written only by mToken and mProgram.
    EXPECT_EQ(rows("SELECT TRIM(rztid), isEditionCol FROM " + t("attribute") + " ORDER BY rztid"),
              (Rows{{"colIn", "0"}, {"colOther", "0"}, {"colOut", "1"}}));
    EXPECT_EQ(rows("SELECT TRIM(rztid), typeOfMap FROM " + t("map")), (Rows{{"mToken", "Literal"}}));
    // The query has no WHERE, so it also shows that both texts of mProgram, expression and
    // description, are gone and that nothing was left behind for mEdition.
    EXPECT_EQ(rows("SELECT TRIM(rztid), name FROM " + t("rztstrings")), (Rows{{"mToken", "MAPexpression"}}));
    EXPECT_EQ(pairs("BV_TO_Map"), (std::vector<std::string>{"mToken>sqlStep"}));
    EXPECT_EQ(pairs("Attr_TO_MapOut_Rel"), (std::vector<std::string>{"mToken>colOther"}));
    // Both input links belonged to removed maps, so none may remain.
    EXPECT_TRUE(pairs("Attr_TO_MapIn_Rel").empty());
}

class ReleaseSixSubMigrationsPrograms : public ReleaseSixSubMigrations {
protected:
    // A program instance of the definition with parameters of these order
    // numbers on a new step of that id.
    AggreFunc& instance(ProgFunc& definition, const char* stepId, std::initializer_list<int> orderNos) {
        steps.push_back(step(stepId));
        auto made = std::make_unique<AggreFunc>();
        DIRId id = steps.back()->getDIRId();
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns a reference; EXPECT records the failure and goes on.
        EXPECT_EQ(made->create(&definition, id, 0), 0);
        EXPECT_EQ(made->setProgParmList(parmList(orderNos)), 0);
        relate("BV_TO_AggregFunc", id, made->getDIRId());
        instances.push_back(std::move(made));
        return *instances.back();
    }
    // The definition that the step's instance points to, by name, and the step's ProgFuncid.
    std::vector<std::string> definitionOf(const char* stepId) {
        // Follows two links: from the step to its instance, then from the instance to its
        // definition. In UDP_TO_AggreFuncs the instance is the source and the definition the
        // target. ProgFuncid is read from the step row itself, so the caller can check that column
        // and links agree.
        const Rows got = rows("SELECT f.name, TRIM(b.ProgFuncid) FROM " + t("businessview") + " b, " +
                              t("relationship") + " a, " + t("relationship") + " u, " + t("progfunc2") +
                              " f WHERE b.rztid = '" + stepId + "' AND a.relation_name = 'BV_TO_AggregFunc' AND"
                              " a.source_rztid = b.rztid AND u.relation_name = 'UDP_TO_AggreFuncs' AND"
                              " u.source_rztid = a.target_rztid AND f.rztid = u.target_rztid");
        // Zero or several matches give a text such as "<0 rows>", which equals no expected pair
        // and shows the count in the failure message.
        return got.size() == 1 ? got[0] : std::vector<std::string>{"<" + std::to_string(got.size()) + " rows>"};
    }
    std::string idOfDefinition(const std::string& name) {
        return value("SELECT TRIM(rztid) FROM " + t("progfunc2") + " WHERE name = " + q(name));
    }
    std::vector<std::unique_ptr<BusinessView>> steps;
    // Declared after the steps, so the instances are destroyed before the steps they were created
    // for.
    std::vector<std::unique_ptr<AggreFunc>> instances;
};

// Two instances of a definition with one new parameter count share one
// new definition; a third with another count gets its own.
TEST_F(ReleaseSixSubMigrationsPrograms, InstancesThatNoLongerFitGetDefinitionsOfTheirOwn) {
    auto storedType = type("program type", 1);
    auto programGroup = group("program group");
    auto agent = site("agent", ostype(1));
    ProgFunc definition;
    ASSERT_EQ(definition.setName("definition"), 0);
    ASSERT_EQ(definition.setProgramName("prog.exe"), 0);
    ASSERT_EQ(definition.setJQZDefined(0), 0);
    ASSERT_EQ(definition.create(1), 0);
    ASSERT_EQ(definition.setProgParmList(parmList({1})), 0);
    ASSERT_EQ(definition.setUDPGrouping(programGroup.get()), 0);
    ASSERT_EQ(definition.setProgTypeObj(storedType.get()), 0);
    ASSERT_EQ(definition.insertAgentSite(agent.get()), 0);
    // The definition has one parameter. This instance and the next have two, the third has three
    // and the fourth has one, so only the fourth still fits.
    AggreFunc& first = instance(definition, "S000000001", {1, 2});
    instance(definition, "S000000002", {1, 2});
    AggreFunc& third = instance(definition, "S000000003", {1, 2, 3});
    instance(definition, "S000000004", {1});
    ASSERT_EQ(migrateAggreFuncs(c(), prefix()), 0);

    // An instance answers with its definition's name.
    const std::string shared = "definition TKL " + progtest::idOf(first);
    // A new definition is named after the old one plus the id of an instance. The shared one
    // carries the id of the first instance, not of the second.
    const std::string own = "definition TKL " + progtest::idOf(third);
    EXPECT_EQ(definitionOf("S000000001"), (std::vector<std::string>{shared, idOfDefinition(shared)}));
    EXPECT_EQ(definitionOf("S000000002"), (std::vector<std::string>{shared, idOfDefinition(shared)}));
    EXPECT_EQ(definitionOf("S000000003"), (std::vector<std::string>{own, idOfDefinition(own)}));
    EXPECT_EQ(definitionOf("S000000004"), (std::vector<std::string>{"definition", progtest::idOf(definition)}));
    // Loads each new definition by name to check that program name, group, type and agent site
    // came over from the old one, while the parameter count is that of the instances: 2 for the
    // shared one, 3 for the other.
    for (const std::string& made : {shared, own}) {
        SCOPED_TRACE(made);
        ProgFunc loaded;
        ASSERT_EQ(loaded.retrieve(made), 0);
        ZQRC rc;
        EXPECT_EQ(loaded.getProgramName(), ZQSTRING("prog.exe"));
        EXPECT_EQ(loaded.getUDPGrouping(rc)->getName(), ZQSTRING("program group"));
        EXPECT_EQ(loaded.getProgTypeObj(rc)->getName(), ZQSTRING("program type"));
        EXPECT_EQ(loaded.getAgentSiteList()->entries(rc), 1);
        EXPECT_EQ(loaded.getProgParmList(rc)->entries(), made == shared ? 2u : 3u);
    }
    // The original definition plus the two new ones; a separate definition for the second instance
    // would make it 4.
    EXPECT_EQ(count("progfunc2", "WHERE uniqueKey = 'ProgFunc'"), 3);
}

// A step A started together with B: B takes both schedules of A and is
// started by the steps that start A, on success and on failure; no
// concurrent-cascade link stays.
TEST_F(ReleaseSixSubMigrationsPrograms, ConcurrentCascadesBecomeSchedulesAndPostCascades) {
    for (const char* id : {"A", "B", "P", "F"}) stepRow(id, std::string("step ") + id);
    BusinessView a, p, f;
    // The post-cascades below are set through objects, so the rows just inserted are loaded first.
    // B is left out and loaded only after the migration, so that it reflects the converted state.
    for (auto [object, id] : {std::pair{&a, "A"}, std::pair{&p, "P"}, std::pair{&f, "F"}}) {
        DIRId stepId(id);
        ASSERT_EQ(object->retrieveId(stepId), 0);
    }
    // Type 3 at hour 3, then type 3 at hour 15; the different hours let the later query tell the
    // two copies apart.
    schedule("SCH1", "A", 3, 3, 0);
    schedule("SCH2", "A", 3, 15, 0);
    link("BV_PRECASCADE_TO_BV", "A", "B");
    ASSERT_EQ(p.insertPostCascadeToBV(&a), 0);
    ASSERT_EQ(f.insertPostCascadeToBVFail(&a), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(migrateConcurrentCascades(c(), prefix()), 0);

    EXPECT_TRUE(pairs("BV_PRECASCADE_TO_BV").empty());
    EXPECT_EQ(rows("SELECT s.hour, s.schedType FROM " + t("bvschedule") + " s, " + t("relationship") +
                   " r WHERE r.relation_name = 'BV_TO_Schedule' AND TRIM(r.source_rztid) = 'B' AND"
                   " r.target_rztid = s.rztid ORDER BY s.hour"),
              (Rows{{"3", "3"}, {"15", "3"}}));
    EXPECT_EQ(value("SELECT schedulesFlag FROM " + t("businessview") + " WHERE rztid = 'B'"), "1");
    // Two schedules of A and two new rows for B: A keeps its own, and B gets copies instead of
    // links to the same rows.
    EXPECT_EQ(count("bvschedule"), 4);
    BusinessView b;
    DIRId bId("B");
    ASSERT_EQ(b.retrieveId(bId), 0);
    BusinessView starter;
    // The same object is filled twice, first with the step that starts B on success, then with the
    // one that starts it on failure.
    ASSERT_EQ(starter.listFirstByPostCascadeFrom(&b), 0);
    EXPECT_EQ(starter.getName(), ZQSTRING("step P"));
    ASSERT_EQ(starter.listFirstByPostCascadeFromFail(&b), 0);
    EXPECT_EQ(starter.getName(), ZQSTRING("step F"));
}

}  // namespace
