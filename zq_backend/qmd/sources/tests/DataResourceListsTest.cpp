// The table lists: the object as cursor, the end of a list, the read-on
// reset, the filters of the step, key and user lists, and the name lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttributeLink.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

// The outcome of one walk: the names in the order they came, and the code that ended it, which is
// kNotFound for a list read to its end.
struct Walk {
    std::vector<std::string> names;  // "schema.table" per row
    int end = 0;
};

Walk walk(DataResource& dr, ZQRC first) {
    Walk w;
    ZQRC rc = first;
    // The row is read from the object before listNext replaces it. The guard stops after 100 rows,
    // so a list that never ends gives a failed comparison and not a hanging test; end is then
    // still 0.
    for (int guard = 0; rc == 0 && guard < 100; ++guard, rc = dr.listNext()) w.names.push_back(text(dr.getName()));
    w.end = rc.GetCode();
    return w;
}

// Used where the test fixes which tables are listed but not their order. It sorts its own copy and
// leaves the walk's names alone.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class DataResourceLists : public DRDatabase {
protected:
    std::string idOf(const DataResource& dr) { return text(dr.getDIRId().toString()); }
    // The local object is gone on return while its row stays stored; the id is all the tests need
    // later, found under the qualified name such as "S.ONE".
    void table(InformationResource& ir, const char* qualified) {
        DataResource dr;
        makeTable(ir, dr, qualified);
        ids[qualified] = idOf(dr);
    }
    std::map<std::string, std::string> ids;
};

// The error names the table held before the search, OLD without its schema. After an empty list,
// listNext gives kNoListing, the same as for an object that never opened a list, and not a second
// kNotFound.
TEST_F(DataResourceLists, AnEmptyListNamesThePreviousTableAndLeavesNoListOpen) {
    DataResource dr;
    ASSERT_EQ(dr.setName("S.OLD"), 0);
    ZQRC rc = dr.listFirstIR("NOSUCH");
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::listFirstIR");
    EXPECT_EQ(text(rc.token(0)), "DataResource");
    EXPECT_EQ(text(rc.token(1)), "OLD");
    EXPECT_EQ(dr.listNext(), qmd::kNoListing);
    DataResource fresh;
    EXPECT_EQ(fresh.listNext(), qmd::kNoListing);
}

TEST_F(DataResourceLists, SchemasInOrderEachNameOnceAndTheEndFreesTheList) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    table(*source, "B.T3");
    table(*source, "A.T1");
    table(*source, "A.T2");
    DataResource dr;
    // This list has a row for each table and not for each schema, hence three rows. Only the
    // schema of the first two is checked, since the order of T1 and T2 within A is left open.
    const Walk w = walk(dr, dr.listFirstSchema());
    ASSERT_EQ(w.names.size(), 3u);
    EXPECT_EQ(w.names[0].substr(0, 2), "A.");
    EXPECT_EQ(w.names[1].substr(0, 2), "A.");
    EXPECT_EQ(w.names[2], "B.T3");
    EXPECT_EQ(w.end, qmd::kNotFound);
    EXPECT_EQ(dr.listNext(), qmd::kNoListing);

    // Starts with an error code to prove that the call resets it. The rows A, A, B of the walk
    // above must shrink to the two names A and B.
    ZQRC rc = qmd::kNoListing;
    const ZQLIST<ZQSTRING> schemas = DataResource::getZQDefinedSchema(rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(schemas.entries(), 2u);
    EXPECT_EQ(text(schemas[0]), "A");
    EXPECT_EQ(text(schemas[1]), "B");
}

TEST_F(DataResourceLists, TableSpacesAndIndexSpacesAreListedApart) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    table(*source, "S.SPACE");
    table(*source, "S.INDEX");
    // Written with SQL directly into the row. S.INDEX keeps no table space, and the later count of
    // 1 shows that such a table adds no blank entry to the list of spaces.
    ASSERT_EQ(db.exec("UPDATE " + db.table("dataresource") + " SET kvttablenamespace = 'TS1' WHERE rztid = '" +
                      ZQSTRING(ids["S.SPACE"]) + "'"),
              0);
    ZQRC rc;
    // Asked before an index space is set: the table space TS1 must not turn up in this list, and
    // finding nothing must leave rc at 0.
    EXPECT_EQ(DataResource::getZQDefinedTableIndex(rc).entries(), 0u);
    EXPECT_EQ(rc, 0) << "an empty walk is success";
    ASSERT_EQ(db.exec("UPDATE " + db.table("dataresource") + " SET kvttablenameindex = 'IX1' WHERE rztid = '" +
                      ZQSTRING(ids["S.INDEX"]) + "'"),
              0);
    const ZQLIST<ZQSTRING> spaces = DataResource::getZQDefinedTableSpace(rc);
    ASSERT_EQ(spaces.entries(), 1u);
    EXPECT_EQ(text(spaces[0]), "TS1");
    const ZQLIST<ZQSTRING> indexes = DataResource::getZQDefinedTableIndex(rc);
    ASSERT_EQ(indexes.entries(), 1u);
    EXPECT_EQ(text(indexes[0]), "IX1");
}

