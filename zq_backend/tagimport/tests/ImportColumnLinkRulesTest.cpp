// The import of column links: every parameter read back in its form, the
// limits, the two column roles with their refused targets, and a link that
// the file names before defining it. A role related twice keeps one row:
// the link holds one first (second) column, which the repeat replaces.
#include <gtest/gtest.h>

#include <functional>

#include "Attribute.h"
#include "AttributeLink.h"
#include "importtesting.h"
#include "qmdfailure.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }
// The word none stands for a null column, so a role that was not imported shows up as a plain
// mismatch in the read-back table instead of a null dereference.
std::string columnName(Attribute* column) { return column != nullptr ? text(column->getName()) : "none"; }

// The name is derived from the id: columnLink("A1") defines a link named LA1. Parameters in `more`
// are handed to object() apart from the three base ones.
Lines columnLink(const std::string& id, std::initializer_list<std::string> more = {}) {
    return object("RZTATLNK", {"ATLDIRID(" + id + ")", "NAME(L" + id + ")", "ATLTYPE(4)"}, more);
}

// The role's relation from the link to the target.
Lines role(const char* kind, const std::string& id, const std::string& targetType, const std::string& targetKeys) {
    return relation(kind, "ATLDIRID(" + id + ")", targetType, targetKeys);
}

class ImportColumnLinkRules : public ImportTest {
protected:
    // These two columns are the targets the role relations look up. A role naming another column
    // of the table, such as nosuch, ends in kUnsetTarget.
    Lines tables() { return joined({source("S1"), tableWithColumns("orders", {"id", "code"})}); }
};

TEST_F(ImportColumnLinkRules, EveryParameterIsReadBackInItsForm) {
    // A parenthesis inside a value is written between quotes, so NAME(L '('1')') stands for the
    // name L (1). A2 gives its type as a word instead of a number, to show what is stored then.
    // The roles come last because they name a link and columns that must already be known.
    ASSERT_EQ(import(tagFile({tables(),
                              object("RZTATLNK", {"ATLDIRID(A1)", "NAME(L '('1')')", "ATLTYPE(5)", "ATLOPRX('('=')')",
                                                  "ATLROWX(a '('b')':NL. c)", "LITERAL1(x '('1')')", "LITERAL2(y)",
                                                  "SHRTDESC(never)", "LONGDESC(never)"}),
                              object("RZTATLNK", {"ATLDIRID(A2)", "NAME(L2)", "ATLTYPE(join)", "ATLOPRX(=)"}),
                              role("ATLATTR1", "A1", "COLUMN", columnKeys("orders", "id")),
                              role("ATLATTR2", "A1", "COLUMN", columnKeys("orders", "code"))})),
              0)
        << importLog();
    AttributeLink link, join;
    // The lookup uses the unquoted name, so it succeeds if the quotes were removed before the name
    // was stored.
    ASSERT_EQ(link.retrieve("L (1)"), 0);
    ASSERT_EQ(join.retrieve("L2"), 0);
    ZQRC rc;
    // Each row holds a label, a getter and the expected text. The getters capture link, join and
    // rc by reference, so those must outlive this call. In ATLROWX the quotes go but :NL. stays as
    // written, and the two descriptions read back empty although the file gave them values.
    expectReadBack({
        {"ATLTYPE", [&] { return std::to_string(link.getLinkType()); }, "5"},
        {"ATLOPRX text", [&] { return text(link.getOperatorExp()); }, "(=)"},
        {"ATLROWX text", [&] { return text(link.getRowExpression(rc)); }, "a (b):NL. c"},
        {"LITERAL1 text", [&] { return text(link.getLiteral1(rc)); }, "x (1)"},
        {"LITERAL2", [&] { return text(link.getLiteral2(rc)); }, "y"},
        {"no SHRTDESC", [&] { return text(link.getShortDescription()); }, ""},
        {"no LONGDESC", [&] { return text(link.getLongDescription(rc)); }, ""},
        {"ATLATTR1", [&] { return columnName(link.getAttribute1(rc)); }, "id"},
        {"ATLATTR2", [&] { return columnName(link.getAttribute2(rc)); }, "code"},
        {"ATLTYPE not a number", [&] { return std::to_string(join.getLinkType()); }, "0"},
    });
}

