// Star schemas on a control database: the row with its graphics data, the
// fields' limits, tables, join conditions and the source, the use check and
// deletion, the listings and the find lists over a search's condition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FindAttributeKVT.h"
#include "SearchCriteria.h"
#include "StarSchema.h"
#include "findcondition.h"
#include "linktesting.h"

namespace {

using attrtest::text;
using linktest::LinkDatabase;

// The class names here are the ones under which the find test stores its search attributes with
// findRow.
const FindConditionForm kTables{"DataResource", "QMDPDRES"};
const FindConditionForm kColumns{"Attribute", "QMDPATTR", true};

class StarSchemaStore : public LinkDatabase {
protected:
    // The base must run first: inputTable needs the source and the step that it creates. Each
    // table gets the columns C1 and C2, so a search for C1 meets all three tables.
    void SetUp() override {
        LinkDatabase::SetUp();
        inputTable(fact, "S.FACT");
        inputTable(dim, "S.DIM");
        inputTable(other, "S.OTHER");
    }

    // Stores a star schema that has just a name. Star schema names must be unique within a test,
    // since create refuses a repeated one even with true.
    std::unique_ptr<StarSchema> stored(const char* name) {
        auto s = std::make_unique<StarSchema>();
        EXPECT_EQ(s->setName(name), 0);
        EXPECT_EQ(s->create(true), 0) << name;
        return s;
    }

    // The search attribute "Name" of the class, on the column.
    static void findRow(const char* cls, const char* column, int identifier) {
        // Ties the attribute name "Name" to a real column of the class, such as largeTableName for
        // DataResource. The criterion in condition() uses that same attribute name.
        FindAttributeKVT row;
        EXPECT_EQ(row.setQMDClass(cls), 0);
        EXPECT_EQ(row.setName("Name"), 0);
        EXPECT_EQ(row.setColumnName(column), 0);
        EXPECT_EQ(row.setFindIdentifier(identifier), 0);
        EXPECT_EQ(row.setOrderNo(1), 0);
        EXPECT_EQ(row.setQuotes(1), 0);
        EXPECT_EQ(row.setLogicalOper(0), 0);
        EXPECT_EQ(row.create(), 0);
    }
    // One criterion "Name = value", as the class's search builds it.
    SearchCondition condition(const FindConditionForm& form, const char* value) {
        SearchCriteria c;
        EXPECT_EQ(c.setAttributeName("Name"), 0);
        EXPECT_EQ(c.setOperatorExp("="), 0);
        EXPECT_EQ(c.setComparisonValue(value), 0);
        ZQLIST<SearchCriteria*> list;
        // The list holds the address of the local criterion, so the condition has to be built
        // before this function returns.
        list.append(&c);
        ZQRC rc;
        SearchCondition built =
            buildSearchCondition(form, db.connection().dialect(), &list, 1, SearchRestriction::None, nullptr, rc);
        EXPECT_EQ(rc, 0);
        return built;
    }

    // Collects the names from an already fetched first result on. The caller's argument runs
    // listFirst... on the same object that is passed by reference, so getName reads the row just
    // fetched.
    std::vector<std::string> names(StarSchema& s, ZQRC first, ZQRC (StarSchema::*next)()) {
        std::vector<std::string> found;
        ZQRC rc = first;
        // With two rows the codes run 0, 0, kNotFound and give two names. The guard stops a
        // listing that never ends after 100 names; rc is then still 0 and the check below fails.
        for (int guard = 0; rc == 0 && guard < 100; ++guard, rc = (s.*next)())
            found.push_back(text(s.getName()));
        EXPECT_EQ(rc, qmd::kNotFound);
        return found;
    }

