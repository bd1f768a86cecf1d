// Program groups: the record, the life cycle, the retrieves and lists, the
// in-use check and the configured built-in names.
#include <memory>
#include <string>
#include <vector>

#include "UDPGrouping.h"
#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::text;
using Names = std::vector<std::string>;

// The helpers take over the repeated work: makeGroup stores a group with the three values the
// lists select and sort by, and walk reads an open list to its end.
class UDPGroupingStore : public progtest::ProgramDatabase {
protected:
    void makeGroup(UDPGrouping& g, const char* name, bool builtIn, int orderNo) {
        ASSERT_EQ(g.setName(name), 0);
        ASSERT_EQ(g.setJQZDefined(builtIn), 0);
        ASSERT_EQ(g.setOrdering(orderNo), 0);
        ASSERT_EQ(g.create(true), 0);
    }
    // rc is the result of the listing call made in the argument, so g already holds the first row
    // when the loop starts. Besides collecting names, walk checks how a list ends: first with not
    // found, then with no open list.
    Names walk(UDPGrouping& g, ZQRC rc) {
        Names names;
        for (; rc == 0; rc = g.listNext()) names.push_back(text(g.getName()));
        EXPECT_EQ(rc, qmd::kNotFound);
        EXPECT_EQ(g.listNext(), qmd::kNoListing);
        return names;
    }
};

TEST_F(UDPGroupingStore, TheRecordsLimitsAndDefaults) {
    UDPGrouping g;
    EXPECT_EQ(g.getGroupType(), USERDEFINED_GROUP);
    EXPECT_FALSE(g.isValid());
    ASSERT_EQ(g.setContact(ZQSTRING(std::string(64, 'c'))), 0);
    // The limit is 64. A longer contact is refused and the earlier one kept.
    EXPECT_EQ(g.setContact(ZQSTRING(std::string(65, 'c'))), qmd::kTooLong);
    EXPECT_EQ(g.getContact().length(), 64u);
    // The setter keeps a number cast to the type as it is, without checking it or replacing it by
    // the default.
    const gType odd = static_cast<gType>(12);
    ASSERT_EQ(g.setGroupType(odd), 0);
    EXPECT_EQ(g.getGroupType(), 12);
    EXPECT_EQ(g.update(), qmd::kNotStored);
    EXPECT_EQ(g.isInUse(), qmd::kNotStored);
    // The name is checked before anything is written, so the table stays empty and the object
    // remains not stored.
    EXPECT_EQ(g.create(true), qmd::kGroupNoName);
    EXPECT_FALSE(g.isValid());
    EXPECT_EQ(count("udpgroup"), 0);
}

TEST_F(UDPGroupingStore, ADuplicateOrFailedInsertLeavesTheGroupNotStored) {
    UDPGrouping first, second;
    makeGroup(first, "group", false, 0);
    ASSERT_EQ(second.setName("group"), 0);
    const ZQRC rc = second.create(true);
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(rc.token(0), ZQSTRING("UDPGrouping"));
    EXPECT_EQ(rc.token(1), ZQSTRING("group"));
    EXPECT_FALSE(second.isValid());

    // Makes the next insert fail for a reason other than the duplicate, with the same outcome for
    // the object.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("udpgroup")), 0);
    UDPGrouping failed;
    ASSERT_EQ(failed.setName("other"), 0);
    EXPECT_NE(failed.create(true), 0);
    EXPECT_FALSE(failed.isValid());
}

TEST_F(UDPGroupingStore, RetrievesByIdNameAndType) {
    UDPGrouping g;
    // Icon and type are set before makeGroup, which writes them with the insert; the contact set
    // after it needs the update.
    ASSERT_EQ(g.setIcon("338"), 0);
    ASSERT_EQ(g.setGroupType(FILE_GROUP), 0);
    makeGroup(g, "files", true, 3);
    ASSERT_EQ(g.setContact("someone"), 0);
    ASSERT_EQ(g.update(), 0);

    UDPGrouping found;
    ASSERT_EQ(found.retrieveByType(FILE_GROUP), 0);
    EXPECT_EQ(found.getName(), ZQSTRING("files"));
    EXPECT_EQ(found.getContact(), ZQSTRING("someone"));
    EXPECT_EQ(found.getIcon(), ZQSTRING("338"));
    EXPECT_EQ(found.getJQZDefined(), 1);
    EXPECT_EQ(found.getOrdering(), 3);
    // A failed retrieve by name leaves the object as it was. The failed retrieveId further down
    // makes it invalid, so the two must not be treated alike by a caller that keeps using the
    // object.
    const ZQRC missing = found.retrieve("nothing");
    EXPECT_EQ(missing, qmd::kNotFound);
    EXPECT_EQ(missing.token(1), ZQSTRING("nothing"));
    EXPECT_TRUE(found.isValid());  // as it was
    EXPECT_EQ(found.getName(), ZQSTRING("files"));
    EXPECT_EQ(found.retrieveByType(SAP_GROUP), qmd::kNotFound);
    DIRId none;
    none.setValue("0000009999");
    EXPECT_EQ(found.retrieveId(none), qmd::kNotFound);
    EXPECT_FALSE(found.isValid());

    DIRId id = g.getDIRId();
    ZQRC rc;
    std::unique_ptr<DIRBase> loaded(DIRBase::retrieveIdBase(id, DIRBase::UDPGroupingType, rc));
    ASSERT_EQ(rc, 0);
    auto* byKind = dynamic_cast<UDPGrouping*>(loaded.get());
    ASSERT_NE(byKind, nullptr);
    EXPECT_EQ(byKind->getGroupType(), FILE_GROUP);
}

