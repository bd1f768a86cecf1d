// The set deletions a step's deletion runs: the step's column maps with
// their links and expressions, and the cascade links other steps hold to it.
#include <string>
#include <vector>

#include "steptesting.h"

using namespace steptest;

namespace {

// The tests write map rows, relation rows and long texts straight to the database, run one of the
// step's set deletions, and compare row counts before and after. The flags here choose which rows
// a map gets; by default it has an input and an output link but no expression, and a test names
// only what differs. Rows of another step, and rows of the same step that are not part of the
// deletion, are set up as well, so that a deletion that reaches too far shows in the counts.
struct MapRows {
    bool input = true;
    bool output = true;
    bool expression = false;
};

class StepRelationCleanup : public StepDatabase {
protected:
    // A map row of the step with the rows that the flags ask for; its id.
    std::string map(const BusinessView& bv, const std::string& name, MapRows rows) {
        // Adding to 1000000001 and dropping the first digit keeps the leading zeros: with made at
        // 0 the id is M000000001, then M000000002, so ids keep ten characters.
        const std::string id = "M" + std::to_string(1000000001 + made++).substr(1);
        exec("INSERT INTO " + text(db.table("map")) +
             " (rztid, updated_by, update_ts, name, typeOfMap, seqNo, BVName) VALUES ('" + id +
             "', 'test', CURRENT_TIMESTAMP, '" + name + "', 'Attribute', 1, '" + text(bv.getName()) + "')");
        relate("BV_TO_Map", id, idOf(bv));
        // The column ids are made from the digits of the map's id, such as A000000001 and
        // O000000001. No column rows are created for them; only the links are counted.
        if (rows.input) relate("Attr_TO_MapIn_Rel", id, "A" + id.substr(1));
        if (rows.output) relate("Attr_TO_MapOut_Rel", id, "O" + id.substr(1));
        if (rows.expression)
            exec("INSERT INTO " + text(db.table("rztstrings")) +
                 " (name, rztid, seqno, text) VALUES ('MAPexpression', '" + id + "', 1, 'A + 1')");
        // A long text of the map other than its expression stays.
        exec("INSERT INTO " + text(db.table("rztstrings")) + " (name, rztid, seqno, text) VALUES ('MAPLDesc', '" +
             id + "', 1, 'described')");
        return id;
    }
    // The rows that name the map: its row, relation rows, expression.
    long long rowsOfMap(const std::string& id) {
        // The link to the step in BV_TO_Map is a relation row too, so a map with the default flags
        // counts 4: its own row and three links.
        return count("map", "WHERE rztid = '" + id + "'") + rowsNaming(id) +
               count("rztstrings", "WHERE rztid = '" + id + "' AND name = 'MAPexpression'");
    }
    // The total over the three tables shows a row lost anywhere in them, which the counts for one
    // map would miss.
    long long allRows() { return count("map") + count("relationship") + count("rztstrings"); }