TEST_F(DataResourceLists, EachNextRowReadsItsOwnRelatedObjects) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    auto other = owner("OTHER", IR_DBTYPE_KVT_FAMILY);
    table(*source, "S.ONE");
    table(*source, "S.TWO");
    table(*other, "S.ELSE");
    writeColumn(*std::make_unique<DataResource>(), "C000000001");  // a column of no listed table
    DataResource dr;
    ASSERT_EQ(dr.listFirstIR("SRC"), 0);
    ZQRC rc;
    std::vector<std::string> seen{text(dr.getName())};
    // Reads a related object for the first row, so the step to the second row starts from an
    // object that has already loaded something.
    EXPECT_EQ(text(dr.getInformationResource(rc)->getName()), "SRC");
    // Which table comes second is not fixed, so both are linked to the column. The links are made
    // after the list was opened; the count of 1 after listNext can only come from reading the
    // second row's columns then.
    relate("DR_TO_Attr_Rel", ids["S.ONE"], "C000000001");
    relate("DR_TO_Attr_Rel", ids["S.TWO"], "C000000001");
    ASSERT_EQ(dr.listNext(), 0);
    seen.push_back(text(dr.getName()));
    EXPECT_EQ(dr.getAttributeList(rc)->entries(rc), 1) << "read afresh for the new row";
    // The list ends after two rows because S.ELSE belongs to the other source.
    EXPECT_EQ(dr.listNext(), qmd::kNotFound);
    EXPECT_EQ(sorted(seen), (std::vector<std::string>{"S.ONE", "S.TWO"}));
}

TEST_F(DataResourceLists, StepFiltersOfTheLists) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    for (const char* t : {"S.READ", "S.FILLED", "S.MANAGED", "S.CASCADE", "S.STAR"}) table(*source, t);
    writeStep("B000000001", "Development");
    relate("BV_TO_Input_DR", "B000000001", ids["S.READ"]);
    relate("BV_TO_Output_DR", "B000000001", ids["S.FILLED"]);
    relate("BV_TO_UDPManagedDR", "B000000001", ids["S.MANAGED"]);
    relate("BV_TO_UDPManagedDRC", "B000000001", ids["S.CASCADE"]);
    relate("StarSchema_TO_DR", "X000000001", ids["S.STAR"]);
    DIRId step(ZQSTRING("B000000001")), star(ZQSTRING("X000000001"));
    DataResource dr;
    // Of the tables tied to the step, only the one it fills by BV_TO_Output_DR is left out. Tables
    // that it reads or manages stay in the list, as does the star schema's table.
    EXPECT_EQ(sorted(walk(dr, dr.listFirstWarehouseNOBV("SRC")).names),
              (std::vector<std::string>{"S.CASCADE", "S.MANAGED", "S.READ", "S.STAR"}));
    EXPECT_EQ(walk(dr, dr.listFirstUDPManaged(step)).names, std::vector<std::string>{"S.MANAGED"});
    EXPECT_EQ(walk(dr, dr.listFirstUDPManagedCascade(step)).names, std::vector<std::string>{"S.CASCADE"});
    EXPECT_EQ(walk(dr, dr.listFirstStarSchema(star)).names, std::vector<std::string>{"S.STAR"});
    // The id of a step is the source of no star schema link, so this list fails. The method name
    // in the error begins with a capital L, unlike the method itself.
    const ZQRC rc = dr.listFirstStarSchema(step);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::ListFirstStarSchema");
}