    DataResource fact, dim, other;
};

TEST_F(StarSchemaStore, TablesLinkSourceAndLargeGraphicsDataReadBackInAnotherObject) {
    auto s = stored("sales");
    ASSERT_EQ(s->setContact(ZQSTRING(std::string(64, 'c'))), 0);
    // The refused value must not replace the 64 characters, which are read back below.
    EXPECT_EQ(s->setContact(ZQSTRING(std::string(65, 'd'))), qmd::kTooLong);
    ASSERT_EQ(s->setHostDatabaseName("HOSTDB"), 0);
    std::string bytes(300000, '\0');
    // The term i / 251 keeps the 256-byte blocks from being alike: byte 0 is 0, while byte 256 is
    // (1792 + 1) & 0xFF = 1. A lost or swapped piece of the data therefore shows. The zero bytes
    // also demand that the length is used and not a terminator.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    ASSERT_EQ(s->setGraphicsData(static_cast<long>(bytes.size()), bytes.data()), 0);
    // The setters change the object; this writes the fields to the row before another object reads
    // them.
    ASSERT_EQ(s->update(), 0);
    ASSERT_EQ(s->addDataResource(&fact), 0);
    ASSERT_EQ(s->addDataResource(&dim), 0);
    // The keys must match those inputTable wrote. A misspelled one would yield an empty string
    // from the map, and link() would then leave that column out.
    const std::string joinId = link({.label = "join", .kind = JOIN, .name = "INNER",
                                     .column1 = columns["S.FACT.C1"], .column2 = columns["S.DIM.C1"]});
    AttributeLink join;
    DIRId jid = idOf(joinId);
    ASSERT_EQ(join.retrieveId(jid), 0);
    ASSERT_EQ(s->addAttributeLink(&join), 0);
    ASSERT_EQ(s->addInformationResource(source.get()), 0);

    // Everything from here on is read through a second object, so it must have reached the
    // database.
    StarSchema read;
    ASSERT_EQ(read.retrieve("sales"), 0);
    ZQRC rc;
    ASSERT_EQ(read.getGraphicsDataLength(rc), 300000);
    const auto* data = static_cast<const char*>(read.getGraphicsData(rc));
    // Stops the test here, because building a string from a null pointer is undefined.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, bytes.size()), bytes);
    EXPECT_EQ(text(read.getContact()), std::string(64, 'c'));
    EXPECT_EQ(read.getDRCount(rc), 2);
    EXPECT_EQ(read.getAttributeLinkList(rc)->entries(rc), 1);
    ASSERT_NE(read.getInformationResource(rc), nullptr);
    EXPECT_EQ(read.getInformationResource(rc)->getDIRId(), source->getDIRId());

    // Refused while it holds tables; deleted with its rows once emptied.
    DIRId id = read.getDIRId();
    EXPECT_EQ(StarSchema::destroyId(id, true), qmd::kObjectInUse);
    EXPECT_EQ(read.getDRCount(rc), 2);
    ASSERT_EQ(read.removeDataResource(&fact), 0);
    ASSERT_EQ(read.removeDataResource(&dim), 0);
    // The join condition and the source are still attached, so of what was added only the tables
    // keep a star schema in use.
    EXPECT_EQ(read.isInUse(), 0);
    ASSERT_EQ(StarSchema::destroyId(id, true), 0);
    const std::string sid = text(id.toString());
    // The id is looked for on both sides of the relationship table, so the check does not depend
    // on the direction of a relation. The binarydata count covers the graphics.
    EXPECT_EQ(rowsWith("starschema", "rztid", sid) + rowsWith("relationship", "source_rztid", sid) +
                  rowsWith("relationship", "target_rztid", sid) + rowsWith("binarydata", "rztid", sid),
              0);
    EXPECT_EQ(StarSchema::destroyId(id, true), qmd::kNotFound);
}

TEST_F(StarSchemaStore, ANewStarSchemaRefusesItsOperationsAndADuplicateNameIs3105) {
    StarSchema fresh;
    ZQRC rc;
    EXPECT_EQ(fresh.update(), qmd::kNotStored);
    EXPECT_EQ(fresh.isInUse(), qmd::kNotStored);
    EXPECT_EQ(fresh.addDataResource(&fact), qmd::kNotStored);
    EXPECT_EQ(fresh.getDataResourceList(rc), nullptr);
    // A null list is the failure value; rc tells the reason.
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(fresh.setHostDatabaseName(ZQSTRING(std::string(111, 'h'))), qmd::kTooLong);
    // The object is dropped at once, but the stored row is enough to make the name taken.
    stored("dup");
    StarSchema twin;
    ASSERT_EQ(twin.setName("dup"), 0);
    const ZQRC dup = twin.create(true);
    EXPECT_EQ(dup, qmd::kDuplicateName);
    // The failed create leaves the object invalid, so callers can tell from the object as well as
    // from the code.
    EXPECT_EQ(twin.isValid(), 0);
}

TEST_F(StarSchemaStore, ListingsAndALinkMovesBetweenStarSchemas) {
    auto a = stored("a");
    auto b = stored("b");
    ASSERT_EQ(b->setHostDatabaseName("H"), 0);
    ASSERT_EQ(b->update(), 0);
    ASSERT_EQ(a->addDataResource(&fact), 0);
    StarSchema s;
    EXPECT_EQ(names(s, s.listFirst(), &StarSchema::listNext).size(), 2U);
    // Only b was given a host database name, so it alone is delivered.
    EXPECT_EQ(names(s, s.listFirstOneDatabase(), &StarSchema::listNext), (std::vector<std::string>{"b"}));
    DIRId factId = fact.getDIRId();
    EXPECT_EQ(names(s, s.listFirstByDR(factId), &StarSchema::listNext), (std::vector<std::string>{"a"}));
    // names() already ran the listing to its kNotFound, which closed it.
    EXPECT_EQ(s.listNext(), qmd::kNoListing);

    const std::string joinId = link({.label = "j", .kind = JOIN, .name = "INNER"});
    AttributeLink join;
    DIRId jid = idOf(joinId);
    ASSERT_EQ(join.retrieveId(jid), 0);
    ASSERT_EQ(a->addAttributeLink(&join), 0);
    // Adding the link to b also has to remove its tie to a; a needs no call of its own.
    ASSERT_EQ(b->addAttributeLink(&join), 0);
    // The link belongs to b alone now.
    EXPECT_EQ(rowsWith("relationship", "target_rztid", text(a->getDIRId().toString())), 0);
    // Exactly one row, with the link as source and b as target, so the move leaves no duplicate.
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("relationship") +
                        " WHERE relation_name = 'StarSchema_TO_AttLnk' AND source_rztid = '" + ZQSTRING(joinId) +
                        "' AND target_rztid = '" + b->getDIRId().toString() + "'"),
              1);
}