    int made = 0;
};

TEST_F(StepRelationCleanup, AStepsMapsGoWithTheirLinksAndExpressionsAndNothingElse) {
    auto bv = step("S");
    auto other = step("OTHER");
    const std::vector<std::string> maps = {
        map(*bv, "no input", {.input = false}),
        map(*bv, "no output", {.output = false}),
        map(*bv, "expression", {.expression = true}),
    };
    const std::string kept = map(*other, "other", {.expression = true});
    // A link of the same step that has nothing to do with maps, and so must survive.
    relate("BV_TO_Input_DR", idOf(*bv), "D000000001");
    const long long before = allRows();
    const long long keptRows = rowsOfMap(kept);

    ASSERT_EQ(bv->removeMapObjects(), 0);
    for (const std::string& m : maps) EXPECT_EQ(rowsOfMap(m), 0) << m;
    EXPECT_EQ(rowsOfMap(kept), keptRows) << "another step's map";
    // Three map rows, 3 + 2 + 2 relation rows and one expression.
    EXPECT_EQ(allRows(), before - 3 - 7 - 1);
    // The three deleted maps and the kept one each had such a text, so all four are still there.
    EXPECT_EQ(count("rztstrings", "WHERE name = 'MAPLDesc'"), 4);
    EXPECT_EQ(rows("BV_TO_Input_DR"), 1);
}

TEST_F(StepRelationCleanup, MapsWithoutOutputOrInputLinksGoAsWell) {
    // Statements that find no row go on to the next.
    auto bv = step("S");
    // What remains is the map row and its BV_TO_Map link. The deletions of input links, output
    // links and expressions find nothing, and that must not stop the later ones.
    const std::string bare = map(*bv, "bare", {.input = false, .output = false});
    EXPECT_EQ(bv->removeMapObjects(), 0);
    EXPECT_EQ(rowsOfMap(bare), 0);
    auto none = step("NONE");
    EXPECT_EQ(none->removeMapObjects(), 0) << "a step without maps";
}

TEST_F(StepRelationCleanup, AFailedMapDeletionLeavesTheMapsAndTheirStepLinks) {
    auto bv = step("S");
    const std::string m = map(*bv, "M", {.expression = true});
    // The refusal hits the map row itself, which lies in the middle of the sequence and so shows
    // what comes before it and what after.
    ASSERT_EQ(db.refuseDeletes("map", "M"), 0);
    const ZQRC rc = bv->removeMapObjects();
    EXPECT_NE(rc, 0);
    EXPECT_NE(text(rc.GetComment()).find("Called from BusinessView::removeMapObjects"), std::string::npos);
    EXPECT_EQ(count("map"), 1);
    // The step link is deleted after the map row. Since it is still there, the map that stayed can
    // be reached from its step.
    EXPECT_EQ(rows("BV_TO_Map", m), 1);
    EXPECT_EQ(rows("Attr_TO_MapIn_Rel", m) + rows("Attr_TO_MapOut_Rel", m), 0) << "deleted before";
    EXPECT_EQ(count("rztstrings", "WHERE name = 'MAPexpression'"), 0) << "deleted before";
}

TEST_F(StepRelationCleanup, CascadeLinksOfOtherStepsToTheStepGo) {
    using Remover = ZQRC (BusinessView::*)();
    const struct {
        const char* relation;
        Remover remove;
    } cases[] = {
        {"BV_PRECASCADE_TO_BV", &BusinessView::removePreCascadeFromEntries},
        {"BV_POSTCASCADE_TO_BV", &BusinessView::removePostCascadeFromEntries},
        {"BV_POSTCAS_TO_BVFAIL", &BusinessView::removePostCascadeFromFailEntries},
    };
    auto bv = step("S");
    auto first = step("FIRST");
    auto second = step("SECOND");
    auto next = step("NEXT");
    // Each relation gets four rows: two that lead to the step, one from it, and one between other
    // steps. Only the first two may go, which leaves the 2 counted below.
    for (const auto& c : cases) {
        relate(c.relation, idOf(*first), idOf(*bv));
        relate(c.relation, idOf(*second), idOf(*bv));
        relate(c.relation, idOf(*bv), idOf(*next));
        relate(c.relation, idOf(*first), idOf(*next));
    }
    const long long before = count("relationship");
    for (const auto& c : cases) {
        EXPECT_EQ((bv.get()->*c.remove)(), 0) << c.relation;
        EXPECT_EQ(rows(c.relation, "", idOf(*bv)), 0) << c.relation;
        EXPECT_EQ(rows(c.relation), 2) << c.relation << ": the links to another step stay";
        EXPECT_EQ((bv.get()->*c.remove)(), 0) << c.relation << ": no link is no failure";
    }
    // Two rows in each of the three relations, 6 in all; the repeated calls took nothing more.
    EXPECT_EQ(count("relationship"), before - 6);
}

}  // namespace
