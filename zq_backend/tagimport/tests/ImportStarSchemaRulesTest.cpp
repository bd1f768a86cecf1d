// The import of star schemas, OLAP cubes and table correlations: every
// parameter read back in its form, the limits, their relations with the
// duplicates each tolerates, a star schema imported again, and the targets
// each refuses.
#include <gtest/gtest.h>

#include <functional>

#include "BusinessView.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "OLAPCube.h"
#include "StarSchema.h"
#include "importtesting.h"
#include "qmdfailure.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// The name goes into the tag as it stands, so a parenthesis in it has to be written in the tag
// file's quoted form: "Star '('1')'" here is the star schema that retrieve() finds as "Star (1)".
Lines starSchema(const std::string& name, std::initializer_list<std::string> more = {}) {
    return object("STARSCHM", {"NAME(" + name + ")"}, more);
}
Lines cube(const std::string& name, std::initializer_list<std::string> more = {}) {
    return object("OLAPCUBE", {"NAME(" + name + ")"}, more);
}
// Each correlation carries a short description that the import has to drop: the first test reads
// getShortDescription() back as empty. KEYID serves the relations of the file, which name the
// correlation by its id and not by its name.
Lines correlation(const std::string& id, const std::string& name) {
    return object("CORRELNM", {"KEYID(" + id + ")", "NAME(" + name + ")", "SHRTDESC(never)"});
}
Lines fromStar(const std::string& name, const std::string& targetType, const std::string& targetKeys) {
    return relation("STARSCHM", "NAME(" + name + ")", targetType, targetKeys);
}
Lines fromCorrelation(const std::string& id, const std::string& targetType, const std::string& targetKeys) {
    return relation("CORRELNM", "KEYID(" + id + ")", targetType, targetKeys);
}
// The link's name is its id with an L in front, so link("A1") has ATLDIRID(A1) and NAME(LA1).
// Relations have to use the id.
Lines link(const std::string& id) {
    return object("RZTATLNK", {"ATLDIRID(" + id + ")", "NAME(L" + id + ")", "ATLTYPE(4)"});
}

class ImportStarSchemaRules : public ImportTest {
protected:
    // STEP1 is in the database before each run, so the files here can relate to it without
    // carrying a step. NOSTEP is the name used where the step has to be absent.
    void SetUp() override { storedStep("STEP1"); }
    // Both tables belong to the source S1 and have one column, id. The column is there for the
    // case that relates a correlation to a COLUMN, which needs a target that exists.
    Lines tables() { return joined({source("S1"), tableWithColumns("facts", {"id"}), tableWithColumns("dims", {"id"})}); }
    // The tables of the star schema, by name.
    std::string tablesOf(const char* name) {
        // The star schema is the source of the relation row and the table its target. The query
        // gives one line per relation row, so a table related twice would be listed twice. Each
        // value ends in "/" and each row in a newline, and the order is by name:
        // "dims/\nfacts/\n".
        return rows("SELECT t.largeTableName FROM " + table("dataresource") + " t, " + table("starschema") + " s, " +
                    table("relationship") + " r WHERE r.relation_name = 'StarSchema_TO_DR' AND r.source_rztid = s.rztid" +
                    " AND r.target_rztid = t.rztid AND s.name = '" + name + "' ORDER BY t.largeTableName");
    }
};

