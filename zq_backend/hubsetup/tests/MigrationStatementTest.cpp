// The fixed statements of the migration, each on a small fixture of its
// own: the rows it must change and the rows it must leave, then a second
// run that finds nothing to do; the six index statements twice; the
// release-8 columns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "OlderControlDatabase.h"
#include "QmdDatabase.h"
#include "columnupgrade.h"
#include "commoncontroltables.h"
#include "migrationstatements.h"
#include "queries.h"

namespace {

using qmdtest::OlderControlDatabase;
using qmdtest::QmdDatabase;
using S = MigrationStatement;

std::string text(const ZQSTRING& s) { return s.toAscii().c_str(); }
// Puts the code, secondary code, SQL state, message and first token on one line, so that a failed
// assertion shows the whole error.
std::string everything(const ZQRC& rc) {
    return std::to_string(rc.GetCode()) + "/" + std::to_string(rc.GetSecondaryCode()) + " " +
           text(rc.GetSQLState()) + " " + text(rc.GetSystemMessage()) + " " + text(rc.token(0));
}
// For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
// is erased and the result is empty.
std::string trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

// Holds a database with the complete schema and the helpers that fill and read it. It is no test
// fixture itself, so that the parameterised and the plain tests below can both own one.
class MigrationStatementDatabase {
public:
    MigrationStatementDatabase() = default;

    ZQOdbcConnect& c() { return db.connection(); }
    // The text with each "{table}" as the table under the prefix.
    ZQSTRING sql(std::string text) {
        // Each pass replaces the first "{name}" and searches again from the start, until no brace
        // is left. Every opening brace needs its closing one, and the names put in must not
        // contain braces.
        for (std::size_t open; (open = text.find('{')) != std::string::npos;) {
            // The parameter hides the member function of the same name, which is why the
            // replacement calls it through this.
            const std::size_t close = text.find('}', open);
            text.replace(open, close - open + 1, this->text(db.table(text.substr(open + 1, close - open - 1).c_str())));
        }
        return ZQSTRING(text.c_str());
    }
    static std::string text(const ZQSTRING& s) { return s.toAscii().c_str(); }
    // A row of the table with the id and the columns given, every other
    // column filled.
    void row(const char* table, const char* id, std::vector<OlderControlDatabase::Value> values = {}) {
        // The id is added to the caller's columns as a quoted SQL literal. The other values must
        // bring their own quotes: "'0701'" is a text, "1" a number.
        values.emplace_back("rztid", std::string("'") + id + "'");
        // The counter goes up with each row, so no two rows of one database object are made with
        // the same number.
        const ZQRC rc = older.addRow(table, ++rows, values);
        ASSERT_EQ(rc, 0) << table << " " << id << " " << everything(rc);
    }
    // Only the first piece passes through sql(), so the relation name and the ids are never
    // searched for braces. Neither end has to exist as a row, and many fixtures use that to build
    // dangling relations.
    void link(const char* relation, const char* source, const char* target) {
        ASSERT_EQ(db.exec(sql("INSERT INTO {relationship} (relation_name, source_rztid, target_rztid) VALUES ('") +
                          relation + "', '" + source + "', '" + target + "')"),
                  0)
            << relation;
    }
    // A failed assertion in a void helper like this one leaves only the helper, so tests wrap the
    // calls in ASSERT_NO_FATAL_FAILURE to stop as well.
    void exec(const std::string& statement) { ASSERT_EQ(db.exec(sql(statement)), 0) << statement; }
    // The rows of the query, fields joined by "=", rows by ";", texts without
    // the blanks that pad them.
    std::string read(const std::string& query) {
        std::string all;
        for (const auto& r : zqtest::queryRows(c(), sql(query))) {
            std::string line;
            // Two rows (D1, '.') and (D2, ',') become "D1=.;D2=,". A trailing empty field still
            // shows its separator, as in "password=". A leading empty field leaves no trace, so
            // queries put a filled column first.
            for (const std::string& field : r) line += (line.empty() ? "" : "=") + trimmed(field);
            all += (all.empty() ? "" : ";") + line;
        }
        return all;
    }

