// The table searches by conditions: the conditions as one group before the
// restriction and the kind filter, a refused condition opening nothing, and
// the owner, process and star schema loaded with each table row for that
// table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FindAttributeKVT.h"
#include "Process.h"
#include "SearchCriteria.h"
#include "StarSchema.h"
#include "Subject.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;
using Rows = std::vector<std::string>;

// Common ground of the searches: it makes the attribute names "Name" and "View" known, builds
// condition lists, and turns a search into a list of strings. The object `found` is both the
// cursor and the current table row, while assocIR and assocPR receive the owner and process of
// that row, so each row must be read before the next call.
class FindFixture : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        // Name stands for largeTableName with quoted values, View for viewFlag with unquoted ones.
        // A condition on a name without such a row, like Colour in the refusal test, ends in
        // kUnknownAttribute.
        findRow("Name", "largeTableName", 1);
        findRow("View", "viewFlag", 0);
        a = owner("a", IR_DBTYPE_KVT_FAMILY);
        b = owner("b", IR_DBTYPE_KVT_FAMILY);
    }
    // A failed ASSERT leaves this helper but not the calling SetUp, so later lines still run and
    // may fail as a consequence; look at the first failure reported.
    void findRow(const char* display, const char* column, int quotes) {
        FindAttributeKVT row;
        ASSERT_EQ(row.setQMDClass("DataResource"), 0);
        ASSERT_EQ(row.setName(display), 0);
        ASSERT_EQ(row.setColumnName(column), 0);
        ASSERT_EQ(row.setFindIdentifier(1), 0);
        ASSERT_EQ(row.setOrderNo(1), 0);
        ASSERT_EQ(row.setQuotes(quotes), 0);
        ASSERT_EQ(row.setLogicalOper(0), 0);
        ASSERT_EQ(row.create(), 0);
    }
    // A condition of the list, kept by the fixture.
    void when(const char* attribute, const char* op, const char* value) {
        auto c = std::make_unique<SearchCriteria>();
        ASSERT_EQ(c->setAttributeName(attribute), 0);
        ASSERT_EQ(c->setOperatorExp(op), 0);
        ASSERT_EQ(c->setComparisonValue(value), 0);
        // The list holds the bare pointer and `kept` owns the object. The two must be emptied
        // together before the next search, since a pointer left in the list would lead to a freed
        // condition.
        conditions.append(c.get());
        kept.push_back(std::move(c));
    }
    DataResource& table(InformationResource& ir, const char* name) {
        // Tables are held by pointer so that the references handed out stay valid when the vector
        // grows. Their order of creation is the index the tests use, as in tables[1].
        tables.push_back(std::make_unique<DataResource>());
        makeTable(ir, *tables.back(), name);
        return *tables.back();
    }
    std::unique_ptr<Process> process(const char* name) {
        auto p = std::make_unique<Process>();
        EXPECT_EQ(p->setName(name), 0);
        EXPECT_EQ(p->create(1), 0);
        return p;
    }
    static std::string nameOr(const DIRBase& o, bool stored) { return stored ? text(o.getName()) : "-"; }

    // "table owner process" per row of the walk, "-" for an associate not stored.
    template <class Next>
    Rows walk(ZQRC rc, Next next, InformationResource* ir, Process* pr) {
        // The first search has already run when the walk begins, so its code enters as rc and the
        // loop reads a row before it asks for the next. A null ir or pr leaves that name out of
        // the line. The walk must end with kNotFound; any other code fails the check, even if the
        // rows before it were right.
        Rows rows;
        for (; rc == 0; rc = next()) {
            std::string line = text(found.getTableName());
            if (ir) line += " " + nameOr(*ir, ir->isStored());
            if (pr) line += " " + nameOr(*pr, pr->isValid());
            rows.push_back(line);
        }
        EXPECT_EQ(rc, qmd::kNotFound);
        return rows;
    }

    std::unique_ptr<InformationResource> a, b;
    std::vector<std::unique_ptr<DataResource>> tables;
    std::vector<std::unique_ptr<SearchCriteria>> kept;
    ZQLIST<SearchCriteria*> conditions;
    DataResource found;
    InformationResource assocIR;
    Process assocPR;
};