TEST_F(DataResourceLists, NoJoinListLeavesOutTablesOfJoinsOnly) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    for (const char* t : {"S.T1", "S.T2", "S.T3"}) table(*source, t);
    writeStep("B000000001", "Development");
    const struct {
        const char* table;
        const char* column;
    } columns[] = {{"S.T1", "C000000001"}, {"S.T2", "C000000002"}, {"S.T3", "C000000003"}};
    for (const auto& c : columns) {
        relate("BV_TO_Input_DR", "B000000001", ids[c.table]);
        // This local object hides the fixture's owner() inside the loop. It is not one of the
        // listed tables, so the column is tied to its real table by the link that follows.
        DataResource owner;
        writeColumn(owner, c.column);
        relate("DR_TO_Attr_Rel", ids[c.table], c.column);
    }
    auto link = [&](const char* kind, const char* first, const char* second) {
        AttributeLink l;
        EXPECT_EQ(l.setName(kind), 0);
        // Both links made here get the type JOIN; they differ in their name, "JOIN" or "INNER",
        // and only the latter takes tables out of the list.
        EXPECT_EQ(l.setLinkType(JOIN), 0);
        EXPECT_EQ(l.setOperatorExp("="), 0);
        EXPECT_EQ(l.create(1), 0) << kind;
        const std::string id = text(l.getDIRId().toString());
        // The link's id comes before the step's here, although the relation name reads the other
        // way round; swapping them would tie the link to nothing the list looks for.
        relate("BV_TO_AttLink_Rel", id, "B000000001");
        relate("AttLink1_TO_Attr_Rel", id, first);
        relate("AttLink2_TO_Attr_Rel", id, second);
    };
    link("JOIN", "C000000002", "C000000003");  // a link that is no join
    DIRId step(ZQSTRING("B000000001"));
    DataResource dr;
    EXPECT_EQ(sorted(walk(dr, dr.listFirstBVDRNOJOIN(step)).names),
              (std::vector<std::string>{"S.T1", "S.T2", "S.T3"}));
    link("INNER", "C000000001", "C000000002");
    // INNER joins C000000001 of T1 with C000000002 of T2, so both tables leave the list. T3 stays,
    // as its column appears only in the link named JOIN.
    EXPECT_EQ(walk(dr, dr.listFirstBVDRNOJOIN(step)).names, std::vector<std::string>{"S.T3"});
}

TEST_F(DataResourceLists, PrimaryKeyTablesByCreationTypeAndStepMode) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    const struct {
        const char* name;
        DataResource::createType kind;
        bool key;
    } tables[] = {{"S.MANUAL", DataResource::Manual, true},
                  {"S.NOKEY", DataResource::Manual, false},
                  {"S.WHDEV", DataResource::Warehouse, true},
                  {"S.WHPROD", DataResource::Warehouse, true}};
    int n = 0;
    for (const auto& t : tables) {
        DataResource dr;
        // The kind is set before makeTable so that it is part of the row that gets stored.
        ASSERT_EQ(dr.setTypeOfCreation(t.kind), 0);
        makeTable(*source, dr, t.name);
        ids[t.name] = idOf(dr);
        // The list needs no more than the link to a key, so no key is created. The number rises
        // for keyed tables only: S.MANUAL gets K000000001, S.WHDEV K000000002 and S.WHPROD
        // K000000003.
        if (t.key) relate("DR_TO_PrimaryKey_Rel", ids[t.name], "K00000000" + std::to_string(++n));
    }
    writeStep("B000000001", "Development");
    writeStep("B000000002", "Production");
    relate("BV_TO_Output_DR", "B000000001", ids["S.WHDEV"]);
    relate("BV_TO_Output_DR", "B000000002", ids["S.WHPROD"]);
    DataResource dr;
    EXPECT_EQ(walk(dr, dr.listFirstPrimary(source.get(), "Development")).names,
              (std::vector<std::string>{"S.MANUAL", "S.WHDEV", "S.WHPROD"}));
    // In Production a warehouse table counts only if its writing step is in production, which
    // removes S.WHDEV with its step in Development. The manual table has no writing step and is
    // listed in both modes, while S.NOKEY is in neither.
    EXPECT_EQ(walk(dr, dr.listFirstPrimary(source.get(), "Production")).names,
              (std::vector<std::string>{"S.MANUAL", "S.WHPROD"}));
}