TEST_F(StarSchemaStore, FindListsGiveOnePairPerStarSchemaHoldingTheFoundTableOrColumn) {
    auto a = stored("a");
    auto b = stored("b");
    ASSERT_EQ(a->addDataResource(&fact), 0);
    ASSERT_EQ(b->addDataResource(&fact), 0);
    ASSERT_EQ(b->addDataResource(&dim), 0);
    findRow("DataResource", "largeTableName", 2);
    findRow("Attribute", "largeName", 10);
    StarSchema s;
    std::vector<std::string> found =
        names(s, s.listFirstByDRFind(condition(kTables, "FACT")),
              &StarSchema::listNextByDRFind);
    // The table FACT is found once and lies in both star schemas, which makes two pairs. The
    // second table of b does not match and adds none.
    EXPECT_EQ(found, (std::vector<std::string>{"a", "b"}));
    // C1 exists in FACT (in a and b), DIM (in b) and OTHER (in none).
    found = names(s, s.listFirstByAttributeFind(condition(kColumns, "C1")),
                  &StarSchema::listNextByDRFind);
    // b comes twice, once for FACT.C1 and once for DIM.C1: the list has a row per pair and does
    // not merge equal star schemas.
    EXPECT_EQ(found, (std::vector<std::string>{"a", "b", "b"}));
    // Both find lists are continued by the same method, so one object can walk only one of them at
    // a time.
    EXPECT_EQ(s.listNextByDRFind(), qmd::kNoListing);
}

}  // namespace