TEST_F(ImportStarSchemaRules, EveryParameterIsReadBackInItsForm) {
    // The correlation gets both of its relations, to the table facts and to STEP1, because
    // retrieveByDRBV() below looks it up by that pair. Without either one it could not be read
    // back.
    ASSERT_EQ(import(tagFile({tables(),
                              starSchema("Star '('1')'", {"SHRTDESC(a:NL. b)", "LONGDESC(c:TAB. d)", "CONTACT(me '('x')')",
                                                         "HOSTDBNM(db'('1')')"}),
                              cube("Cube '('1')'", {"SHRTDESC(e:NL. f)", "LONGDESC(g)", "CONTACT(you '('y')')"}),
                              cube("Empty", {"SHRTDESC()", "LONGDESC()"}), correlation("C1", "corr '('1')'"),
                              fromCorrelation("C1", "TABLES", tableKeys("facts")),
                              fromCorrelation("C1", "RZTSAVU", "NAME(STEP1)")})),
              0)
        << importLog();
    // From here on names are given in their plain form: the quotes around the parentheses belong
    // to the tag file and are not stored.
    StarSchema star;
    ASSERT_EQ(star.retrieve("Star (1)"), 0);
    OLAPCube c, empty;
    ASSERT_EQ(c.retrieve("Cube (1)"), 0);
    ASSERT_EQ(empty.retrieve("Empty"), 0);
    BusinessView step;
    ASSERT_EQ(step.retrieve("STEP1"), 0);
    DataResource facts;
    ASSERT_EQ(facts.retrieve("S1", "dbo.facts"), 0);
    DRCorrelation corr;
    ASSERT_EQ(corr.retrieveByDRBV(&step, &facts), 0);
    ZQRC rc;
    // In descriptions ":NL." and ":TAB." become a newline and a tab and take the one blank after
    // them along, so "a:NL. b" is stored as "a\nb". CONTACT loses the quotes around its
    // parentheses, while HOSTDBNM keeps them: "db'('1')'" comes back unchanged.
    expectReadBack({
        {"star SHRTDESC", [&] { return text(star.getShortDescription()); }, "a\nb"},
        {"star LONGDESC", [&] { return text(star.getLongDescription(rc)); }, "c\td"},
        {"star CONTACT", [&] { return text(star.getContact()); }, "me (x)"},
        {"star HOSTDBNM raw", [&] { return text(star.getHostDatabaseName()); }, "db'('1')'"},
        {"cube SHRTDESC", [&] { return text(c.getShortDescription()); }, "e\nf"},
        {"cube LONGDESC", [&] { return text(c.getLongDescription(rc)); }, "g"},
        {"cube CONTACT", [&] { return text(c.getContact()); }, "you (y)"},
        {"cube empty SHRTDESC", [&] { return text(empty.getShortDescription()); }, ""},
        {"correlation NAME", [&] { return text(corr.getCorrelationName()); }, "corr (1)"},
        {"correlation, no SHRTDESC", [&] { return text(corr.getShortDescription()); }, ""},
    });
}

TEST_F(ImportStarSchemaRules, AValueOverItsLimitFailsWith3110NamingTheParameter) {
    // A cube's NAME and CONTACT fail at the same lengths as those of a star schema, 81 and 65
    // characters. A correlation's NAME has a limit of its own, so it is tried with 129.
    expectOverLimit({
        {starSchema(std::string(81, 'n')), "NAME"},
        {starSchema("S", {"CONTACT(" + std::string(65, 'c') + ")"}), "CONTACT"},
        {starSchema("S", {"HOSTDBNM(" + std::string(111, 'h') + ")"}), "HOSTDBNM"},
        {starSchema("S", {"SHRTDESC(" + std::string(255, 's') + ")"}), "SHRTDESC"},
        {cube("C", {"CONTACT(" + std::string(65, 'c') + ")"}), "CONTACT"},
        {cube(std::string(81, 'n')), "NAME"},
        {correlation("C1", std::string(129, 'n')), "NAME"},
    });
    // The three counts are added up and none can be negative, so a sum of 0 means that each table
    // is empty: no failed run left its object behind.
    EXPECT_EQ(number("SELECT count(*) FROM " + table("starschema")) + number("SELECT count(*) FROM " + table("olapcube")) +
                  number("SELECT count(*) FROM " + table("correlation")),
              0);
}

