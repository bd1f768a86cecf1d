// Search conditions into the condition of a find query: the texts of the
// common rule and of the steps' form, the refusals, and the conditions run
// against a real table.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QmdDatabase.h"
#include "SchemaCatalog.h"
#include "findcondition.h"
#include "findrows.h"
#include "qmdfailure.h"

namespace {

using qmdtest::QmdDatabase;

// Builds lists of search conditions, passes them to buildFindCondition and compares the resulting
// " where " text or the refusal. Each attribute name is looked up among the default find rows,
// which give its column and say whether its value is quoted. The form passed in selects the class,
// the name reported in refusals and the special rules for columns and steps. Expected texts are
// written with LCASE and turned into the back end's own function before the comparison. The last
// test runs built conditions against stored rows and counts the matches.
struct Condition {
    const char* attribute;
    const char* op;
    const char* value;
};

// The steps' mode numbers become mode texts.
ZQSTRING stepMode(findType identifier, const ZQSTRING& value) {
    if (identifier != 22) return value;
    const std::string v = value.toAscii().c_str();
    // Only the texts 1, 2 and 3 have a mode of their own, so "3" becomes "Production" and anything
    // else, such as "x", becomes "None".
    return v == "1" ? "Development" : v == "2" ? "Test" : v == "3" ? "Production" : "None";
}

// The first text is the class whose attributes may be used and also starts the method name in
// refusals. The second is reported as the executable name.
const FindConditionForm kTables{"DataResource", "QMDPDRES"};
// The third value puts "a." before each column name, so the condition fits a query that uses that
// alias.
const FindConditionForm kColumns{"Attribute", "QMDPATTR", true};
// stepMode is handed over as a function and translates a value before it is written into the
// condition.
const FindConditionForm kSteps{"BusinessView", "QMDPBUSV", false, true, stepMode};

class FindCondition : public ::testing::Test {
protected:
    // Members are built before the constructor body runs, so the database is ready when the find
    // rows are stored.
    FindCondition() { storeDefaultFindRows(); }

    std::string build(const FindConditionForm& form, std::vector<Condition> conditions, ZQRC& rc,
                      int andSeparator = 1) {
        // The list holds plain pointers, so the criteria are owned here and live until the text
        // has been built.
        std::vector<std::unique_ptr<SearchCriteria>> owned;
        ZQLIST<SearchCriteria*> list;
        for (const Condition& c : conditions) {
            owned.push_back(std::make_unique<SearchCriteria>());
            EXPECT_EQ(owned.back()->setAttributeName(c.attribute), 0);
            // The setter accepts an unusable operator text too. Refusing it is the builder's job,
            // which lets the refusal tests get their conditions this far.
            EXPECT_EQ(owned.back()->setOperatorExp(c.op), 0);
            EXPECT_EQ(owned.back()->setComparisonValue(c.value), 0);
            list.append(owned.back().get());
        }
        // The characters are copied into the returned string before the temporary text they belong
        // to is destroyed.
        return buildFindCondition(form, db.connection().dialect(), &list, andSeparator, rc)
            .toAscii()
            .c_str();
    }
    // For conditions that must be accepted: it fails the test on any return code other than 0 and
    // shows the text built so far.
    std::string build(const FindConditionForm& form, std::vector<Condition> conditions,
                      int andSeparator = 1) {
        ZQRC rc;
        std::string text = build(form, std::move(conditions), rc, andSeparator);
        EXPECT_EQ(rc, 0) << text;
        return text;
    }
    // A text written with the engine's LCASE as this back end's dialect writes it.
    std::string lowered(std::string text) {
        // Lowering an empty text yields just the function call. Without its last character, the
        // closing parenthesis, it is the opening to put in: LOWER() gives LOWER(.
        const std::string function = db.connection().dialect().lowerCase("").toAscii().c_str();
        const std::string open = function.substr(0, function.size() - 1);
        // Each search starts again from the front, and 6 is the length of "LCASE(". The loop ends
        // when none is left, so the dialect's opening must not contain that text itself.
        for (std::size_t at; (at = text.find("LCASE(")) != std::string::npos;)
            text.replace(at, 6, open);
        return text;
    }