TEST_F(ImportColumnLinkRules, AValueOverItsLimitFailsWith3110NamingTheParameter) {
    // Eleven characters are too many for ATLOPRX and 81 for NAME. The second string is the
    // parameter name expected in the failure.
    expectOverLimit({
        {columnLink("A1", {"ATLOPRX(" + std::string(11, 'o') + ")"}), "ATLOPRX"},
        {columnLink("A1", {"NAME(" + std::string(81, 'n') + ")"}), "NAME"},
    });
    // Both failed runs must leave the table empty, so a refused value does not leave a partly
    // filled link behind.
    EXPECT_EQ(number("SELECT count(*) FROM " + table("attributelink")), 0);
}

TEST_F(ImportColumnLinkRules, RelationsOfALinkToItsColumns) {
    const Lines objects = joined({tables(), columnLink("A1")});
    // In both cases toMissing differs from relation in the column name alone, so its failure can
    // be put down to the target. Designated initializers must keep the order in which RelationCase
    // declares its fields.
    const RelationCase cases[] = {
        {.pair = "first column",
         .objects = objects,
         .relation = role("ATLATTR1", "A1", "COLUMN", columnKeys("orders", "id")),
         .relationName = "AttLink1_TO_Attr_Rel",
         .runsAdding = 2,
         .toMissing = role("ATLATTR1", "A1", "COLUMN", columnKeys("orders", "nosuch")),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "second column",
         .objects = objects,
         .relation = role("ATLATTR2", "A1", "COLUMN", columnKeys("orders", "code")),
         .relationName = "AttLink2_TO_Attr_Rel",
         .runsAdding = 2,
         .toMissing = role("ATLATTR2", "A1", "COLUMN", columnKeys("orders", "nosuch")),
         .missingCode = qmd::kUnsetTarget},
    };
    for (const RelationCase& c : cases) checkRelationCase(c);
    // A link is known only from its own tag set, earlier in the file.
    EXPECT_EQ(import(tagFile({tables(), role("ATLATTR1", "A9", "COLUMN", columnKeys("orders", "id")),
                              columnLink("A9")})),
              tagcode::kDefinedOnlyByObject);
}

// The role's target is checked before it is used as a column.
TEST_F(ImportColumnLinkRules, ARoleWhoseTargetIsNoColumnIsRefusedWith13227) {
    // `rule` and `target` are the names expected in the failure: the function that refused and the
    // class it was given. The last case points the link at itself, so even a target known to the
    // import is refused for its class.
    const struct {
        Lines rel;
        const char* rule;
        const char* target;
    } cases[] = {
        {role("ATLATTR1", "A1", "TABLES", tableKeys("orders")), "Atlattr1_add", "DataResource"},
        {role("ATLATTR2", "A1", "DATABASE", "NAME(S1) DBNAME(DBS1)"), "Atlattr2_add", "InformationResource"},
        {role("ATLATTR1", "A1", "RZTATLNK", "ATLDIRID(A1)"), "Atlattr1_add", "AttributeLink"},
    };
    for (const auto& c : cases) {
        // The tables and the link precede the relation in each run, so source and target exist and
        // the target's class is what remains to be refused.
        const ZQRC rc = import(tagFile({tables(), columnLink("A1"), c.rel}));
        expectUnhandledTarget(rc, c.rule, "AttributeLink", c.target);
    }
    // Row counts cannot be negative, so a sum of zero means that neither role's relation table
    // received a row.
    EXPECT_EQ(relations("AttLink1_TO_Attr_Rel") + relations("AttLink2_TO_Attr_Rel"), 0);
}

}  // namespace