class DataResourceFind : public FindFixture {
protected:
    // ORDERS (a) in two processes, CUST (b) in p1, ORDERX (a) in p2 only,
    // ITEMS (a) in p1 but no match, LONE (b) matching in no process.
    void SetUp() override {
        FindFixture::SetUp();
        // p2 is created before p1 so that it has the lower id. ORDERS is in both, and a search
        // over any process is expected to show p2; with the order swapped it would be p1.
        p2 = process("p2");
        p1 = process("p1");
        const std::pair<InformationResource*, const char*> made[] = {
            {a.get(), "S.ORDERS"}, {b.get(), "S.CUST"}, {a.get(), "S.ORDERX"},
            {a.get(), "S.ITEMS"},  {b.get(), "S.LONE"},
        };
        for (auto [ir, name] : made) table(*ir, name);
        // The numbers index the list above: 0 is ORDERS, 1 is CUST, 2 is ORDERX and 3 is ITEMS.
        // LONE, number 4, is put in no process.
        for (int i : {0, 1, 3}) ASSERT_EQ(p1->addDataResource(tables[i].get()), 0);
        for (int i : {0, 2}) ASSERT_EQ(p2->addDataResource(tables[i].get()), 0);
        // The values are in lower case while the tables are stored in upper case, so the expected
        // rows also show that the comparison ignores case.
        when("Name", "LIKE", "ord%");
        when("Name", "=", "cust");
    }
    // The arguments change places between the calls: the first call takes the owner before the
    // process, the next call the process before the owner.
    Rows walkProcess(ZQRC first) {
        return walk(first, [&] { return found.listNextByFindInfoRetProcess(assocPR, assocIR); }, &assocIR,
                    &assocPR);
    }
    std::unique_ptr<Process> p1, p2;
};

TEST_F(DataResourceFind, OrConditionsWithinOneProcessFindOnlyItsTablesWithOwnerAndProcess) {
    // The 0 after the list joins the conditions by OR, and the process applies to the whole group:
    // (ord% or cust) and p1. ORDERS and CUST pass both parts, ORDERX fails the process, and ITEMS
    // is in p1 but matches neither condition.
    EXPECT_EQ(walkProcess(found.listFirstByFindInfoProcess(&conditions, 0, 0, assocIR, assocPR, p1.get(), 0, 0, 0)),
              (Rows{"ORDERS a p1", "CUST b p1"}))
        << "ORDERX matches the first condition but is not p1's";
    // Any process: ORDERS with the lower-id of its two, each table with its own.
    EXPECT_EQ(walkProcess(found.listFirstByFindInfoProcess(&conditions, 0, 0, assocIR, assocPR, nullptr, 0, 0, 0)),
              (Rows{"ORDERS a p2", "CUST b p1", "ORDERX a p2"}));
    EXPECT_EQ(found.listNextByFindInfoRetProcess(assocPR), qmd::kNoListing) << "the end closed the list";
}

TEST_F(DataResourceFind, WithinASubjectTheProcessIsOneOfTheSubjects) {
    Subject area;
    ASSERT_EQ(area.setName("area"), 0);
    ASSERT_EQ(area.create(1), 0);
    // The subject holds p1 alone. ORDERS is also in p2, which has the lower id, yet must be shown
    // with p1, because the process is picked among those of the subject. ORDERX belongs to p2 only
    // and drops out.
    ASSERT_EQ(area.addProcess(p1.get()), 0);
    EXPECT_EQ(walk(found.listFirstByFindInfoSubject(&conditions, 0, 0, assocPR, &area, 0, 0, 0),
                   [&] { return found.listNextByFindInfoRetProcess(assocPR); }, nullptr, &assocPR),
              (Rows{"ORDERS p1", "CUST p1"}));
}