    QmdDatabase db{QmdDatabase::Schema::Complete};
};

TEST_F(FindCondition, TheWorkedExamplesOfTheCommonRule) {
    // A quoted attribute is lowered on both sides, while an unquoted one is compared as it stands.
    // The quoted term also ends in a blank, hence the two blanks before AND.
    EXPECT_EQ(build(kTables, {{"Name", "LIKE", "cust%"}, {"Data Capture", "=", "1"}}),
              lowered(" where (  LCASE(largeTableName ) LIKE LCASE( 'cust%') )  AND ( REPL_ENABLED = 1)"));
    // With andSeparator 0 the terms are joined by OR.
    EXPECT_EQ(build(kTables, {{"Name", "=", "a"}, {"Comment", "=", "b"}}, 0),
              lowered(" where (  LCASE(largeTableName ) = LCASE( 'a') )  OR (  LCASE(Short_Description ) = LCASE( 'b') ) "));
    // The keyword is written even when there is no condition after it. A null list, below, is
    // treated like an empty one.
    EXPECT_EQ(build(kTables, {}), " where ");
    ZQRC rc;
    EXPECT_EQ(buildFindCondition(kTables, db.connection().dialect(), nullptr, 1, rc).toAscii(), " where ");
}

TEST_F(FindCondition, TermsOfOneConditionByQuotingAndOperator) {
    struct Case {
        Condition condition;
        const char* term;  // after " where "
    };
    // A plain value has its quotes doubled, so O'Neil becomes 'O''Neil'. A value that opens with a
    // quote loses its first and last character instead, which turns 'cust into cus. Range bounds
    // are lowered in the text itself: 'A' AND 'M' becomes LCASE('a') and LCASE('m'). IS NULL and
    // IS NOT NULL ignore the value. For the unquoted attribute, a list or range is written exactly
    // as it was entered, blanks included.
    const Case cases[] = {
        {{"Name", "=", "O'Neil"}, "(  LCASE(largeTableName ) = LCASE( 'O''Neil') ) "},
        {{"Name", "=", "'O''Neil'"}, "(  LCASE(largeTableName ) = LCASE( 'O''Neil') ) "},
        {{"Name", "=", "'abc'"}, "(  LCASE(largeTableName ) = LCASE( 'abc') ) "},
        {{"Name", "=", "'cust"}, "(  LCASE(largeTableName ) = LCASE( 'cus') ) "},
        {{"Name", "=", "'"}, "(  LCASE(largeTableName ) = LCASE( '') ) "},
        {{"Name", "=", ""}, "(  LCASE(largeTableName ) = LCASE( '') ) "},
        {{"Name", "like", "x"}, "(  LCASE(largeTableName ) LIKE LCASE( 'x') ) "},
        {{"Name", " Not Like ", "x"}, "(  LCASE(largeTableName ) NOT LIKE LCASE( 'x') ) "},
        {{"Name", "IN", "'a', 'b'"}, "(  LCASE(largeTableName ) IN( LCASE('a'), LCASE('b'))) "},
        {{"Name", "in", "'a' , 'B'"}, "(  LCASE(largeTableName ) IN( LCASE('a'), LCASE('B'))) "},
        {{"Name", "NOT IN", "'a' 'b'"}, "(  LCASE(largeTableName ) NOT IN( LCASE('a'))) "},
        {{"Name", "BETWEEN", "'A' AND 'M'"}, "(  LCASE(largeTableName ) BETWEEN LCASE('a') and  LCASE('m')) "},
        {{"Name", "between", "'a'and'm'  "}, "(  LCASE(largeTableName ) BETWEEN LCASE('a') and  LCASE('m')) "},
        {{"Name", "IS NULL", "anything"}, "( largeTableName IS NULL) "},
        {{"Data Capture", "IS NOT NULL", "x"}, "( REPL_ENABLED IS NOT NULL)"},
        {{"Data Capture", "IN", "(1, 2,3 )"}, "( REPL_ENABLED IN (1, 2,3 ))"},
        {{"Data Capture", "between", " 1 and 5"}, "( REPL_ENABLED BETWEEN  1 and 5)"},
        {{"Data Capture", "<>", "-1.5e3"}, "( REPL_ENABLED <> -1.5e3)"},
        {{"Data Capture", ">=", ".5"}, "( REPL_ENABLED >= .5)"},
    };
    // The operator is trimmed and put in capitals before it is written, so " Not Like " comes out
    // as NOT LIKE.
    for (const Case& c : cases)
        EXPECT_EQ(build(kTables, {c.condition}), lowered(std::string(" where ") + c.term))
            << c.condition.op << " " << c.condition.value;
}

TEST_F(FindCondition, ListsAndRangesThatDoNotParseAreRefused) {
    struct Case {
        const char* op;
        const char* value;
        int code;
        const char* method;
    };
    // Each row breaks the text at a different place, and the code names that place. In "'a' x,
    // 'b'" the first item is fine but x stands where a comma belongs, giving kInNoComma; in "'a',
    // b" the comma is there but the next item has no quote, giving kInItemNoQuote.
    const Case cases[] = {
        {"IN", "a", qmd::kInNoQuote, "DataResource::buildWhereIn"},
        {"IN", "'a' x, 'b'", qmd::kInNoComma, "DataResource::buildWhereIn"},
        {"IN", "'a', b", qmd::kInItemNoQuote, "DataResource::buildWhereIn"},
        {"IN", "'a', 'b", qmd::kInUnclosed, "DataResource::buildWhereIn"},
        {"IN", "'a", qmd::kInUnclosed, "DataResource::buildWhereIn"},
        {"BETWEEN", "a and 'b'", qmd::kBetweenNoQuote, "DataResource::buildWhereBetween"},
        {"BETWEEN", "'a", qmd::kBetweenUnclosed, "DataResource::buildWhereBetween"},
        {"BETWEEN", "'a' 'b'", qmd::kBetweenNoAnd, "DataResource::buildWhereBetween"},
        {"BETWEEN", "'a' or 'b'", qmd::kBetweenNoAnd, "DataResource::buildWhereBetween"},
        {"BETWEEN", "'a' and b'", qmd::kBetweenUpperNoQuote, "DataResource::buildWhereBetween"},
        {"BETWEEN", "'a' and 'b", qmd::kBetweenUnclosed, "DataResource::buildWhereBetween"},
        {"BETWEEN", "'a' and 'b' c", qmd::kBetweenTrailing, "DataResource::buildWhereBetween"},
    };
    for (const Case& c : cases) {
        ZQRC rc;
        // The first condition is valid, yet the result is empty: a refusal discards the terms
        // already built.
        EXPECT_EQ(build(kTables, {{"Name", "=", "ok"}, {"Name", c.op, c.value}}, rc), "") << c.value;
        EXPECT_EQ(rc, c.code) << c.value;
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(rc.GetExecutableName().toAscii(), "QMDPDRES");
        // The method name is made of the form's class and the step that refused, so it differs
        // between lists and ranges.
        EXPECT_EQ(rc.GetMethodName().toAscii(), c.method);
    }
}

// Nothing a user types can change what the statement does.
TEST_F(FindCondition, OperatorsAndNumbersOutsideTheirFormsAreRefused) {
    struct Case {
        Condition condition;
        int code;
    };
    // Operators are compared as whole texts, so the doubled blank in "IS  NULL" is enough for a
    // refusal. Values of an unquoted attribute go into the statement as they are and must
    // therefore be a complete number, list or range: "1e" lacks its exponent, "1AND5" the blanks
    // around the word, and "()" an item. Attribute names are case-sensitive, which makes "name"
    // unknown.
    const Case cases[] = {
        {{"Name", "= 1 OR 1=1 --", "x"}, qmd::kOperatorRefused},
        {{"Name", "LIKE'", "x"}, qmd::kOperatorRefused},
        {{"Name", ";", "x"}, qmd::kOperatorRefused},
        {{"Name", "==", "x"}, qmd::kOperatorRefused},
        {{"Name", "likes", "x"}, qmd::kOperatorRefused},
        {{"Name", "IS  NULL", "x"}, qmd::kOperatorRefused},
        {{"Name", "", "x"}, qmd::kOperatorRefused},
        {{"Data Capture", "=", "1 OR 1=1"}, qmd::kValueRefused},
        {{"Data Capture", "=", "5a"}, qmd::kValueRefused},
        {{"Data Capture", "=", "1;DROP TABLE x"}, qmd::kValueRefused},
        {{"Data Capture", "=", ""}, qmd::kValueRefused},
        {{"Data Capture", "=", "0x10"}, qmd::kValueRefused},
        {{"Data Capture", "=", "1e"}, qmd::kValueRefused},
        {{"Data Capture", "=", "1.2.3"}, qmd::kValueRefused},
        {{"Data Capture", "IN", "(1,2"}, qmd::kValueRefused},
        {{"Data Capture", "IN", "(1,2) OR (1=1)"}, qmd::kValueRefused},
        {{"Data Capture", "IN", "()"}, qmd::kValueRefused},
        {{"Data Capture", "BETWEEN", "1 and 2 or 3"}, qmd::kValueRefused},
        {{"Data Capture", "BETWEEN", "1AND5"}, qmd::kValueRefused},
        {{"Nothing", "=", "x"}, qmd::kUnknownAttribute},
        {{"name", "=", "x"}, qmd::kUnknownAttribute},
    };
    for (const Case& c : cases) {
        ZQRC rc;
        EXPECT_EQ(build(kTables, {c.condition}, rc), "") << c.condition.op << c.condition.value;
        EXPECT_EQ(rc, c.code) << c.condition.op << " " << c.condition.value;
        EXPECT_EQ(rc.GetMethodName().toAscii(), "DataResource::buildFindInfoBase");
        // For an unknown attribute the second token names the class that was searched; for the
        // other refusals it names the attribute.
        EXPECT_EQ(rc.token(1).toAscii(), c.code == qmd::kUnknownAttribute ? "DataResource"
                                                                          : c.condition.attribute);
    }
}

TEST_F(FindCondition, AColumnNameThatIsNoPlainNameIsRefused) {
    FindAttributeKVT evil;
    EXPECT_EQ(evil.setName("Evil"), 0);
    EXPECT_EQ(evil.setQMDClass("DataResource"), 0);
    EXPECT_EQ(evil.setColumnName("name) OR (1=1"), 0);
    EXPECT_EQ(evil.setQuotes(0), 0);
    // The row is stored without complaint. The column name is checked only when a condition is
    // built from it.
    ASSERT_EQ(evil.create(), 0);
    ZQRC rc;
    EXPECT_EQ(build(kTables, {{"Evil", "=", "1"}}, rc), "");
    EXPECT_EQ(rc.GetSecondaryCode(), -113);
}

TEST_F(FindCondition, AFailureHeldOnEntryEndsTheBuilder) {
    // The builder gets a code that already holds a failure. It must return an empty text and leave
    // that code as it is, so the first error of a chain of calls reaches the caller.
    ZQRC rc(9162, 0, ZQRC::WhsQMD);
    EXPECT_EQ(build(kTables, {{"Name", "=", "x"}}, rc), "");
    EXPECT_EQ(rc, 9162);
}

TEST_F(FindCondition, TheColumnsFormQualifiesEveryColumn) {
    // The prefix appears both inside the lowering function and on the bare column of an unquoted
    // attribute.
    EXPECT_EQ(build(kColumns, {{"Name", "=", "qty"}, {"Length", "<", "5"}}),
              lowered(" where (  LCASE(a.largeName ) = LCASE( 'qty') )  AND ( a.precdigits < 5)"));
}

TEST_F(FindCondition, TheWorkedExamplesOfTheStepsForm) {
    // The mode "3" is translated first and then treated like any quoted text, so Status is
    // compared with 'Production' in lower case on both sides.
    EXPECT_EQ(build(kSteps, {{"Name", "=", "Load'A"}, {"Mode", "<>", "3"}}),
              lowered(" where (  LCASE(name ) = LCASE( 'Load''A') )  AND (  LCASE(Status ) <> LCASE( 'Production') ) "));
    EXPECT_EQ(build(kSteps, {{"Name", "IN", "'Load', 'Copy''s' ,'x'"}}),
              lowered(" where (  LCASE(name ) IN( LCASE('Load'), LCASE('Copy''s'), LCASE('x'))) "));
    EXPECT_EQ(build(kSteps, {{"Name", "NOT BETWEEN", "'A' AND 'M'"}, {"Administrator", "IS NULL", ""}}, 0),
              lowered(" where (  LCASE(name ) NOT BETWEEN LCASE('a') and  LCASE('m'))  OR ( contact IS NULL) "));
    // Short quoted values are kept whole, their quotes doubled.
    EXPECT_EQ(build(kSteps, {{"Name", "=", "''"}}), lowered(" where (  LCASE(name ) = LCASE( '''') ) "));
    // The common rule turns the same single quote into an empty text; here it stays and is
    // doubled.
    EXPECT_EQ(build(kSteps, {{"Name", "=", "'"}}), lowered(" where (  LCASE(name ) = LCASE( '''') ) "));
    EXPECT_EQ(build(kSteps, {{"Mode", "=", "x"}}), lowered(" where (  LCASE(Status ) = LCASE( 'None') ) "));
}

// The built conditions select what they say on the back end in use.
TEST_F(FindCondition, ConditionsRunAgainstTheTable) {
    SchemaCatalog catalog(db.connection(), db.prefix());
    const char* rows[][3] = {{"0000000001", "'CUST1'", "1"}, {"0000000002", "'cust2'", "1"},
                             {"0000000003", "'O''Neil'", ""}, {"0000000004", "'other'", ""}};
    for (const auto& r : rows) {
        std::map<std::string, std::string> values = {{"rztid", "'" + std::string(r[0]) + "'"},
                                                     {"largetablename", r[1]}};
        // An empty third entry leaves the column out of the insert, so it is NULL in the rows 3
        // and 4. The IS NULL case below counts on these two.
        if (*r[2]) values["repl_enabled"] = r[2];
        ASSERT_EQ(db.exec(catalog.insertStatement("DataResource", values)), 0);
    }
    struct Case {
        std::vector<Condition> conditions;
        long count;
    };
    // The counts follow from the four names and the two NULLs. LIKE cust% finds both CUST1 and
    // cust2 because case is ignored, and the range from a to d holds only those two, as o'neil and
    // other sort after d. The list (0, 1) matches two rows because NULL is in no list. The values
    // with OR inside remain one text that equals no name, so they count 0.
    const std::vector<Case> cases = {
        {{{"Name", "LIKE", "cust%"}}, 2},
        {{{"Name", "=", "o'neil"}}, 1},
        {{{"Name", "=", "x' OR '1'='1"}}, 0},
        {{{"Name", "=", "'x'' OR ''1''=''1'"}}, 0},
        {{{"Name", "IN", "'cust1', 'OTHER'"}}, 2},
        {{{"Name", "NOT IN", "'cust1'"}}, 3},
        {{{"Name", "BETWEEN", "'a' and 'd'"}}, 2},
        {{{"Data Capture", "=", "1"}, {"Name", "LIKE", "%2"}}, 1},
        {{{"Data Capture", "IS NULL", ""}}, 2},
        {{{"Data Capture", "IN", "(0, 1)"}}, 2},
    };
    for (const Case& c : cases) {
        const std::string where = build(kTables, c.conditions);
        // The built text starts with a blank, so it can be put straight after the table name.
        EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("DataResource") + ZQSTRING(where)),
                  c.count)
            << where;
    }
}

}  // namespace
