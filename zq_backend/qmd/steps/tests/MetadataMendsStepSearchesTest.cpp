// The find dialog's step search without a process: each found step once per
// process that holds it (within a subject, per process of the subject), in
// name order, each row's process loaded by the processes' own search.
#include <algorithm>
#include <string>
#include <vector>

#include "FindAttributeKVT.h"
#include "SearchCriteria.h"
#include "Subject.h"
#include "steptesting.h"

using namespace steptest;

namespace {

using Rows = std::vector<std::string>;

class MetadataMendsStepSearches : public StepDatabase {
protected:
    void SetUp() override {
        StepDatabase::SetUp();
        FindAttributeKVT row;
        ASSERT_EQ(row.setQMDClass("BusinessView"), 0);
        ASSERT_EQ(row.setName("Name"), 0);
        ASSERT_EQ(row.setColumnName("name"), 0);
        ASSERT_EQ(row.setFindIdentifier(20), 0);
        ASSERT_EQ(row.setOrderNo(1), 0);
        ASSERT_EQ(row.setQuotes(1), 0);
        ASSERT_EQ(row.setLogicalOper(0), 0);
        ASSERT_EQ(row.create(), 0);
        ASSERT_EQ(criterion.setAttributeName("Name"), 0);
        ASSERT_EQ(criterion.setOperatorExp("like"), 0);
        ASSERT_EQ(criterion.setComparisonValue("load%"), 0);
        conditions.append(&criterion);
        // Ids run against the names: "load z" has the lowest.
        z = step("load z");
        a = step("load a");
        m = step("load m");
        other = step("copy");
        p = process("P");
        q = process("Q");
        r = process("R");
        // A step that several processes hold, as an import may link it.
        for (Process* holder : {p.get(), q.get(), r.get()}) relate("Process_TO_BV", idOf(*holder), idOf(*z));
        holds(*q, *a);
        holds(*p, *other);
        ASSERT_EQ(area.setName("area"), 0);
        ASSERT_EQ(area.create(1), 0);
        relate("COLL_TO_Process", idOf(area), idOf(*q));
        relate("COLL_TO_Process", idOf(area), idOf(*r));
    }
    // "step@process" per row; each process really holds its row's step.
    Rows walk(BusinessView& cursor, Process& with, ZQRC rc) {
        Rows found;
        for (; rc == 0; rc = cursor.listNextByFindInfo(with)) {
            found.push_back(text(cursor.getName()) + "@" + text(with.getName()));
            EXPECT_EQ(rows("Process_TO_BV", idOf(with), idOf(cursor)), 1) << found.back();
        }
        EXPECT_EQ(rc, qmd::kNotFound);
        EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::listNextByFindInfo");
        EXPECT_EQ(cursor.listNextByFindInfo(with), qmd::kNoListing);
        return found;
    }
    // The processes of "load z" in their id order, as "load z@name".
    Rows zByProcessId(std::vector<Process*> holders) {
        std::sort(holders.begin(), holders.end(), [](Process* x, Process* y) { return idOf(*x) < idOf(*y); });
        Rows found;
        for (Process* h : holders) found.push_back("load z@" + text(h->getName()));
        return found;
    }

    SearchCriteria criterion;
    ZQLIST<SearchCriteria*> conditions;
    std::unique_ptr<BusinessView> z, a, m, other;
    std::unique_ptr<Process> p, q, r;
    Subject area;
};

TEST_F(MetadataMendsStepSearches, WithoutAProcessEachStepComesOncePerProcessThatHoldsIt) {
    BusinessView cursor;
    Process with;
    Rows expected{"load a@Q"};
    for (const std::string& row : zByProcessId({p.get(), q.get(), r.get()})) expected.push_back(row);
    EXPECT_EQ(walk(cursor, with, cursor.listFirstByFindProcess(&conditions, 1, 0, nullptr, with)), expected)
        << "\"load m\" is in no process";
    EXPECT_EQ(walk(cursor, with, cursor.listFirstByFindSubject(&conditions, 1, 0, nullptr, with)), expected);
}

TEST_F(MetadataMendsStepSearches, WithinASubjectOnlyItsProcessesComeWithTheSteps) {
    BusinessView cursor;
    Process with;
    Rows expected{"load a@Q"};
    for (const std::string& row : zByProcessId({q.get(), r.get()})) expected.push_back(row);
    EXPECT_EQ(walk(cursor, with, cursor.listFirstByFindSubject(&conditions, 1, 0, &area, with)), expected)
        << "P holds \"load z\" but is not the subject's";
}

TEST_F(MetadataMendsStepSearches, WithinOneProcessTheProcessObjectIsLeftAlone) {
    BusinessView cursor;
    Process with;
    ZQRC rc = cursor.listFirstByFindProcess(&conditions, 1, 0, q.get(), with);
    Rows found;
    for (; rc == 0; rc = cursor.listNextByFindInfo(with)) found.push_back(text(cursor.getName()));
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(found, (Rows{"load a", "load z"}));
    EXPECT_EQ(with.isValid(), 0);
}

}  // namespace