    // Must stay before older, which is constructed from it.
    QmdDatabase db{QmdDatabase::Schema::Complete};
    OlderControlDatabase older{db};
    int rows = 0;
};

// One statement's case: the fixture, then queries and what they answer
// after the statement.
struct Case {
    // Also becomes the last part of the test's name, so it has to be unique in its list and made
    // of letters, digits or underscores.
    const char* name;
    S statement;
    std::function<void(MigrationStatementDatabase&)> fixture;
    // Pairs of a query, with its tables in braces, and the answer in the form that read() gives.
    std::vector<std::pair<const char*, const char*>> after;
};

using F = MigrationStatementDatabase;
// Reads every relation in a fixed order, so the expected text also shows that nothing else was
// added or left behind.
const char* const kRelations = "SELECT relation_name, source_rztid, target_rztid FROM {relationship} ORDER BY 1, 2, 3";
const char* const kSteps = "SELECT rztid, populationType, bvtype, progfuncid FROM {businessview} ORDER BY rztid";

// Steps B1 (inputs D1 of I5 and D2 of I3), B2 (no input), B3 (input D9 of
// no source), each with a relation of `relation` to a source of its own.
void stepsAndTables(F& f, const char* tables, const char* relation) {
    // D1 belongs to I5 and D2 to I3. The step that uses both must end at I3, the lower id,
    // although I5 is linked first.
    for (const auto& [owner, table] : {std::pair{"I5", "D1"}, {"I3", "D2"}}) f.link("IR_TO_DR_Rel", owner, table);
    for (const auto& [step, table] : {std::pair{"B1", "D1"}, {"B1", "D2"}, {"B3", "D9"}}) f.link(tables, step, table);
    // The sources start as IX, IY and IZ, which own no table. A changed target can therefore only
    // come from the statement: B1 moves to I3, B2 and B3 keep theirs.
    for (const auto& [step, source] : {std::pair{"B1", "IX"}, {"B2", "IY"}, {"B3", "IZ"}}) f.link(relation, step, source);
}

const Case kCases[] = {
    {"S1BlanksTheStoredPassword", S::S1,
     [](F& f) {
         // Both rows hold the same text, so only the name can decide which one is blanked.
         f.exec("INSERT INTO {configuration} (component, name, type, value_char, value_int, short_name)"
                " VALUES ('QMD', 'password', 'C', 'secret', 0, ''), ('QMD', 'userid', 'C', 'secret', 0, '')");
     },
     {{"SELECT name, value_char FROM {configuration} WHERE name IN ('password', 'userid') ORDER BY name",
       "password=;userid=secret"}}},
    {"S2RenamesTheSubtype", S::S2,
     [](F& f) {
         f.row("inforesource", "IR1", {{"subdbtype", "'Gundry CISC'"}});
         // Differs from the old name by one added letter: a match on the beginning of the text
         // would wrongly change it.
         f.row("inforesource", "IR2", {{"subdbtype", "'Gundry CISCO'"}});
     },
     {{"SELECT rztid, subdbtype FROM {inforesource} ORDER BY rztid", "IR1=Gundry RISC;IR2=Gundry CISCO"}}},
    {"S3DropsTheChildStepRelations", S::S3,
     [](F& f) {
         // The second relation starts at the same step, so the relation's name must decide and not
         // its source.
         f.link("BV_TO_ChildBV", "B1", "B2");
         f.link("BV_TO_Map", "B1", "M1");
     },
     {{kRelations, "BV_TO_Map=B1=M1"}}},
    {"S4GivesEmptyDecimalSymbolsAPoint", S::S4,
     [](F& f) {
         // Only the empty symbol is filled in; a comma that was already chosen stays.
         f.row("dataresource", "D1", {{"decimalsymbol", "''"}});
         f.row("dataresource", "D2", {{"decimalsymbol", "','"}});
     },
     {{"SELECT rztid, decimalsymbol FROM {dataresource} ORDER BY rztid", "D1=.;D2=,"}}},
    {"S5SetsTheArchitectureLevelOfReplicatedTables", S::S5,
     [](F& f) {
         f.row("dataresource", "D1", {{"repl_enabled", "1"}, {"archlevel", "'0701'"}});
         // Has the same old level as D1, so the replication flag alone makes the difference.
         f.row("dataresource", "D2", {{"repl_enabled", "0"}, {"archlevel", "'0701'"}});
     },
     {{"SELECT rztid, archlevel FROM {dataresource} ORDER BY rztid", "D1=0801;D2=0701"}}},
    {"S6SetsTheCaptureSchemaOfReplicatedTables", S::S6,
     [](F& f) {
         f.row("dataresource", "D1", {{"repl_enabled", "1"}, {"captureschema", "'OLD'"}});
         // The value 2 shows that the statement asks for exactly 1 and not for any value other
         // than 0.
         f.row("dataresource", "D2", {{"repl_enabled", "2"}, {"captureschema", "'OLD'"}});
     },
     {{"SELECT rztid, captureschema FROM {dataresource} ORDER BY rztid", "D1=JVB;D2=OLD"}}},
    // The lowest-id owner of an input table; a step without input tables,
    // or whose tables no source owns, keeps its source.
    {"S7PointsEachStepAtTheLowestOwnerOfItsInputs", S::S7,
     [](F& f) { stepsAndTables(f, "BV_TO_Input_DR", "BV_TO_SourceIR"); },
     {{"SELECT source_rztid, target_rztid FROM {relationship} WHERE relation_name = 'BV_TO_SourceIR' ORDER BY 1",
       "B1=I3;B2=IY;B3=IZ"}}},
    {"S8PointsEachStepAtTheLowestOwnerOfItsOutputs", S::S8,
     [](F& f) {
         stepsAndTables(f, "BV_TO_Output_DR", "BV_TO_TargetIR");
         // Has the same step as a relation that is to be changed, so a statement that overlooked
         // the relation's name would overwrite IQ.
         f.link("BV_TO_SourceIR", "B1", "IQ");  // another kind of relation
     },
     {{"SELECT source_rztid, target_rztid FROM {relationship} WHERE relation_name = 'BV_TO_TargetIR' ORDER BY 1",
       "B1=I3;B2=IY;B3=IZ"},
      {"SELECT target_rztid FROM {relationship} WHERE relation_name = 'BV_TO_SourceIR'", "IQ"}}},
    {"S9RetypesTheSources", S::S9,
     [](F& f) {
         f.row("inforesource", "IR1", {{"dbtype", "'KVT Family'"}});
         // The new type must not reach a source whose type is only the beginning of the old text.
         f.row("inforesource", "IR2", {{"dbtype", "'KVT'"}});
     },
     {{"SELECT rztid, dbtype FROM {inforesource} ORDER BY rztid", "IR1=Generic ODBC;IR2=KVT"}}},
    // C1's table D5 is no input of B1 any more; C2's table D1 is.
    {"S10DeletesCorrelationsOfTablesThatAreNoInput", S::S10,
     [](F& f) {
         f.row("correlation", "C1");
         f.row("correlation", "C2");
         // D1 is the only input of B1. C1 hangs on D5 and goes, C2 hangs on D1 and stays, although
         // both are linked to the step.
         f.link("BV_TO_Input_DR", "B1", "D1");
         f.link("BV_TO_Correlation", "B1", "C1");
         f.link("BV_TO_Correlation", "B1", "C2");
         f.link("DR_TO_Correlation", "D5", "C1");
         f.link("DR_TO_Correlation", "D1", "C2");
     },
     {{"SELECT rztid FROM {correlation} ORDER BY rztid", "C2"}}},
    {"S11DeletesStepLinksToMissingCorrelations", S::S11,
     [](F& f) {
         f.row("correlation", "C2");
         f.link("BV_TO_Correlation", "B1", "C1");
         f.link("BV_TO_Correlation", "B1", "C2");
         // Points at the missing C1 too, but from a table. It has to survive here, because
         // removing that kind is the work of S12.
         f.link("DR_TO_Correlation", "D1", "C1");
     },
     {{kRelations, "BV_TO_Correlation=B1=C2;DR_TO_Correlation=D1=C1"}}},
    {"S12DeletesTableLinksToMissingCorrelations", S::S12,
     [](F& f) {
         f.row("correlation", "C2");
         f.link("DR_TO_Correlation", "D1", "C1");
         f.link("DR_TO_Correlation", "D1", "C2");
         // The mirror of the case before: the step's link to the missing C1 is left alone.
         f.link("BV_TO_Correlation", "B1", "C1");
     },
     {{kRelations, "BV_TO_Correlation=B1=C1;DR_TO_Correlation=D1=C2"}}},
    // Seven kinds of column relations whose column A9 is gone; A1 is there,
    // and BV_TO_Map is no column relation.
    {"S13DeletesTheRelationsOfDeletedColumns", S::S13,
     [](F& f) {
         f.row("attribute", "A1");
         // Each kind gets one link to the missing column and one to the existing one. Of the 14
         // links the 7 to A1 remain.
         for (const char* r : {"Attr_TO_MapIn_Rel", "Attr_TO_MapOut_Rel", "DR_TO_Attr_Rel", "AttLink1_TO_Attr_Rel",
                               "AttLink2_TO_Attr_Rel", "Attr_TO_PKeyMap_Rel", "Attr_TO_FKeyMap_Rel"}) {
             f.link(r, "X1", "A9");
             f.link(r, "X1", "A1");
         }
         f.link("BV_TO_Map", "X1", "A9");
     },
     {{"SELECT count(*) FROM {relationship} WHERE target_rztid = 'A1'", "7"},
      {"SELECT relation_name FROM {relationship} WHERE target_rztid = 'A9'", "BV_TO_Map"}}},
    {"S14DeletesMapsThatNoStepOwns", S::S14,
     [](F& f) {
         f.row("map", "M1");
         f.row("map", "M2");
         f.link("BV_TO_Map", "M1", "B1");
         f.link("Map_TO_BV", "M2", "B1");
     },
     {{"SELECT rztid FROM {map} ORDER BY rztid", "M1"}}},
    {"S15DeletesMapCorrelationsOfMissingMaps", S::S15,
     [](F& f) {
         f.row("map", "M1");
         // No correlation row exists, so both links dangle at that end. Only the missing map M2
         // may cost a link its place.
         f.link("MAP_TO_Correlation", "M1", "C1");
         f.link("MAP_TO_Correlation", "M2", "C1");
     },
     {{kRelations, "MAP_TO_Correlation=M1=C1"}}},
    {"S16DeletesMapCorrelationsOfMissingCorrelations", S::S16,
     [](F& f) {
         f.row("correlation", "C1");
         // Here the map row is the one that does not exist. C1 is enough to keep the first link,
         // and the second goes because C2 is missing.
         f.link("MAP_TO_Correlation", "M1", "C1");
         f.link("MAP_TO_Correlation", "M1", "C2");
     },
     {{kRelations, "MAP_TO_Correlation=M1=C1"}}},
    {"S17DeletesMapInputsOfMissingMaps", S::S17,
     [](F& f) {
         f.row("map", "M1");
         f.link("Attr_TO_MapIn_Rel", "M1", "A1");
         f.link("Attr_TO_MapIn_Rel", "M2", "A1");
         // An output link of the same missing map stays, as the statement covers inputs only.
         f.link("Attr_TO_MapOut_Rel", "M2", "A1");
     },
     {{kRelations, "Attr_TO_MapIn_Rel=M1=A1;Attr_TO_MapOut_Rel=M2=A1"}}},
    {"S18RenamesTheOtherSubtype", S::S18,
     [](F& f) {
         f.row("inforesource", "IR1", {{"subdbtype", "'Strandmoor'"}});
         // The lower-case spelling is kept, so the comparison must be exact in case.
         f.row("inforesource", "IR2", {{"subdbtype", "'strandmoor'"}});
     },
     {{"SELECT rztid, subdbtype FROM {inforesource} ORDER BY rztid", "IR1=KVT Family;IR2=strandmoor"}}},
    {"S19RunsPopulationType12OnTheDefaultSite", S::S19,
     [](F& f) {
         f.row("agentsite", "AS1", {{"ZQdefault", "0"}});
         // The flag marks AS2 as the default site. In this relation the site is the source and the
         // step the target, so B1's link changes its source from AS1 to AS2.
         f.row("agentsite", "AS2", {{"ZQdefault", "1"}});
         f.row("businessview", "B1", {{"populationType", "12"}});
         f.row("businessview", "B2", {{"populationType", "3"}});
         f.link("BV_TO_AgentSite", "AS1", "B1");
         // B2 has another population type and therefore stays on the site that is not the default.
         f.link("BV_TO_AgentSite", "AS1", "B2");
     },
     {{kRelations, "BV_TO_AgentSite=AS1=B2;BV_TO_AgentSite=AS2=B1"}}},
    // Without a default site, the steps keep theirs.
    {"S19WithoutADefaultSiteChangesNothing", S::S19,
     [](F& f) {
         // With no site flagged there is nothing to move B1 to, and its link must be neither
         // emptied nor deleted.
         f.row("agentsite", "AS1", {{"ZQdefault", "0"}});
         f.row("businessview", "B1", {{"populationType", "12"}});
         f.link("BV_TO_AgentSite", "AS1", "B1");
     },
     {{kRelations, "BV_TO_AgentSite=AS1=B1"}}},
    // B1's instance X1 is of program P1; B2 has no instance.
    {"S20SetsTheProgramOfEachStepsInstance", S::S20,
     [](F& f) {
         f.row("progfunc2", "P1");
         f.row("businessview", "B1", {{"progfuncid", "'OLD'"}});
         f.row("businessview", "B2", {{"progfuncid", "'OLD'"}});
         // The program is reached in two hops, from step B1 to instance X1 and from X1 to program
         // P1. This and the next link are those hops.
         f.link("BV_TO_AggregFunc", "B1", "X1");
         f.link("UDP_TO_AggreFuncs", "X1", "P1");
         // An instance that no step uses, so P2 must not turn up in any step.
         f.link("UDP_TO_AggreFuncs", "X2", "P2");
     },
     {{"SELECT rztid, progfuncid FROM {businessview} ORDER BY rztid", "B1=P1;B2=OLD"}}},
    // Program P1 is in group G7 (group type 7); ten blanks, ten X and an
    // excluded program are left, as is a program in no group.
    {"S21GivesStepsTheirProgramsGroupType", S::S21,
     [](F& f) {
         f.row("udpgroup", "G7", {{"groupType", "7"}});
         f.row("progfunc2", "P1", {{"programname", "'MINE'"}});
         f.row("progfunc2", "P2", {{"programname", "'BXWNXZQD'"}});
         f.row("progfunc2", "P3", {{"programname", "'MINE3'"}});
         f.link("UDP_TO_Grouping", "P1", "G7");
         // P2 is in the same group as P1, so step B4 keeps its type only because of the program's
         // name.
         f.link("UDP_TO_Grouping", "P2", "G7");
         f.link("UDP_TO_Grouping", "B9", "G7");
         // The program values carry their SQL quotes. Every step starts with type 1, so B1's 7 can
         // only come from its group: P1 is linked to G7, whose groupType is 7. P3 is linked to no
         // group and B5 keeps 1.
         for (const auto& [step, program] : {std::pair{"B1", "'P1'"}, {"B2", "'          '"}, {"B3", "'XXXXXXXXXX'"},
                                             {"B4", "'P2'"}, {"B5", "'P3'"}})
             f.row("businessview", step, {{"progfuncid", program}, {"populationType", "1"}, {"bvtype", "0"}});
     },
     {{"SELECT rztid, populationType FROM {businessview} ORDER BY rztid", "B1=7;B2=1;B3=1;B4=1;B5=1"}}},
    {"S22MakesPopulationType11StepType3", S::S22,
     [](F& f) {
         f.row("businessview", "B1", {{"populationType", "11"}, {"bvtype", "1"}});
         // Starts with the same bvtype as B1, so the population type alone selects the row.
         f.row("businessview", "B2", {{"populationType", "10"}, {"bvtype", "1"}});
     },
     {{"SELECT rztid, bvtype FROM {businessview} ORDER BY rztid", "B1=3;B2=1"}}},
    {"S23DropsThePreCascades", S::S23,
     [](F& f) {
         f.link("BV_PRECASCADE_TO_BV", "B1", "B2");
         // The relation of the opposite kind between the same two steps is kept.
         f.link("BV_POSTCASCADE_TO_BV", "B1", "B2");
     },
     {{kRelations, "BV_POSTCASCADE_TO_BV=B1=B2"}}},
};

// The load programs' parameters: P1 the replace load, P2 the insert load,
// P3 a replace load of a step (unique key not "ProgFunc"); each with
// parameters of order 2, 3 and 4.
void loadPrograms(F& f) {
    // P1 and P3 share the class name and differ in the unique key, while P1 and P2 share the key
    // and differ in the class name. A statement therefore has to test both columns to hit a single
    // program.
    f.row("progfunc2", "P1", {{"beanclassname", "'HUVEKLoadReplace'"}, {"uniquekey", "'ProgFunc'"}});
    f.row("progfunc2", "P2", {{"beanclassname", "'HUVEKLoadInsert'"}, {"uniquekey", "'ProgFunc'"}});
    f.row("progfunc2", "P3", {{"beanclassname", "'HUVEKLoadReplace'"}, {"uniquekey", "'S1AggreFunc'"}});
    for (const char* program : {"P1", "P2", "P3"})
        for (int order : {2, 3, 4}) {
            // Ids are built from program and order, such as P1R3 for the third parameter of P1, so
            // an answer names the row that changed.
            const std::string id = std::string(program) + "R" + std::to_string(order);
            f.row("progparm", id.c_str(), {{"orderno", std::to_string(order)}, {"parmdatalong", "'old'"}});
            f.link("ProgParm_TO_ProgFunc", program, id.c_str());
        }
}
// Lists only rows that no longer hold the starting text. One row in the answer thus also proves
// that the other eight of the nine parameters were left alone.
const char* const kLoadParms = "SELECT rztid, parmdatalong FROM {progparm} WHERE parmdatalong <> 'old' ORDER BY rztid";

const Case kLoadCases[] = {
    {"S24SetsTheReplaceLoadsThirdParameter", S::S24, loadPrograms,
     {{kLoadParms, "P1R3=FLDDLM('','') RCDDLM(*ALL)"}}},
    {"S25SetsTheInsertLoadsFourthParameter", S::S25, loadPrograms,
     {{kLoadParms, "P2R4=FLDDLM('','') RCDDLM(*ALL)"}}},
};

// GoogleTest builds a new fixture object for every case, so each one starts on a database object
// of its own and sees no rows of another case.
class MigrationStatementCase : public ::testing::TestWithParam<Case> {
protected:
    F f;
};

TEST_P(MigrationStatementCase, ChangesItsRowsAndLeavesTheOthers) {
    const Case& k = GetParam();
    // Without this wrapper a failed insert would end only the helper, and the statement would then
    // be judged on half a fixture.
    ASSERT_NO_FATAL_FAILURE(k.fixture(f));
    // Commits the fixture, so that its rows no longer depend on the transaction in which the
    // statement runs.
    ASSERT_EQ(f.c().commit(), 0);
    // Both runs are checked against the same answers, so a statement that changes its own result
    // again, or fails when no row is left to change, is caught in run 2.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const ZQRC rc = runMigrationStatement(f.c(), f.db.prefix(), k.statement);
        ASSERT_EQ(rc, 0) << everything(rc);
        for (const auto& [query, expected] : k.after) EXPECT_EQ(f.read(query), expected) << query;
    }
    EXPECT_EQ(f.c().rollback(), 0);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }
// The name function puts the case's name in place of a running index, so one case can be picked
// with a test filter.
INSTANTIATE_TEST_SUITE_P(FixUps, MigrationStatementCase, ::testing::ValuesIn(kCases), caseName);
INSTANTIATE_TEST_SUITE_P(Loads, MigrationStatementCase, ::testing::ValuesIn(kLoadCases), caseName);

class MigrationStatementCatalogue : public ::testing::Test {
protected:
    F f;
};

// Every fix-up runs on an empty database (no row: success); every text is
// under the prefix.
TEST_F(MigrationStatementCatalogue, EveryFixUpFindsNothingToDoOnAnEmptyDatabase) {
    // Counts through the enumerators, which relies on S1 being 0 and on the values up to S25
    // having no gap. A statement added after S25 needs a new upper bound here.
    for (int n = 0; n <= static_cast<int>(S::S25); ++n) {
        const S statement = static_cast<S>(n);
        ZQSTRING sql;
        ASSERT_EQ(migrationStatementText(f.c(), f.db.prefix(), statement, sql), 0);
        EXPECT_NE(text(sql).find(text(f.db.prefix()) + "."), std::string::npos) << text(sql);
        const ZQRC rc = runMigrationStatement(f.c(), f.db.prefix(), statement);
        EXPECT_EQ(rc, 0) << "S" << n + 1 << " " << everything(rc);
    }
    ZQSTRING sql;
    // The prefix becomes part of the SQL text, so one that is not a plain name must already fail
    // when the text is built.
    EXPECT_NE(migrationStatementText(f.c(), "RZT; DROP TABLE x", S::S1, sql), 0);
    EXPECT_EQ(f.c().rollback(), 0);
}

