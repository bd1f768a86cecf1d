// The find dialog's step searches: the seven search attributes of steps,
// integer and time-stamp columns compared alike on every back end, the
// restriction to a process or a subject's processes holding for all the
// conditions, and each found step with a process that holds it.
#include <map>
#include <string>
#include <vector>

#include "FindAttributeKVT.h"
#include "SearchCriteria.h"
#include "Subject.h"
#include "steptesting.h"

using namespace steptest;

namespace {

// The tests store steps with a chosen type, time and process, run the find dialog's search and
// compare the names in the order the list returns them. A Condition is one line of the dialog;
// find() turns each into a SearchCriteria, opens the list by process or by subject and walks it to
// its end. The searches rely on the attribute rows that SetUp stores, which tie a dialog name such
// as "Mode" to a column such as Status.
struct Condition {
    const char* attribute;
    const char* op;
    const char* value;
};

class StepFind : public StepDatabase {
protected:
    // The base set-up has to run first, since the rows below are stored through it.
    void SetUp() override {
        StepDatabase::SetUp();
        // The rows that the control database's set-up writes for steps.
        const struct {
            const char* name;
            const char* column;
            int identifier;
        } rows[] = {{"Name", "name", 20},           {"Type", "populationType", 23},
                    {"Subtype", "EUIJoinXY", 24},   {"Modified", "update_ts", 25},
                    {"Mode", "Status", 22},         {"Administrator", "contact", 26},
                    {"Comment", "Short_Description", 21}};
        // Counted up before use, so the order numbers run from 1 in the order of the table above.
        int order = 0;
        for (const auto& r : rows) {
            FindAttributeKVT row;
            ASSERT_EQ(row.setQMDClass("BusinessView"), 0);
            ASSERT_EQ(row.setName(r.name), 0);
            ASSERT_EQ(row.setColumnName(r.column), 0);
            ASSERT_EQ(row.setFindIdentifier(r.identifier), 0);
            ASSERT_EQ(row.setOrderNo(++order), 0);
            ASSERT_EQ(row.setQuotes(1), 0);
            ASSERT_EQ(row.setLogicalOper(0), 0);
            ASSERT_EQ(row.create(), 0);
        }
    }
    // A stored step of the type, modified at the time, held by the process.
    std::unique_ptr<BusinessView> found(const char* name, int type, const char* modified, Process* in,
                                        BusinessView::statusEnum status = BusinessView::Development) {
        auto bv = step(name, status);
        // Type and time are written by SQL after the step is stored, so that the test fixes both,
        // update_ts included.
        exec("UPDATE " + text(db.table("businessview")) + " SET populationType = " + std::to_string(type) +
             ", update_ts = '" + modified + "' WHERE rztid = '" + idOf(*bv) + "'");
        // A null process leaves the step in none.
        if (in) holds(*in, *bv);
        return bv;
    }
    // Runs the find; the found steps' names, each with its process's name.
    std::vector<std::string> find(const std::vector<Condition>& conditions, int andSeparator, Process* iprocess,
                                  Subject* isub = nullptr, bool bySubject = false, ZQRC* first = nullptr) {
        // Sized once and never grown, because the list keeps pointers to the elements; a
        // reallocation would leave them dangling.
        std::vector<SearchCriteria> criteria(conditions.size());
        ZQLIST<SearchCriteria*> list;
        for (std::size_t i = 0; i < conditions.size(); ++i) {
            EXPECT_EQ(criteria[i].setAttributeName(conditions[i].attribute), 0);
            EXPECT_EQ(criteria[i].setOperatorExp(conditions[i].op), 0);
            EXPECT_EQ(criteria[i].setComparisonValue(conditions[i].value), 0);
            list.append(&criteria[i]);
        }
        BusinessView cursor;
        Process with;
        // Both calls place the cursor on the first step and fill in its process;
        // listNextByFindInfo then continues either kind of list.
        ZQRC rc = bySubject ? cursor.listFirstByFindSubject(&list, andSeparator, 0, isub, with)
                            : cursor.listFirstByFindProcess(&list, andSeparator, 1, iprocess, with);
        if (first) *first = rc;
        std::vector<std::string> names;
        // The process name is added only when the search filled one in: "a@P" from a search over
        // all processes, plain "a" from a search within one.
        for (; rc == 0; rc = cursor.listNextByFindInfo(with))
            names.push_back(text(cursor.getName()) + (with.isValid() ? "@" + text(with.getName()) : ""));
        // A caller that takes the first code checks a refusal itself. In the other cases the walk
        // must end with not found, so an error midway cannot pass for a short list.
        if (!first || *first == 0) {
            EXPECT_EQ(rc, qmd::kNotFound);
        }
        return names;
    }
    using Names = std::vector<std::string>;
};

TEST_F(StepFind, TypeAndModifiedCompareAlikeOnEveryBackEnd) {
    auto p = process("P");
    auto q = process("Q");
    auto a = found("a", 8, "2025-03-07 09:05:02", p.get());
    auto b = found("b", 11, "2025-03-08 10:00:00", q.get());
    auto c = found("c", 9, "2025-04-01 00:00:00", p.get());
    // Same type and time as a, but in no process. It is missing from all the results below, even
    // though they name no process: a step must be held by one to be found.
    auto outside = found("outside", 8, "2025-03-07 09:05:02", nullptr);
    EXPECT_EQ(find({{"Type", "=", "8"}}, 1, nullptr), (Names{"a@P"}));
    EXPECT_EQ(find({{"Type", ">", "8"}}, 1, nullptr), (Names{"b@Q", "c@P"})) << "11 is more than 8 as a number";
    // Compared as text this range would be empty, as '9' sorts after '11'; as numbers it takes 9
    // and 11.
    EXPECT_EQ(find({{"Type", "BETWEEN", "'9' and '11'"}}, 1, nullptr), (Names{"b@Q", "c@P"}));
    EXPECT_EQ(find({{"Type", "in", "'8', '9'"}}, 1, nullptr), (Names{"a@P", "c@P"}));
    // The bounds use the form with hyphens, dots and microseconds, while the rows were written
    // with blanks and colons. 7 and 8 March fall inside, 1 April outside.
    EXPECT_EQ(find({{"Modified", "between", "'2025-03-07-00.00.00.000000' and '2025-03-31-23.59.59.000000'"}}, 1,
                   nullptr),
              (Names{"a@P", "b@Q"}));
    EXPECT_EQ(find({{"Modified", "=", "2025-03-07-09.05.02.000000"}}, 1, nullptr), (Names{"a@P"}));
    // Here the time stamp is matched as text, by its leading year and month.
    EXPECT_EQ(find({{"Modified", "like", "2025-04%"}}, 1, nullptr), (Names{"c@P"}));
}

TEST_F(StepFind, AnOrderedTypeTakesNumbersOnly) {
    auto p = process("P");
    auto a = found("a", 8, "2025-03-07 09:05:02", p.get());
    // The second case has a good lower bound and a bad upper one, so both ends of a range must be
    // checked.
    for (const Condition& c : {Condition{"Type", "<", "x"}, Condition{"Type", "BETWEEN", "'1' and 'z'"}}) {
        ZQRC rc;
        EXPECT_TRUE(find({c}, 1, nullptr, nullptr, false, &rc).empty());
        EXPECT_EQ(rc, qmd::kValueRefused) << c.op;
        // The text of the refusal carries the name of the method that was called.
        EXPECT_NE(text(rc.GetComment()).find("BusinessView::listFirstByFindProcess"), std::string::npos);
    }
}

TEST_F(StepFind, OrConditionsStayWithinTheProcess) {
    auto p = process("P");
    auto q = process("Q");
    auto a = found("load a", 8, "2025-03-07 09:05:02", p.get());
    auto b = found("copy b", 8, "2025-03-07 09:05:02", p.get(), BusinessView::Production);
    auto c = found("load c", 8, "2025-03-07 09:05:02", q.get());
    auto d = found("other", 8, "2025-03-07 09:05:02", q.get(), BusinessView::Production);
    // "load a" and "load c" meet the first condition only, "copy b" and "other" the second only,
    // as 3 is the Production mode.
    const std::vector<Condition> either{{"Name", "like", "load%"}, {"Mode", "=", "3"}};
    // The separator 0 joins the conditions with OR. The process must bind the whole of it:
    // otherwise "load c" or "other" from Q would slip in through one of the two.
    EXPECT_EQ(find(either, 0, p.get()), (Names{"copy b", "load a"})) << "retProcess untouched within a process";
    EXPECT_EQ(find(either, 0, nullptr), (Names{"copy b@P", "load a@P", "load c@Q", "other@Q"}));
    // With 1 the conditions are joined with AND, and no step meets both.
    EXPECT_EQ(find(either, 1, nullptr), (Names{}));
    EXPECT_EQ(find({}, 1, q.get()), (Names{"load c", "other"})) << "no condition: every step of the process";
}

TEST_F(StepFind, EachStepComesWithAProcessOfTheSubject) {
    auto p = process("P");
    auto q = process("Q");
    auto r = process("R");
    Subject s;
    ASSERT_EQ(s.setName("S"), 0);
    ASSERT_EQ(s.create(1), 0);
    // Only Q belongs to the subject; P and R stay outside, so b, held by R, must not be found.
    relate("COLL_TO_Process", idOf(s), idOf(*q));
    auto a = found("a", 8, "2025-03-07 09:05:02", p.get());
    holds(*q, *a);  // a is in P and Q; within S only Q holds it
    auto b = found("b", 8, "2025-03-07 09:05:02", r.get());
    auto c = found("c", 8, "2025-03-07 09:05:02", q.get());
    EXPECT_EQ(find({{"Type", "=", "8"}}, 1, nullptr, &s, true), (Names{"a@Q", "c@Q"}));
    // Without a subject all three steps are found, and a counts once although two processes hold
    // it.
    EXPECT_EQ(find({{"Type", "=", "8"}}, 1, nullptr, nullptr, true).size(), 3u);
}

TEST_F(StepFind, RefusalsOpenNoList) {
    auto p = process("P");
    auto a = found("a", 8, "2025-03-07 09:05:02", p.get());
    // Neither this process nor the subject below is ever created, so a search within them has no
    // stored object to refer to.
    Process never;
    Subject none;
    // The values of IN need quotes, BETWEEN needs an AND between its bounds, and "IS  NULL" with
    // two blanks is no known operator, though the form with one blank is accepted.
    const struct {
        std::vector<Condition> conditions;
        Process* iprocess;
        int code;
    } cases[] = {
        {{{"Name", "IN", "Load, Copy"}}, nullptr, qmd::kInNoQuote},
        {{{"Name", "BETWEEN", "'A' OR 'M'"}}, nullptr, qmd::kBetweenNoAnd},
        {{{"Name", "IS  NULL", ""}}, nullptr, qmd::kOperatorRefused},
        {{{"Name", "=", "a"}}, &never, qmd::kNotStored},
        {{{"Mode", "IN", "'1','2'"}}, nullptr, qmd::kInNoQuote},
    };
    for (const auto& c : cases) {
        ZQRC rc;
        EXPECT_TRUE(find(c.conditions, 1, c.iprocess, nullptr, false, &rc).empty());
        EXPECT_EQ(rc, c.code) << c.conditions[0].op;
    }
    ZQRC rc;
    find({{"Name", "=", "a"}}, 1, nullptr, &none, true, &rc);
    EXPECT_EQ(rc, qmd::kNotStored);
    BusinessView idle;
    Process with;
    // No search was started on this object, so there is no list to go on with.
    EXPECT_EQ(idle.listNextByFindInfo(with), qmd::kNoListing);
    // A null list of criteria is accepted, unlike a process that is not stored.
    EXPECT_EQ(idle.listFirstByFind(nullptr, 1, 0), 0);
    // A quote in a value is a literal's quote, never the statement's.
    EXPECT_EQ(find({{"Name", "=", "x' OR 'a'='a"}}, 1, nullptr), (Names{}));
}

TEST_F(StepFind, ModeNumbersAndOtherTextAttributes) {
    auto p = process("P");
    auto a = found("a", 8, "2025-03-07 09:05:02", p.get(), BusinessView::Test);
    // The doubled quote is SQL's way to store a single one: the comment becomes "it's nightly",
    // which the search below must find from a value with one quote.
    exec("UPDATE " + text(db.table("businessview")) +
         " SET contact = 'Ann', short_description = 'it''s nightly' WHERE rztid = '" + idOf(*a) + "'");
    auto b = found("B", 8, "2025-03-07 09:05:02", p.get());
    exec("UPDATE " + text(db.table("businessview")) + " SET contact = NULL WHERE rztid = '" + idOf(*b) + "'");
    // 2 is the Test mode, which only a has; b keeps the default Development.
    EXPECT_EQ(find({{"Mode", "=", "2"}}, 1, nullptr), (Names{"a@P"}));
    EXPECT_EQ(find({{"Mode", "<>", "2"}}, 1, nullptr), (Names{"B@P"}));
    // Stored as Ann and found as ANN: the case of the letters does not matter.
    EXPECT_EQ(find({{"Administrator", "=", "ANN"}}, 1, nullptr), (Names{"a@P"}));
    EXPECT_EQ(find({{"Comment", "like", "it's%"}}, 1, nullptr), (Names{"a@P"}));
    // "b" finds the step named B, and IS NULL needs no comparison value. Both conditions hold for
    // B, whose contact was set to NULL above.
    EXPECT_EQ(find({{"Name", "=", "b"}, {"Administrator", "IS NULL", ""}}, 1, nullptr), (Names{"B@P"}));
}

}  // namespace