// A missing target does not give one common code. A missing step gives kNotStored when a cube
// names it but kUnsetTarget when a correlation does, and a missing column link gives
// kDefinedOnlyByObject. A change to one rule must therefore not be carried over to the others.
TEST_F(ImportStarSchemaRules, RelationsOfAStarSchemaACubeAndACorrelation) {
    const Lines star = joined({tables(), starSchema("STAR")});
    const Lines corr = joined({tables(), correlation("C1", "f")});
    // Fields a case leaves out keep their defaults, so repeatTolerated and runsAdding appear only
    // where a pair departs from them. Designated initializers have to follow the order in which
    // RelationCase declares its members; a new field must be put in that order in each case or the
    // file does not compile.
    const RelationCase cases[] = {
        {.pair = "star schema to table",
         .objects = star,
         .relation = fromStar("STAR", "TABLES", tableKeys("facts")),
         .relationName = "StarSchema_TO_DR",
         .toMissing = fromStar("STAR", "TABLES", tableKeys("nosuch")),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "star schema to column link",
         .objects = joined({star, link("A1")}),
         .relation = fromStar("STAR", "RZTATLNK", "ATLDIRID(A1)"),
         .relationName = "StarSchema_TO_AttLnk",
         .toMissing = fromStar("STAR", "RZTATLNK", "ATLDIRID(A9)"),
         .missingCode = tagcode::kDefinedOnlyByObject,
         .repeatTolerated = false},
        {.pair = "cube to step",
         .objects = cube("CUBE"),
         .relation = relation("OLAPCUBE", "NAME(CUBE)", "RZTSAVU", "NAME(STEP1)"),
         .relationName = "BV_TO_OLAPCube",
         .toMissing = relation("OLAPCUBE", "NAME(CUBE)", "RZTSAVU", "NAME(NOSTEP)"),
         .missingCode = qmd::kNotStored,
         .repeatTolerated = false},
        {.pair = "correlation to table",
         .objects = corr,
         .relation = fromCorrelation("C1", "TABLES", tableKeys("facts")),
         .relationName = "DR_TO_Correlation",
         .runsAdding = 2,
         .toMissing = fromCorrelation("C1", "TABLES", tableKeys("nosuch")),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "correlation to step",
         .objects = corr,
         .relation = fromCorrelation("C1", "RZTSAVU", "NAME(STEP1)"),
         .relationName = "BV_TO_Correlation",
         .runsAdding = 2,
         .toMissing = fromCorrelation("C1", "RZTSAVU", "NAME(NOSTEP)"),
         .missingCode = qmd::kUnsetTarget},
    };
    for (const RelationCase& c : cases) checkRelationCase(c);
}

// The index removes the stored star schema's tables; the file's come back.
TEST_F(ImportStarSchemaRules, AStarSchemaImportedAgainIsUpdatedWithTheFilesTables) {
    // The first run stores the star schema with both tables, so that the second has one to keep
    // and one to lose.
    ASSERT_EQ(import(tagFile({tables(), starSchema("STAR", {"CONTACT(old)"}), fromStar("STAR", "TABLES", tableKeys("facts")),
                              fromStar("STAR", "TABLES", tableKeys("dims"))})),
              0)
        << importLog();
    EXPECT_EQ(tablesOf("STAR"), "dims/\nfacts/\n");
    // This file carries neither the source nor the tables: dims has to be found among those stored
    // by the first run. As facts is not named again, its relation has to be gone afterwards,
    // though the table itself is not touched by this file.
    ASSERT_EQ(import(tagFile({starSchema("STAR", {"CONTACT(new)"}), fromStar("STAR", "TABLES", tableKeys("dims"))})), 0)
        << importLog();
    EXPECT_EQ(tablesOf("STAR"), "dims/\n");
    // The query has no condition on the name, so the single line shows two things: the contact was
    // replaced, and no second star schema was added beside the first.
    EXPECT_EQ(rows("SELECT contact FROM " + table("starschema")), "new/\n");
}

TEST_F(ImportStarSchemaRules, EachRefusesOtherTargetsWith13227) {
    // The rule is the method name expected in the return code; source and target are class names,
    // not tag types. DATABASE, for instance, is reported as InformationResource and COLUMN as
    // Attribute.
    const struct {
        Lines file;
        const char* rule;
        const char* source;
        const char* target;
    } cases[] = {
        {joined({starSchema("STAR"), fromStar("STAR", "DATABASE", "NAME(S1) DBNAME(DBS1)")}), "StarSchema_addRel",
         "StarSchema", "InformationResource"},
        {joined({cube("CUBE"), relation("OLAPCUBE", "NAME(CUBE)", "TABLES", tableKeys("facts"))}), "OLAPCube_addRel",
         "OLAPCube", "DataResource"},
        {joined({correlation("C1", "f"), fromCorrelation("C1", "COLUMN", columnKeys("facts", "id"))}), "Correlnm_addRel",
         "DRCorrelation", "Attribute"},
    };
    for (const auto& c : cases) {
        // Each file opens with the source and its tables, so that the targets S1, facts and
        // facts.id exist. The refusal then comes from the type of the target and not from a target
        // that could not be found.
        const ZQRC rc = import(tagFile({tables(), c.file}));
        expectUnhandledTarget(rc, c.rule, c.source, c.target);
    }
}

}  // namespace