TEST_F(DataResourceFind, EachRowCarriesItsOwnOwnerAndNoneWhenItHasNone) {
    // tables[1] is CUST. Without its owner link it must still be listed, and assocIR must be
    // emptied for it: an owner left over from the ORDERS row before would print "CUST a".
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE relation_name = 'IR_TO_DR_Rel' AND " +
                      "target_rztid = '" + tables[1]->getDIRId().toString() + "'"),
              0);
    EXPECT_EQ(walk(found.listFirstByFindInfo(&conditions, 0, 0, assocIR, 0, 0),
                   [&] { return found.listNextByFindInfo(assocIR); }, &assocIR, nullptr),
              (Rows{"ORDERS a", "CUST -", "ORDERX a"}));
}

TEST_F(DataResourceFind, ConditionsJoinedByAndNarrowAndNoConditionFindsAll) {
    when("Name", "LIKE", "%");  // AND: no table is both ord% and cust
    EXPECT_EQ(found.listFirstByFindInfo(&conditions, 1, 0, assocIR, 0, 0), qmd::kNotFound);
    ZQLIST<SearchCriteria*> none;
    // With an empty list there is no condition to join, so all five tables come back, ITEMS and
    // LONE included.
    EXPECT_EQ(walk(found.listFirstByFindInfo(&none, 1, 0, assocIR, 0, 0),
                   [&] { return found.listNextByFindInfo(assocIR); }, nullptr, nullptr),
              (Rows{"ORDERS", "CUST", "ORDERX", "ITEMS", "LONE"}));
}

// Each case spoils one part of a condition: the operator, the comma of an IN list, the AND of a
// BETWEEN, the value of an unquoted attribute, and the attribute name. The search must report the
// code of that part and leave the cursor without a list.
TEST_F(DataResourceFind, ARefusedConditionIsReturnedAndOpensNoList) {
    const struct {
        const char* attribute;
        const char* op;
        const char* value;
        int code;
    } cases[] = {
        {"Name", "= 'a' OR", "x", qmd::kOperatorRefused},
        {"Name", "IN", "'a' x, 'b'", qmd::kInNoComma},
        {"Name", "BETWEEN", "'a' or 'b'", qmd::kBetweenNoAnd},
        {"View", "=", "1 OR 1=1", qmd::kValueRefused},
        {"Colour", "=", "red", qmd::kUnknownAttribute},
    };
    for (const auto& c : cases) {
        // SetUp has already put two conditions in the list; they must go, so that the case under
        // test is the only one.
        kept.clear();
        conditions.clear();
        when(c.attribute, c.op, c.value);
        const ZQRC rc = found.listFirstByFindInfo(&conditions, 1, 0, assocIR, 0, 0);
        EXPECT_EQ(rc, c.code) << c.op << " " << c.value;
        EXPECT_EQ(found.listNextByFindInfo(assocIR), qmd::kNoListing) << c.value;
    }
}

TEST_F(DataResourceFind, NothingFoundAndAnUnstoredProcessAreFailuresWithTheTableNameHeld) {
    // The errors name the table the object held before the search. The token is BEFORE, without
    // the schema, and must still be so in the second search, which means a failed search may not
    // change the name.
    ASSERT_EQ(found.setName("S.BEFORE"), 0);
    kept.clear();
    conditions.clear();
    when("Name", "=", "nothing");
    ZQRC rc = found.listFirstByFindInfoProcess(&conditions, 1, 0, assocPR, nullptr, 0, 0, 0);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("DataResource::listFirstByFindInfoProcess"));
    EXPECT_EQ(rc.token(0), ZQSTRING("DataResource"));
    EXPECT_EQ(rc.token(1), ZQSTRING("BEFORE"));
    // A null process means any process and can at worst find nothing, while a process object that
    // was never created is refused with kNotStored.
    Process unstored;
    rc = found.listFirstByFindInfoProcess(&conditions, 1, 0, assocPR, &unstored, 0, 0, 0);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.token(1), ZQSTRING("BEFORE"));
}