// No user is logged on in this test. Both user lists must notice that before they touch the
// cursor, so the row held and the list opened earlier survive the refusal.
TEST_F(DataResourceLists, UserListsNeedALoggedOnUserAndLeaveAnOpenListAlone) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    table(*source, "S.ONE");
    table(*source, "S.TWO");
    DataResource dr;
    ASSERT_EQ(dr.listFirstIR("SRC"), 0);
    // Kept to tell two things apart afterwards: the same name after the refused calls means the
    // row was not touched, a different one after listNext means the old list moved on.
    const std::string first = text(dr.getName());
    DIRId target(ZQSTRING("I000000009"));
    ZQRC rc = dr.listFirstPhysical(source.get(), target);
    EXPECT_EQ(rc, qmd::kNoLoggedOnUser);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::listFirstPhysical");
    EXPECT_EQ(dr.listFirstPhysicalSrc(source.get()), qmd::kNoLoggedOnUser);
    EXPECT_EQ(text(dr.getName()), first);
    EXPECT_EQ(dr.listNext(), 0) << "the open list goes on";
    EXPECT_NE(text(dr.getName()), first);
}

}  // namespace

// The sources of one database that the logged-on user's groups may read:
// same host, database and sub-kind, source access through a group of the
// user, and for listFirstPhysical a group that may also write the target.
TEST_F(DataResourceLists, PhysicalListsHoldTheSourcesTheUsersGroupsMayRead) {
    auto user = logOn("U1");
    const std::string userId = text(user->getDIRId().toString());
    // This source supplies the host and database to compare with. It owns no table and has no
    // group, so nothing in the results comes from it.
    auto selected = placed("SEL", 0, "H", "DB");
    auto target = placed("TGT", 1, "H", "DB");
    // The user is in groups 1 and 3, but the target is open to group 1 alone. This is what
    // separates the two lists: READ3 can be read through group 3 yet is dropped where the target
    // must be writable too.
    relate("User_TO_SecGr_Rel", userId, "G000000001");
    relate("User_TO_SecGr_Rel", userId, "G000000003");
    relate("IR_TO_SecGrTar_Rel", text(target->getDIRId().toString()), "G000000001");
    const struct {
        const char* name;
        int isWarehouse;
        const char* host;
        const char* db;
        const char* group;  // the one source group
    } sources[] = {
        {"READ1", 0, "H", "DB", "G000000001"},   // a group of the user that may write the target
        {"READ3", 0, "H", "DB", "G000000003"},   // a group of the user only
        {"OTHERG", 0, "H", "DB", "G000000002"},  // not the user's group
        {"OTHERDB", 0, "H", "DBB", "G000000001"},
        {"OTHERH", 0, "H2", "DB", "G000000001"},
        {"WH", 1, "H", "DB", "G000000001"},      // a warehouse target
    };
    // Apart from READ3, the other sources differ from READ1 in a single point, be it group,
    // database, host or being a warehouse, so a row too many in the result points to the filter
    // that let it through.
    std::vector<std::unique_ptr<InformationResource>> owners;
    for (const auto& s : sources) {
        owners.push_back(placed(s.name, s.isWarehouse, s.host, s.db));
        relate("IR_TO_SecGR_Rel", text(owners.back()->getDIRId().toString()), s.group);
        // The schema is named after the source, so a result such as READ1.T tells which source it
        // came from.
        table(*owners.back(), (std::string(s.name) + ".T").c_str());
    }
    DIRId targetId = target->getDIRId();
    DataResource dr;
    // Of the sources on H and DB, READ1 has group 1, which the user belongs to and which may write
    // the target. READ3 fails the target part and OTHERG the user's groups.
    Walk both = walk(dr, dr.listFirstPhysical(selected.get(), targetId));
    EXPECT_EQ(sorted(both.names), std::vector<std::string>{"READ1.T"});
    EXPECT_EQ(both.end, qmd::kNotFound);
    // Without a target, any group of the user is enough, so READ3 joins READ1. The other four stay
    // out for the same reasons as before.
    Walk read = walk(dr, dr.listFirstPhysicalSrc(selected.get()));
    EXPECT_EQ(sorted(read.names), (std::vector<std::string>{"READ1.T", "READ3.T"}));
    EXPECT_EQ(read.end, qmd::kNotFound);
    // A user in no group sees nothing.
    auto outsider = logOn("U2");
    // The logon of U2 now counts and no longer that of U1. Being logged on but in no group gives
    // an empty result, kNotFound, and not kNoLoggedOnUser.
    EXPECT_EQ(dr.listFirstPhysicalSrc(selected.get()), qmd::kNotFound);
}