// I1 to I6 on a database without those indexes, twice: the second run
// meets indexes that exist; the indexes are unique.
TEST_F(MigrationStatementCatalogue, TheIndexStatementsRunTwice) {
    // The complete schema brings these indexes along, so they have to go first; otherwise the
    // first run would not create anything.
    for (const char* index : {"DATARESOURCE1", "DATARESOURCE3", "ATTRIBUTE1", "ATTRIBUTE3", "key1", "key3"}) {
        ZQSTRING sql;
        ASSERT_EQ(f.c().dialect().dropIndex(f.db.prefix(), index, sql), 0);
        ASSERT_EQ(f.c().executeDrop(sql), 0) << index;
    }
    ASSERT_EQ(f.c().commit(), 0);
    // Run 1 creates the six indexes and run 2 finds them in place. Both must return 0, so an index
    // that exists counts as success.
    for (int run = 1; run <= 2; ++run)
        for (S statement : {S::I1, S::I2, S::I3, S::I4, S::I5, S::I6}) {
            const ZQRC rc = runMigrationStatement(f.c(), f.db.prefix(), statement);
            EXPECT_EQ(rc, 0) << "run " << run << " " << everything(rc);
        }
    ASSERT_EQ(f.c().commit(), 0);
    // The copy below needs a row to duplicate; on an empty table it would insert nothing and could
    // not break the index.
    ASSERT_NO_FATAL_FAILURE(f.row("dataresource", "D1"));
    const ZQRC twice = f.db.exec(f.sql("INSERT INTO {dataresource} SELECT * FROM {dataresource}"));
    EXPECT_NE(twice, 0);  // DATARESOURCE1 keeps ids unique
    EXPECT_EQ(f.c().rollback(), 0);
}

