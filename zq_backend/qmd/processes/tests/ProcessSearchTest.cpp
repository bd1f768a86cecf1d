// The processes that hold what a find query found, over conditions that
// only the find builder makes: steps, tables and columns (a column through
// its table), each found object once per process that holds it (of the
// subject's, within a subject), steps in name order, tables and columns in
// id order.
#include <algorithm>
#include <numeric>

#include "DataResource.h"
#include "FindAttributeKVT.h"
#include "InformationResource.h"
#include "findcondition.h"
#include "proctesting.h"

namespace proctest {
namespace {

using Names = std::vector<std::string>;

// The forms of the find queries of steps, tables and columns.
const FindConditionForm kSteps{.qmdClass = "BusinessView", .module = "QMDPBUSV", .stepForm = true};
// Members not named in these initializers take their defaults: of the three forms only the one for
// steps sets stepForm, and only the one for columns sets qualify.
const FindConditionForm kTables{.qmdClass = "DataResource", .module = "QMDPDRES"};
const FindConditionForm kColumns{.qmdClass = "Attribute", .module = "QMDPATTR", .qualify = true};

// Fixture for the three searches. SetUp stores what the find builder and the tables need; a test
// then stores processes with holder(), links objects to them, builds a condition with condition()
// and hands it to one of the listFirstBy... methods. walkSearch() takes that first result, follows
// the search to its end and returns the names in the order delivered.
class ProcessSearch : public ProcessDatabase {
protected:
    void SetUp() override {
        ProcessDatabase::SetUp();
        // All three classes offer their attribute as "Name", the one condition() asks for, but
        // each over a different column. An assertion that fails inside findRow ends only that
        // call, not SetUp.
        findRow("BusinessView", "name");
        findRow("DataResource", "largeTableName");
        findRow("Attribute", "largeName");
        // table() creates its tables through this object, so it has to be stored before a test
        // asks for one.
        source = std::make_unique<InformationResource>();
        ASSERT_EQ(source->setName("source"), 0);
        ASSERT_EQ(source->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
        ASSERT_EQ(source->create(1), 0);
    }
    // The search attribute "Name" of the class, over the column.
    void findRow(const char* cls, const char* column) {
        FindAttributeKVT row;
        ASSERT_EQ(row.setQMDClass(cls), 0);
        ASSERT_EQ(row.setName("Name"), 0);
        ASSERT_EQ(row.setColumnName(column), 0);
        ASSERT_EQ(row.setFindIdentifier(1), 0);
        ASSERT_EQ(row.setOrderNo(1), 0);
        ASSERT_EQ(row.setQuotes(1), 0);
        ASSERT_EQ(row.setLogicalOper(0), 0);
        ASSERT_EQ(row.create(), 0);
    }
    // A stored process whose own columns all differ from their defaults.
    std::unique_ptr<Process> holder(const char* name) {
        // The texts contain the process's own name, so a value from another row or another column
        // shows up when walkSearch() compares. Type 7 and schedule 1 are the same for every
        // holder, because walkSearch() checks them as constants. The function returns a value, so
        // it can use only the EXPECT checks, not ASSERT.
        auto p = std::make_unique<Process>();
        EXPECT_EQ(p->setName(name), 0);
        EXPECT_EQ(p->setShortDescription(std::string("about ") + name), 0);
        EXPECT_EQ(p->setSubjectName(std::string("subject of ") + name), 0);
        EXPECT_EQ(p->setContact(std::string("contact of ") + name), 0);
        EXPECT_EQ(p->setProcessType(7), 0);
        EXPECT_EQ(p->setScheduleActivated(1), 0);
        EXPECT_EQ(p->create(1), 0);
        return p;
    }
    std::unique_ptr<DataResource> table(const char* name) {
        auto dr = std::make_unique<DataResource>();
        EXPECT_EQ(dr->setName(name), 0);
        // Created through source, so that the table belongs to it. The unique_ptr keeps ownership;
        // the call gets only the plain pointer.
        EXPECT_EQ(source->createDataResource(dr.get()), 0) << name;
        return dr;
    }
    // A column row of the table (DR_TO_Attr_Rel), named name.
    void column(const char* id, const char* name, const DataResource& dr) {
        const std::string n = std::string("'") + name + "'";
        // Each value is finished SQL text, quotes included, and goes into the statement unchanged.
        // The row is written directly so that the test can choose its id, which decides its place
        // in the results. The given name goes into both name and largeName; the search looks at
        // largeName.
        const std::pair<const char*, std::string> values[] = {
            {"rztid", std::string("'") + id + "'"}, {"updated_by", "'test'"}, {"update_ts", "CURRENT_TIMESTAMP"},
            {"name", n}, {"IRName", "'source'"}, {"DRName", "'T'"}, {"nativeDataType", "'CHAR'"},
            {"ODBCDataType", "'CHAR'"}, {"scale", "0"}, {"precDigits", "0"}, {"isText", "1"}, {"isNull", "1"},
            {"offset", "0"}, {"segLevel", "0"}, {"elmntName", "' '"}, {"uomType", "0"}, {"uomValue", "0"},
            {"seqNo", "1"}, {"transName", "' '"}, {"largeDRSchemaName", "'S'"}, {"largeDRTableName", "'T'"},
            {"largeName", n}, {"ordinalNo", "1"}, {"isEditionCol", "0"}, {"COLLENGTH", "1"},
        };
        std::string names, list;
        for (const auto& [columnName, value] : values) {
            // Some column names are words of SQL somewhere: the dialect quotes them.
            ZQSTRING checked;
            ASSERT_EQ(db.connection().dialect().identifier(columnName, checked), 0) << columnName;
            // names and list grow together, one entry per round, so the position of a column
            // always matches that of its value. The comma goes in front of every entry but the
            // first.
            names += (names.empty() ? "" : ", ") + text(checked);
            list += (list.empty() ? "" : ", ") + value;
        }
        exec("INSERT INTO " + text(db.table("attribute")) + " (" + names + ") VALUES (" + list + ")");
        // A column reaches a process only through its table. Without this link the search would
        // find no process for it.
        relate("DR_TO_Attr_Rel", idOf(dr), id);
    }
    // The condition "Name <op> value" of the form, with the restriction.
    SearchCondition condition(const FindConditionForm& form, const char* op, const char* value,
                              SearchRestriction restriction, DIRBase* marked = nullptr) {
        // The list holds just the address of this criterion, so both must live until the condition
        // is built.
        SearchCriteria c;
        EXPECT_EQ(c.setAttributeName("Name"), 0);
        EXPECT_EQ(c.setOperatorExp(op), 0);
        EXPECT_EQ(c.setComparisonValue(value), 0);
        ZQLIST<SearchCriteria*> list;
        list.append(&c);
        ZQRC rc;
        SearchCondition built =
            buildSearchCondition(form, db.connection().dialect(), &list, 1, restriction, marked, rc);
        EXPECT_EQ(rc, 0);
        return built;
    }
    // The processes a search delivers, each the same as the process loaded
    // by name; the search then ends with 3142 and closes.
    Names walkSearch(Process& p, ZQRC rc) {
        // rc is the result of the first call, which has already loaded a process into p. The loop
        // therefore records p before it moves on, and the first non-zero code ends it.
        Names names;
        for (; rc == 0; rc = p.listNextByStepFind()) {
            names.push_back(text(p.getName()));
            // A second object does the load by name, because p has a search open that must go on
            // undisturbed.
            Process byName;
            EXPECT_EQ(byName.retrieve(p.getName()), 0);
            EXPECT_EQ(idOf(p), idOf(byName));
            EXPECT_EQ(text(p.getShortDescription()), text(byName.getShortDescription()));
            EXPECT_EQ(p.getUpdateTs().toString(), byName.getUpdateTs().toString());
            EXPECT_EQ(text(p.getSubjectName()), text(byName.getSubjectName()));
            EXPECT_EQ(text(p.getContact()), text(byName.getContact()));
            // The values holder() stores. A process made in another way would fail here, so only
            // holders may turn up in a search walked by this helper.
            EXPECT_EQ(p.getProcessType(), 7);
            EXPECT_EQ(p.getScheduleActivated(), 1);
            EXPECT_EQ(p.isValid(), 1);
        }
        // The walk must stop because nothing is left, not because of some other failure.
        EXPECT_EQ(rc, qmd::kNotFound);
        EXPECT_EQ(p.listNextByStepFind(), qmd::kNoListing) << "the end closed the search";
        return names;
    }
    // Sorts each run of rows of one found object, whose processes come in
    // the database's order: sizes gives the run lengths.
    static Names byObject(Names names, const std::vector<std::size_t>& sizes) {
        // If the lengths do not add up to the number of names, the list goes back unsorted: the
        // runs would not fit, and a too large sum would carry the iterators past the end. The
        // comparison then shows the names as delivered.
        if (std::accumulate(sizes.begin(), sizes.end(), std::size_t{0}) != names.size()) return names;
        auto from = names.begin();
        for (std::size_t n : sizes) {
            // Sorts inside one run only, so the order of the found objects themselves is still
            // tested. With lengths {1, 2}, the names p1, p2, p1 become p1, then p1, p2.
            std::sort(from, from + static_cast<long>(n));
            from += static_cast<long>(n);
        }
        return names;
    }

    std::unique_ptr<InformationResource> source;
};

TEST_F(ProcessSearch, AStepSearchListsEachFoundStepOncePerProcessInStepNameOrder) {
    auto p1 = holder("p1");
    auto p2 = holder("p2");
    // Names and ids run in opposite directions: "load a" has the higher id. Results in id order
    // would put the run of two first and fail the comparison.
    auto s2 = step("S000000002", "Development", "load a");
    auto s1 = step("S000000001", "Development", "load b");
    auto s3 = step("S000000003", "Development", "load c");  // in no process
    auto s4 = step("S000000004", "Development", "copy");    // found by nothing
    // p1 holds both matching steps and so appears twice. "load a" gives p1, "load b" gives p1 and
    // p2, which makes the runs {1, 2}. The link from p2 to "copy" adds nothing, since that name
    // does not match.
    relate("Process_TO_BV", idOf(*p1), "S000000002");
    relate("Process_TO_BV", idOf(*p1), "S000000001");
    relate("Process_TO_BV", idOf(*p2), "S000000001");
    relate("Process_TO_BV", idOf(*p2), "S000000004");
    Process found;
    const Names names = walkSearch(
        found, found.listFirstByStepFind(condition(kSteps, "LIKE", "load%", SearchRestriction::StepsOfProcess)));
    EXPECT_EQ(byObject(names, {1, 2}), (Names{"p1", "p1", "p2"}));
}

TEST_F(ProcessSearch, ASubjectRestrictsTheFoundSteps) {
    auto inside = holder("inside");
    auto outside = holder("outside");
    auto area = subject("area");
    // Only this process joins the subject. The other one holds the same shared step but must stay
    // out of the restricted search.
    ASSERT_EQ(area->addProcess(inside.get()), 0);
    auto shared = step("S000000001");
    auto own = step("S000000002");
    relate("Process_TO_BV", idOf(*inside), "S000000001");
    relate("Process_TO_BV", idOf(*outside), "S000000001");
    // Without a subject the first step yields both processes and the second only "outside", hence
    // the runs {2, 1}. With the subject, just "inside" with the shared step is left.
    relate("Process_TO_BV", idOf(*outside), "S000000002");
    Process found;
    // Every step of the subject's processes, with each of them that holds it.
    EXPECT_EQ(walkSearch(found, found.listFirstByStepFind(
                                    condition(kSteps, "LIKE", "%", SearchRestriction::StepsOfSubject, area.get()))),
              Names{"inside"});
    // Without a subject, the steps of any process.
    EXPECT_EQ(byObject(walkSearch(found, found.listFirstByStepFind(
                                             condition(kSteps, "LIKE", "%", SearchRestriction::StepsOfSubject))),
                       {2, 1}),
              (Names{"inside", "outside", "outside"}));
}

TEST_F(ProcessSearch, ACriterionValueFindsOnlyAStepOfThatVeryName) {
    auto p1 = holder("p1");
    auto p2 = holder("p2");
    // The quotes belong to the step's name. Read as SQL, they would turn the condition into name =
    // 'x' OR 'a'='a', which holds for every step, and p2 would be listed through "x" and "a".
    // Exactly one result shows that the value was compared as a whole.
    auto odd = step("S000000002", "Development", "x' OR 'a'='a");
    auto plain = step("S000000001", "Development", "x");
    auto other = step("S000000003", "Development", "a");
    relate("Process_TO_BV", idOf(*p2), "S000000001");
    relate("Process_TO_BV", idOf(*p1), "S000000002");
    relate("Process_TO_BV", idOf(*p2), "S000000003");
    Process found;
    EXPECT_EQ(walkSearch(found, found.listFirstByStepFind(condition(kSteps, "=", "x' OR 'a'='a",
                                                                     SearchRestriction::StepsOfProcess))),
              Names{"p1"});
}

TEST_F(ProcessSearch, ASearchThatFindsNothingKeepsTheObject) {
    auto p = holder("p");
    Process found;
    DIRId pid = p->getDIRId();
    // Loaded beforehand, so that there is something to keep: every failed search below must leave
    // name and valid state as they are.
    ASSERT_EQ(found.retrieveId(pid), 0);
    // The three first calls share one signature, so a member pointer can select them. They also
    // share one way to go on, listNextByStepFind.
    const struct {
        ZQRC (Process::*first)(const SearchCondition&);
        const FindConditionForm& form;
        const char* method;
    } searches[] = {
        {&Process::listFirstByStepFind, kSteps, "Process::listFirstByStepFind"},
        {&Process::listFirstByDRFind, kTables, "Process::listFirstByDRFind"},
        {&Process::listFirstByAttributeFind, kColumns, "Process::listFirstByAttributeFind"},
    };
    for (const auto& s : searches) {
        // No steps, tables or columns are stored in this test, so even the pattern "%" finds
        // nothing.
        const ZQRC rc = (found.*s.first)(condition(s.form, "LIKE", "%", SearchRestriction::None));
        EXPECT_EQ(rc, qmd::kNotFound) << s.method;
        EXPECT_EQ(text(rc.GetMethodName()), s.method);
        EXPECT_EQ(text(rc.token(0)), "Process");
        // Token 1 is the name of the process the object still holds, as a search by condition has
        // no process name to report.
        EXPECT_EQ(text(rc.token(1)), "p");
        EXPECT_EQ(text(found.getName()), "p");
        EXPECT_EQ(found.isValid(), 1);
        // The failed first call must not leave a search open, whichever of the three it was.
        const ZQRC next = found.listNextByStepFind();
        EXPECT_EQ(next, qmd::kNoListing);
        EXPECT_EQ(text(next.GetMethodName()), "Process::listNextByStepFind");
    }
}

TEST_F(ProcessSearch, ATableSearchWithinASubject) {
    auto inside = holder("inside");
    auto outside = holder("outside");
    auto area = subject("area");
    ASSERT_EQ(area->addProcess(inside.get()), 0);
    auto t1 = table("T1");
    auto t2 = table("T2");
    relate("Process_TO_DR", idOf(*outside), idOf(*t2));
    relate("Process_TO_DR", idOf(*inside), idOf(*t1));
    relate("Process_TO_DR", idOf(*outside), idOf(*t1));
    Process found;
    // The tables get their ids on creation, so the test cannot know which is lower, and results
    // come in id order. If T1 is first, its run is inside, outside and then T2 adds outside; if T2
    // is first, the single outside leads. The run lengths below follow the same choice.
    const Names expected = idOf(*t1) < idOf(*t2) ? Names{"inside", "outside", "outside"}
                                                 : Names{"outside", "inside", "outside"};
    const std::vector<std::size_t> runs = idOf(*t1) < idOf(*t2) ? std::vector<std::size_t>{2, 1}
                                                                 : std::vector<std::size_t>{1, 2};
    // The pattern is in lower case and the tables are T1 and T2, so the search has to match
    // regardless of case.
    EXPECT_EQ(byObject(walkSearch(found, found.listFirstByDRFind(
                                             condition(kTables, "LIKE", "t%", SearchRestriction::Subject))),
                       runs),
              expected);
    // T1 is held by both processes but only "inside" is in the subject, and T2 is held by
    // "outside" alone. One name is left.
    EXPECT_EQ(walkSearch(found, found.listFirstByDRFind(
                                    condition(kTables, "LIKE", "t%", SearchRestriction::Subject, area.get()))),
              Names{"inside"});
}

TEST_F(ProcessSearch, AColumnSearchWithASubjectKeepsTheSubjectsProcesses) {
    auto inside = holder("inside");
    auto outside = holder("outside");
    auto area = subject("area");
    ASSERT_EQ(area->addProcess(inside.get()), 0);
    auto t1 = table("T1");
    auto t2 = table("T2");
    // The ids run against the tables: the "amount" of T2 has the lower id and comes first. It
    // gives outside, then the "amount" of T1 gives inside and outside, hence the runs {1, 2}. The
    // column "other" sits in a held table but does not match the name.
    column("C000000002", "amount", *t1);
    column("C000000001", "amount", *t2);
    column("C000000003", "other", *t1);
    relate("Process_TO_DR", idOf(*inside), idOf(*t1));
    relate("Process_TO_DR", idOf(*outside), idOf(*t1));
    relate("Process_TO_DR", idOf(*outside), idOf(*t2));
    Process found;
    // Without a subject: each column of a held table once per process.
    EXPECT_EQ(byObject(walkSearch(found, found.listFirstByAttributeFind(condition(
                                             kColumns, "=", "amount", SearchRestriction::ColumnsOfSubject))),
                       {1, 2}),
              (Names{"outside", "inside", "outside"}));
    // With one, the subject's id fills both markers: its columns, and of
    // their processes only the subject's.
    EXPECT_EQ(walkSearch(found, found.listFirstByAttributeFind(condition(
                                    kColumns, "=", "amount", SearchRestriction::ColumnsOfSubject, area.get()))),
              Names{"inside"});
}

TEST_F(ProcessSearch, AProcessRestrictionKeepsThatProcesssObjects) {
    auto p = holder("p");
    auto q = holder("q");
    auto mine = step("S000000001");
    auto theirs = step("S000000002");
    relate("Process_TO_BV", idOf(*p), "S000000001");
    relate("Process_TO_BV", idOf(*q), "S000000002");
    auto t1 = table("T1");
    auto t2 = table("T2");
    // Both tables have a column of the same name, so the name condition finds both and only the
    // restriction can tell the processes apart. The steps are set up the same way, one for each
    // process.
    column("C000000001", "amount", *t1);
    column("C000000002", "amount", *t2);
    relate("Process_TO_DR", idOf(*p), idOf(*t1));
    relate("Process_TO_DR", idOf(*q), idOf(*t2));
    Process found;
    // The steps are restricted to q and the columns to p, so neither result can come from always
    // taking the first process.
    EXPECT_EQ(walkSearch(found, found.listFirstByStepFind(
                                    condition(kSteps, "LIKE", "%", SearchRestriction::StepsOfProcess, q.get()))),
              Names{"q"});
    EXPECT_EQ(walkSearch(found, found.listFirstByAttributeFind(
                                    condition(kColumns, "=", "amount", SearchRestriction::ColumnsOfProcess, p.get()))),
              Names{"p"});
}

TEST_F(ProcessSearch, OneListOrSearchIsOpenAtATime) {
    auto p = holder("p");
    auto q = holder("q");
    auto s = step("S000000001");
    // Only q holds a step, while the list by name starts with p. The name in found therefore tells
    // whether a list or a search delivered it.
    relate("Process_TO_BV", idOf(*q), "S000000001");
    Process found;
    ASSERT_EQ(found.listFirst(), 0);
    // A search replaces the list, and listNext does not continue a search.
    ASSERT_EQ(found.listFirstByStepFind(condition(kSteps, "LIKE", "%", SearchRestriction::None)), 0);
    EXPECT_EQ(text(found.getName()), "q");
    // The code differs from the kNoListing given when nothing is open at all.
    EXPECT_EQ(found.listNext(), qmd::kNoListSelect) << "a search open, but no list statement";
    // Opens a search once more, so that the listFirst that follows has one to replace.
    ASSERT_EQ(found.listFirstByStepFind(condition(kSteps, "LIKE", "%", SearchRestriction::None)), 0);
    // A list replaces the search.
    ASSERT_EQ(found.listFirst(), 0);
    EXPECT_EQ(found.listNextByStepFind(), qmd::kNoListing);
    // listFirst has already delivered p, so only q is left for the walk. It also shows that the
    // refused listNextByStepFind did not disturb the open list.
    EXPECT_EQ(walk(found, found.listNext()), Names{"q"});
}

}  // namespace
}  // namespace proctest