TEST_F(UDPGroupingStore, ListsByBuiltInMarkInOrderThenName) {
    UDPGrouping g;
    EXPECT_EQ(g.listFirst(), qmd::kNotFound);
    UDPGrouping a, b, c, d;
    // Two groups share order number 1 and are stored with b before a. The expected lists thus
    // depend on the name deciding between equal numbers, not on the order of creation.
    makeGroup(a, "b built in", true, 1);
    makeGroup(b, "a built in", true, 1);
    makeGroup(c, "first built in", true, 0);
    makeGroup(d, "users", false, 0);
    EXPECT_EQ(walk(g, g.listFirstByType(true)),
              (Names{"first built in", "a built in", "b built in"}));
    EXPECT_EQ(walk(g, g.listFirstByType(false)), (Names{"users"}));
    EXPECT_EQ(walk(g, g.listFirst()),
              (Names{"first built in", "users", "a built in", "b built in"}));
    // A new list starts from its own condition while another is open.
    ASSERT_EQ(g.listFirst(), 0);
    EXPECT_EQ(walk(g, g.listFirstByType(false)), (Names{"users"}));
}

TEST_F(UDPGroupingStore, AGroupWithDefinitionsIsInUseAndNotDestroyed) {
    UDPGrouping g;
    makeGroup(g, "group", false, 0);
    EXPECT_EQ(g.isInUse(), 0);
    ProgFunc program;
    makeDefinition(program, "program");
    // The link alone puts the group in use; nothing in the group's own row changes.
    relate("UDP_TO_Grouping", program.getDIRId(), g.getDIRId());
    EXPECT_EQ(g.isInUse(), qmd::kGroupInUse);
    EXPECT_EQ(UDPGrouping::destroyId(g.getDIRId(), true), qmd::kGroupInUse);
    EXPECT_EQ(count("udpgroup"), 1);
    DIRId none;
    none.setValue("0000009999");
    // The second argument decides how a missing id is reported: as not found with true, as success
    // with false.
    EXPECT_EQ(UDPGrouping::destroyId(none, true), qmd::kNotFound);
    EXPECT_EQ(UDPGrouping::destroyId(none, false), 0);

    // With the link gone the same destroy call that was refused before succeeds.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship")), 0);
    ASSERT_EQ(UDPGrouping::destroyId(g.getDIRId(), true), 0);
    EXPECT_EQ(count("udpgroup"), 0);
}

// The name is compared with the configured texts, and the group type has no say. A group called
// SQL programs can have no programs although its type is user-defined, while sql programs differs
// in letter case and can, even with the type UDPGROUP_SQL.
TEST_F(UDPGroupingStore, TheConfiguredNamesDecideAloneWithLetterCase) {
    db.setText("UDPGROUP_SQL", "SQL programs");
    db.setText("KVTKWB_UDPGROUP", "Mainframe utilities");
    struct Case {
        const char* name;
        gType kind;
        bool canHave;
        bool kvt;
    };
    for (const Case c : {Case{"SQL programs", USERDEFINED_GROUP, false, false},
                         Case{"sql programs", UDPGROUP_SQL, true, false},
                         Case{"Mainframe utilities", USERDEFINED_GROUP, true, true},
                         Case{"Midrange loads", KVTJWV_UDPGROUP, true, false}}) {
        // The group is never stored: both answers need just its name and the configured texts.
        UDPGrouping g;
        ASSERT_EQ(g.setName(c.name), 0);
        ASSERT_EQ(g.setGroupType(c.kind), 0);
        EXPECT_EQ(g.canHaveProgFuncs(), c.canHave) << c.name;
        EXPECT_EQ(g.isKVTProgramGroup(), c.kvt) << c.name;
    }
}

}  // namespace