// K1 to K15 are the upgrade list's last fifteen entries.
TEST_F(MigrationStatementCatalogue, TheReleaseEightColumnsAreTheLastOfTheUpgrade) {
    const auto k = releaseEightColumns();
    // The positions below count from 0, so k[12] is K13 and k[13] is K14.
    ASSERT_EQ(k.size(), 15u);
    EXPECT_EQ(std::string(k.front().column), "createPrimaryKeyFlag");
    EXPECT_EQ(std::string(k[12].column), "DEPENDENCYFLAG");
    EXPECT_EQ(k[12].number, 1);
    EXPECT_EQ(k[13].number, 10);
    EXPECT_EQ(std::string(k.back().type), "VARCHAR(1)");
    // On a current database every column is there: nothing changes.
    ASSERT_EQ(qmdtest::createCommonControlTables(f.db), 0);
    // The value 77 is a marker: a column dropped and added again would lose it.
    ASSERT_NO_FATAL_FAILURE(f.row("dataresource", "D1", {{"fileRowCount", "77"}}));
    ASSERT_EQ(addReleaseEightColumns(f.c(), f.db.prefix()), 0);
    EXPECT_EQ(f.read("SELECT fileRowCount FROM {dataresource}"), "77");
    EXPECT_EQ(f.c().rollback(), 0);
}

}  // namespace