// The kind filters over a view, a file, a table a data import made and an
// ordinary table, all of sources, and an ordinary table of a target.
class DataResourceFindKinds : public FindFixture {
protected:
    void SetUp() override {
        FindFixture::SetUp();
        files = owner("f", IR_DBTYPE_FLATFILE);
        target = owner("t", IR_DBTYPE_KVT_FAMILY, 1);
        // The flags are set before makeTable, since that call writes the row the kind filters look
        // at.
        ASSERT_EQ(view.setViewFlag(1), 0);
        makeTable(*a, view, "S.V");
        makeTable(*files, file, "TXT");
        ASSERT_EQ(imported.setDataImportFlag(1), 0);
        makeTable(*a, imported, "S.I");
        makeTable(*a, ordinary, "S.T");
        makeTable(*target, targetTable, "S.W");
    }
    // Null associates make the walk return bare table names, as these tests care about which rows
    // pass and in which order.
    Rows names(ZQRC first) {
        return walk(first, [&] { return found.listNextByFindInfo(assocIR); }, nullptr, nullptr);
    }
    std::unique_ptr<InformationResource> files, target;
    DataResource view, file, imported, ordinary, targetTable;
};

// The eight cases run through the combinations of the three flags. No flag and all three flags
// both mean no filter, so I, the imported table, appears in those two alone: the table flag by
// itself keeps T but not I. W belongs to a target and is absent from the sources' search in each
// case.
TEST_F(DataResourceFindKinds, EachFlagSetKeepsItsKinds) {
    ZQLIST<SearchCriteria*> none;
    const struct {
        int view, file, table;
        Rows sources;  // form 2 of the sources' search
    } cases[] = {
        {0, 0, 0, {"V", "TXT", "I", "T"}}, {1, 0, 0, {"V"}},           {0, 1, 0, {"TXT"}},
        {1, 1, 0, {"V", "TXT"}},           {0, 0, 1, {"T"}},           {1, 0, 1, {"V", "T"}},
        {0, 1, 1, {"TXT", "T"}},           {1, 1, 1, {"V", "TXT", "I", "T"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(found.listFirstByFindInfoSIR(&none, 1, 0, assocIR, nullptr, c.view, c.file, c.table)),
                  c.sources)
            << c.view << c.file << c.table;
    // Two flags: views before files; files or tables of targets.
    EXPECT_EQ(names(found.listFirstByFindInfo(&none, 1, 0, assocIR, 1, 1)), (Rows{"V"}));
    // With the view flag off the file flag takes effect, which gives TXT; in the line before, both
    // were set and the views won.
    EXPECT_EQ(names(found.listFirstByFindInfo(&none, 1, 0, assocIR, 0, 1)), (Rows{"TXT"}));
    EXPECT_EQ(names(found.listFirstByFindInfoTIRF(&none, 1, 0, assocIR, nullptr, 0, 1)), (Rows{"W"}));
    // The files flag for targets finds nothing, because the one file, TXT, belongs to the source
    // f.
    EXPECT_EQ(found.listFirstByFindInfoTIRF(&none, 1, 0, assocIR, nullptr, 1, 0), qmd::kNotFound);
    // An owner given to the search narrows it even without kind flags: of the four tables of
    // sources only TXT belongs to f.
    EXPECT_EQ(names(found.listFirstByFindInfoSIR(&none, 1, 0, assocIR, files.get(), 0, 0, 0)), (Rows{"TXT"}));
}

TEST_F(DataResourceFindKinds, ANumberConditionOrAViewFilterBindAsOneGroup) {
    // View = 0 OR Name = 'v': with the views filter only V, as one group.
    when("View", "=", "0");
    when("Name", "=", "v");
    EXPECT_EQ(names(found.listFirstByFindInfoSIR(&conditions, 0, 0, assocIR, nullptr, 1, 0, 0)), (Rows{"V"}));
}

// The searches over the tables of star schemas: T0 in s2 and s1, T1 in s2,
// T2 in none.
class DataResourceStarFind : public FindFixture {
protected:
    void SetUp() override {
        FindFixture::SetUp();
        s1 = star("s1");
        s2 = star("s2");
        for (const char* name : {"S.T0", "S.T1", "S.T2"}) table(*a, name);
        // T0 is added to s2 before s1, although s1 was created first and has the lower id. A
        // search that returns s1 for T0 therefore goes by the id and not by the order of the
        // links.
        ASSERT_EQ(s2->addDataResource(tables[0].get()), 0);
        ASSERT_EQ(s1->addDataResource(tables[0].get()), 0);
        ASSERT_EQ(s2->addDataResource(tables[1].get()), 0);
        when("Name", "LIKE", "t%");
    }
    std::unique_ptr<StarSchema> star(const char* name) {
        auto s = std::make_unique<StarSchema>();
        EXPECT_EQ(s->setName(name), 0);
        EXPECT_EQ(s->create(true), 0);
        return s;
    }
    Rows starRows(ZQRC rc, bool withOwner) {
        Rows rows;
        // withOwner must fit the first call: the longer form of the next call also fills assocIR,
        // the shorter one leaves it alone. Both forms are expected to report the same method name
        // at the end.
        for (; rc == 0; rc = withOwner ? found.listNextByFindInfoRetStar(assocSTAR, assocIR)
                                       : found.listNextByFindInfoRetStar(assocSTAR)) {
            std::string line = text(found.getTableName()) + " " + nameOr(assocSTAR, assocSTAR.isValid());
            if (withOwner) line += " " + nameOr(assocIR, assocIR.isStored());
            rows.push_back(line);
        }
        EXPECT_EQ(rc, qmd::kNotFound);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("DataResource::listNextByFindInfoRetStar"));
        return rows;
    }
    std::unique_ptr<StarSchema> s1, s2;
    StarSchema assocSTAR;
};

// T0 is in two star schemas but comes once, with s1. T2 matches t% as well but is in no star
// schema, so it is left out.
TEST_F(DataResourceStarFind, EachTableOfAStarSchemaWithTheLowestIdStarSchemaHoldingIt) {
    EXPECT_EQ(starRows(found.listFirstByFindInfoStarSchema(&conditions, 1, 0, assocSTAR), false),
              (Rows{"T0 s1", "T1 s2"}));
}

// With s2 given, T0 is shown with s2 although s1 has the lower id; with a null star schema the
// lowest id decides again and T0 is shown with s1.
TEST_F(DataResourceStarFind, WithinOneStarSchemaOnlyItsTablesWithItAndTheirOwner) {
    EXPECT_EQ(starRows(found.listFirstByFindInfoStarSchema(&conditions, 1, 0, assocSTAR, s2.get(), assocIR), true),
              (Rows{"T0 s2 a", "T1 s2 a"}));
    EXPECT_EQ(starRows(found.listFirstByFindInfoStarSchema(&conditions, 1, 0, assocSTAR, nullptr, assocIR), true),
              (Rows{"T0 s1 a", "T1 s2 a"}));
}

// The two failures carry different method names: the unstored star schema is reported under
// listFirstByFindInfoStar, an empty result under listFirstByFindInfoStarSchema.
TEST_F(DataResourceStarFind, AnUnstoredStarSchemaOrNoMatchFails) {
    StarSchema unstored;
    ZQRC rc = found.listFirstByFindInfoStarSchema(&conditions, 1, 0, assocSTAR, &unstored);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("DataResource::listFirstByFindInfoStar"));
    kept.clear();
    conditions.clear();
    // The condition does match a table, T2, but that table has no star schema, so the search still
    // ends in kNotFound and assocSTAR must not be valid.
    when("Name", "=", "t2");
    rc = found.listFirstByFindInfoStarSchema(&conditions, 1, 0, assocSTAR);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("DataResource::listFirstByFindInfoStarSchema"));
    EXPECT_FALSE(assocSTAR.isValid());
}

}  // namespace
