// The conversion of the oldest layout's program rows: the standard
// parameter list; each row not marked yet a definition of the chosen agent
// site and program group with the type of its kind, the instance on the
// step it populated or the triggered program on the step that triggered it
// (with the steps it was triggered from), the row marked within its column;
// a marked row, a missing table, and a run after a failed one, which numbers
// its definitions after those the failed run made.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OwnedList.h"
#include "ProgFunc.h"
#include "oldprograms.h"
#include "releasethreeparts.h"
#include "releasethreetesting.h"

namespace {

using migtest::shipped;
using progtest::text;
using r6test::q;
using r6test::Rows;

// A parameter as the test reads it: name, order number, value.
using Parm = std::vector<std::string>;

std::vector<Parm> keywordParms() {
    return {{shipped(45028), "2", "&TDB"},  {shipped(45029), "3", "&TUID"}, {shipped(45036), "4", "&TPWD"},
            {shipped(45031), "5", "&TTBN"}, {shipped(45039), "6", "&BE"},   {shipped(45034), "7", "&SDB"},
            {shipped(45035), "8", "&SUID"}, {shipped(45036), "9", "&SPWD"}, {shipped(45038), "10", "&STBNS"}};
}

// The standard list for an old parameter string, in the order appended.
std::vector<Parm> standardParms(const std::string& userParms) {
    std::vector<Parm> all = keywordParms();
    if (!userParms.empty()) all.push_back({"Users parameters", "11", userParms});
    all.push_back({shipped(45026), "1", userParms.empty() ? "9" : "10"});
    return all;
}

// The list as a definition keeps it: by order number.
std::vector<Parm> byOrder(std::vector<Parm> parms) {
    std::sort(parms.begin(), parms.end(), [](const Parm& a, const Parm& b) { return std::stoi(a[1]) < std::stoi(b[1]); });
    return parms;
}

std::vector<Parm> read(ZQLIST<ProgParm*>& list) {
    std::vector<Parm> out;
    for (std::size_t i = 0; i < list.entries(); ++i) {
        ProgParm* p = list.at(i);
        out.push_back({text(p->getName()), std::to_string(p->getOrderNo()), text(p->getParmData())});
    }
    return out;
}

class OldProgramRowsParameters : public testing::TestWithParam<const char*> {};

TEST_P(OldProgramRowsParameters, TheStandardListForAnOldParameterString) {
    OwnedList<ProgParm> list;
    ASSERT_EQ(populateProgParmList(&list, GetParam()), 0);
    EXPECT_EQ(read(list), standardParms(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(ParameterStrings, OldProgramRowsParameters, testing::Values("", "a b", "'x' \"y\" äß"));

class OldProgramRows : public r3test::ReleaseThreeDatabase {
protected:
    void SetUp() override {
        oldProgramTable();
        agentSite = site("agent", OS_WINDOWS);
        programGroup = group("programs");
        for (int kind : {0, 1, 2}) types.push_back(type(("type " + std::to_string(kind)).c_str(), kind));
    }
    ZQRC convert() {
        qmd::MigrationSteps steps(db.connection(), db.prefix());
        return qmd::convertOldProgramRows(steps, *agentSite, *programGroup);
    }
    static std::string definitionName(int n) { return "User Defined Program " + std::to_string(n) + "  (ZQ Migrated)"; }
    std::string idOfDefinition(int n) {
        return value("SELECT TRIM(rztid) FROM " + t("progfunc2") + " WHERE uniqueKey = 'ProgFunc' AND name = " +
                     q(definitionName(n)));
    }
    // The definitions the conversion made: name, description, user id,
    // function name, program name and contact as the class reads them.
    Rows definitions() {
        Rows out;
        for (const auto& row : rows("SELECT name FROM " + t("progfunc2") + " WHERE uniqueKey = 'ProgFunc' ORDER BY name")) {
            ProgFunc d;
            EXPECT_EQ(d.retrieve(row[0]), 0) << row[0];
            out.push_back({text(d.getName()), text(d.getShortDescription()), text(d.getUserid()),
                           text(d.getFuncName()), text(d.getProgramName()), text(d.getContact())});
        }
        return out;
    }
    std::vector<Parm> parametersOf(int n) {
        ProgFunc d;
        EXPECT_EQ(d.retrieve(definitionName(n)), 0);
        ZQRC rc;
        ZQLIST<ProgParm*>* list = d.getProgParmList(rc);
        EXPECT_EQ(rc, 0);
        return read(*list);
    }
    // The old row's id, name, description, user id and function name.
    Rows oldRows() {
        return rows("SELECT TRIM(rztid), name, short_description, userid, funcName FROM " + t("progfunc") +
                    " ORDER BY rztid");
    }
    // With its trailing blanks, which the reader of the rows would drop.
    std::string oldDescription(const std::string& id) {
        const std::string ended =
            value("SELECT short_description || '|' FROM " + t("progfunc") + " WHERE rztid = " + q(id));
        return ended.substr(0, ended.size() - 1);
    }
    // The targets of the relation from the source, sorted.
    r6test::Names targets(const char* relation, const std::string& source) {
        r6test::Names out;
        for (const auto& row : rows("SELECT TRIM(target_rztid) FROM " + t("relationship") + " WHERE relation_name = '" +
                                    relation + "' AND source_rztid = " + q(source) + " ORDER BY target_rztid"))
            out.push_back(row[0]);
        return out;
    }

    std::unique_ptr<AgentSite> agentSite;
    std::unique_ptr<UDPGrouping> programGroup;
    std::vector<std::unique_ptr<ProgType>> types;
};

// A row that populated one step and was triggered by another becomes the
// first step's instance only; one triggered by a step, with the steps it was
// triggered from, that step's triggered program; one of no step a
// definition alone; a marked row stays as it is; a kind without a type
// leaves the definition without one. A second run converts nothing.
TEST_F(OldProgramRows, EachRowBecomesADefinitionWithItsInstance) {
    for (const char* s : {"S1", "S2", "S3", "S4", "S5"}) stepRow(s, std::string("step ") + s);
    oldProgram("O1", "loader", "loads", "a b", "PROG_EXE");
    oldProgram("O2", "notifier", "notifies", "", "PROG_CMD");
    oldProgram("O3", "plain", "of no step", "p", "PROG_DLL");
    oldProgram("O4", "done", "old ZQ MIGRATED x", "", "PROG_EXE");
    oldProgram("O5", "odd", "", "", "prog_exe");
    link("BV_TO_AggregFunc", "S1", "O1");
    link("BV_TO_TrigFunc", "S2", "O1");
    link("BV_TO_TrigFunc", "S3", "O2");
    link("BV_TO_TriggeredFrom", "S4", "O2");
    link("BV_TO_TriggeredFrom", "S5", "O2");
    const Rows old = oldRows();
    const auto before = rowCounts();

    const ZQRC rc = convert();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);

    // Definitions 1 to 4 for rows O1, O2, O3, O5, in the order of their ids.
    Rows want;
    int n = 0;
    for (const auto& row : old)
        if (row[0] != "O4") want.push_back({definitionName(++n), row[2], row[3], row[4], row[1], " "});
    EXPECT_EQ(definitions(), want);
    EXPECT_EQ(parametersOf(1), byOrder(standardParms("a b")));
    EXPECT_EQ(parametersOf(2), byOrder(standardParms("")));
    EXPECT_EQ(parametersOf(3), byOrder(standardParms("p")));
    EXPECT_EQ(parametersOf(4), byOrder(standardParms("")));
    const std::string site = progtest::idOf(*agentSite), group = progtest::idOf(*programGroup);
    std::string typeId[3];
    for (int kind : {0, 1, 2}) typeId[kind] = progtest::idOf(*types[kind]);
    const std::string kindType[] = {typeId[2], typeId[1], typeId[0], ""};  // EXE, CMD, DLL, none
    for (int d = 1; d <= 4; ++d) {
        SCOPED_TRACE(d);
        const std::string id = idOfDefinition(d);
        EXPECT_EQ(targets("UDP_TO_AgentSite", id), (r6test::Names{site}));
        EXPECT_EQ(targets("UDP_TO_Grouping", id), (r6test::Names{group}));
        EXPECT_EQ(targets("UDP_TO_ProgType", id),
                  kindType[d - 1].empty() ? r6test::Names{} : r6test::Names{kindType[d - 1]});
    }

    // S1 runs an instance of definition 1; S2 gets nothing of it.
    const r6test::Names instances = targets("BV_TO_AggregFunc", "S1");
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(targets("UDP_TO_AggreFuncs", instances[0]), (r6test::Names{idOfDefinition(1)}));
    EXPECT_EQ(value("SELECT TRIM(ProgFuncid) FROM " + t("businessview") + " WHERE rztid = 'S1'"), idOfDefinition(1));
    EXPECT_EQ(targets("BV_TO_TrigFunc", "S2"), (r6test::Names{"O1"}));
    // S3 triggers a program of definition 2, which S4 and S5 triggered.
    r6test::Names triggers = targets("BV_TO_TrigFunc", "S3");
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(targets("UDP_TO_TrigFuncs", triggers[0]), (r6test::Names{idOfDefinition(2)}));
    EXPECT_EQ(pairs("BV_TO_TriggeredFrom"), r6test::Names({"S4>" + triggers[0], "S4>O2", "S5>" + triggers[0], "S5>O2"}));

    // The rows are marked; the marked one is as it was.
    EXPECT_EQ(oldDescription("O1"), "loads ZQ MIGRATED ");
    EXPECT_EQ(oldDescription("O2"), "notifies ZQ MIGRATED ");
    EXPECT_EQ(oldDescription("O3"), "of no step ZQ MIGRATED ");
    EXPECT_EQ(oldDescription("O4"), "old ZQ MIGRATED x");
    EXPECT_EQ(oldDescription("O5"), " ZQ MIGRATED ");

    // Rows added: four definitions with 11, 10, 11 and 10 parameters, an
    // instance and a trigger with copies of theirs.
    auto want2 = before;
    want2["progfunc2"] += 4 + 2;
    want2["progparm"] += 11 + 10 + 11 + 10 + 11 + 10;
    EXPECT_EQ(rowCounts().at("progfunc2"), want2["progfunc2"]);
    EXPECT_EQ(rowCounts().at("progparm"), want2["progparm"]);

    const auto after = rowCounts();
    const std::vector<std::string> marked = older.rows("progfunc");
    ASSERT_EQ(convert(), 0);
    EXPECT_EQ(rowCounts(), after);
    EXPECT_EQ(older.rows("progfunc"), marked);
}

// A description that the mark would take past the column's 254 bytes is
// cut on a character boundary first; the definition takes the description
// within those bytes as well.
struct MarkCase {
    std::string description;
    std::string marked;
    std::string definition;
};

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class OldProgramRowsMarks : public OldProgramRows, public testing::WithParamInterface<MarkCase> {};

TEST_P(OldProgramRowsMarks, TheMarkFitsTheDescription) {
    const MarkCase& c = GetParam();
    oldProgram("O1", "long", c.description, "", "PROG_EXE");
    ASSERT_EQ(convert(), 0);
    EXPECT_EQ(oldDescription("O1"), c.marked);
    ASSERT_EQ(definitions().size(), 1u);
    EXPECT_EQ(definitions()[0][1], c.definition);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, OldProgramRowsMarks,
    testing::Values(MarkCase{times("a", 241), times("a", 241) + " ZQ MIGRATED ", times("a", 241)},
                    MarkCase{times("a", 242), times("a", 241) + " ZQ MIGRATED ", times("a", 242)},
                    MarkCase{times("\xc3\xa9", 120), times("\xc3\xa9", 120) + " ZQ MIGRATED ", times("\xc3\xa9", 120)},
                    MarkCase{times("\xc3\xa9", 121), times("\xc3\xa9", 120) + " ZQ MIGRATED ", times("\xc3\xa9", 121)},
                    // 400 bytes in 200 characters: more than a metadata object takes.
                    MarkCase{times("\xc3\xa9", 200), times("\xc3\xa9", 120) + " ZQ MIGRATED ", times("\xc3\xa9", 127)}));

// A run that failed in its third row (its mark refused) leaves that row's
// definition; the next run converts that row and the rest under the
// numbers after the highest one made, and marks each row once.
TEST_F(OldProgramRows, ARunAfterAFailedOneNumbersItsDefinitionsAfterThoseMade) {
    for (const char* o : {"O1", "O2", "O3", "O4", "O5"}) oldProgram(o, std::string("program ") + o, o, "", "PROG_EXE");
    ASSERT_EQ(db.refuseUpdates("progfunc", "program O3"), 0);
    const ZQRC failed = convert();
    EXPECT_NE(failed, 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(db.stopRefusing("progfunc"), 0);
    const ZQRC rc = convert();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    Rows names;
    for (const auto& d : definitions()) names.push_back({d[0], d[1]});
    EXPECT_EQ(names, (Rows{{definitionName(1), "O1"},
                           {definitionName(2), "O2"},
                           {definitionName(3), "O3"},  // of the failed run
                           {definitionName(4), "O3"},
                           {definitionName(5), "O4"},
                           {definitionName(6), "O5"}}));
    for (const char* o : {"O1", "O2", "O3", "O4", "O5"}) EXPECT_EQ(oldDescription(o), std::string(o) + " ZQ MIGRATED ");
}

// No old program table, or an empty one: the conversion has nothing to do.
TEST_F(OldProgramRows, AMissingOrEmptyTableEndsTheConversion) {
    const auto before = rowCounts();
    EXPECT_EQ(convert(), 0);
    exec("DROP TABLE " + t("progfunc"));
    EXPECT_EQ(convert(), 0);
    EXPECT_EQ(rowCounts(), before);
}

}  // namespace
