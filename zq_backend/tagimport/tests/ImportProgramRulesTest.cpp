// The import of program definitions and their parameters: every parameter
// read back, the limits, the program type, a built-in definition updated in
// place, the relations of a program, and password parameters that take no
// value from the file.
#include <gtest/gtest.h>

#include <functional>

#include "ProgFunc.h"
#include "ProgParm.h"
#include "ZQLIST.h"
#include "importtesting.h"
#include "qmdfailure.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// A program of type 2 with its name and further parameters.
Lines program(const std::string& name, std::initializer_list<std::string> more = {}) {
    return object("RZTPROGF", {"NAME(" + name + ")", "PGMNAME(" + name + ".exe)", "PGMTYPE(2)"}, more);
}

Lines parameter(const std::string& id, int order, const std::string& data, int type = CHARACTER) {
    return object("RZTPARM", {"PRMID(" + id + ")", "NAME(P" + id + ")", "PRMORDER(" + std::to_string(order) + ")",
                              "PRMDATA(" + data + ")", "PRMTYPE(" + std::to_string(type) + ")"});
}

Lines hasParameter(const std::string& programName, const std::string& id) {
    return relation("RZTPROGF", "NAME(" + programName + ")", "RZTPARM", "PRMID(" + id + ")");
}

class ImportProgramRules : public ImportTest {
protected:
    void SetUp() override {
        programType(2);
        programType(kStoredProcedureKind);
    }
    // The parameter values of the stored program, by order number.
    std::string parameters(const char* programName) {
        ProgFunc p;
        EXPECT_EQ(p.retrieve(programName), 0);
        ZQRC rc;
        std::string values;
        ZQLIST<ProgParm*>* list = p.getProgParmList(rc);
        EXPECT_EQ(rc, 0);
        for (std::size_t i = 0; list != nullptr && i < list->entries(); ++i) values += text((*list)[i]->getParmData()) + ",";
        return values;
    }
};

TEST_F(ImportProgramRules, EveryParameterIsReadBackInItsForm) {
    ASSERT_EQ(import(tagFile({program("Copy '('fast')'",
                                      {"PGMFCNAM(fn'('x')')", "SHRTDESC(a:NL. b)", "LONGDESC(c:TAB. d)",
                                       "PGMCONTA(ops '('2')')", "USERID(u'('1')')", "PGMBEAN(com.x.Bean)"}),
                              parameter("1", 7, "a '('b')':NL. c", NUMERIC), hasParameter("Copy '('fast')'", "1")})),
              0)
        << importLog();
    ProgFunc p;
    ASSERT_EQ(p.retrieve("Copy (fast)"), 0);
    ZQRC rc;
    ProgType* type = p.getProgTypeObj(rc);
    ASSERT_NE(type, nullptr);
    ZQLIST<ProgParm*>* parms = p.getProgParmList(rc);
    ASSERT_EQ(parms->entries(), 1u);
    ProgParm& parm = *(*parms)[0];
    expectReadBack({
        {"PGMNAME", [&] { return text(p.getProgramName()); }, "Copy (fast).exe"},
        {"PGMTYPE", [&] { return std::to_string(type->getProgNum()); }, "2"},
        {"PGMFCNAM raw", [&] { return text(p.getFuncName()); }, "fn'('x')'"},
        {"SHRTDESC", [&] { return text(p.getShortDescription()); }, "a\nb"},
        {"LONGDESC", [&] { return text(p.getLongDescription(rc)); }, "c\td"},
        {"PGMCONTA", [&] { return text(p.getContact()); }, "ops (2)"},
        {"USERID raw", [&] { return text(p.getUserid()); }, "u'('1')'"},
        {"PGMBEAN", [&] { return text(p.getBeanClassName()); }, "com.x.Bean"},
        {"parameter NAME", [&] { return text(parm.getName()); }, "P1"},
        {"PRMORDER", [&] { return std::to_string(parm.getOrderNo()); }, "7"},
        {"PRMDATA text", [&] { return text(parm.getParmData()); }, "a (b):NL. c"},
        {"PRMTYPE", [&] { return std::to_string(parm.getParmDataType()); }, "1"},
    });
}

TEST_F(ImportProgramRules, AValueOverItsLimitFailsWith3110NamingTheParameter) {
    expectOverLimit({
        {program("P1", {"PGMFCNAM(" + std::string(81, 'f') + ")"}), "PGMFCNAM"},
        {program("P1", {"PGMCONTA(" + std::string(65, 'c') + ")"}), "PGMCONTA"},
        {program("P1", {"USERID(" + std::string(129, 'u') + ")"}), "USERID"},
        {program("P1", {"PGMNAME(" + std::string(241, 'p') + ")"}), "PGMNAME"},
        {program("P1", {"SHRTDESC(" + std::string(255, 's') + ")"}), "SHRTDESC"},
        {object("RZTPARM", {"PRMID(1)", "NAME(" + std::string(81, 'n') + ")"}), "NAME"},
    });
    EXPECT_EQ(number("SELECT count(*) FROM " + table("progfunc2")), 0);
}

TEST_F(ImportProgramRules, AProgramNumberWithoutAProgramTypeFailsWith13235) {
    for (const char* number : {"9999", "99999999999"}) {
        const ZQRC rc = import(tagFile({object("RZTPROGF", {"NAME(P1)", "PGMNAME(p)", std::string("PGMTYPE(") + number + ")"})}));
        EXPECT_EQ(rc, tagcode::kNoProgramType) << number;
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsImport);
        EXPECT_EQ(text(rc.GetMethodName()), "ProgFunc_set");
        EXPECT_EQ(text(rc.GetExecutableName()), "EUIZQOBJ");
    }
}

TEST_F(ImportProgramRules, WithoutPGMTYPEAStoredProgramKeepsItsTypeAndANewOneIsRefused) {
    ASSERT_EQ(import(tagFile({program("P1")})), 0) << importLog();
    ASSERT_EQ(import(tagFile({object("RZTPROGF", {"NAME(P1)", "PGMNAME(other)"})})), 0) << importLog();
    ProgFunc p;
    ASSERT_EQ(p.retrieve("P1"), 0);
    ZQRC rc;
    ProgType* type = p.getProgTypeObj(rc);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getProgNum(), 2);
    EXPECT_EQ(text(p.getProgramName()), "other");
    EXPECT_EQ(import(tagFile({object("RZTPROGF", {"NAME(P2)", "PGMNAME(p2)"})})), qmd::kNoProgramType);
    EXPECT_EQ(number("SELECT count(*) FROM " + table("progfunc2")), 1);
}

TEST_F(ImportProgramRules, AProgramImportedAgainIsUpdatedAndItsParametersReplaced) {
    const Lines first = tagFile({program("P1", {"PGMCONTA(old)"}), parameter("1", 1, "a"), parameter("2", 2, "b"),
                                 hasParameter("P1", "1"), hasParameter("P1", "2")});
    ASSERT_EQ(import(first), 0) << importLog();
    EXPECT_EQ(parameters("P1"), "a,b,");
    ASSERT_EQ(import(tagFile({program("P1", {"PGMCONTA(new)"}), parameter("1", 1, "c"), hasParameter("P1", "1")})), 0)
        << importLog();
    EXPECT_EQ(parameters("P1"), "c,");
    ProgFunc p;
    ASSERT_EQ(p.retrieve("P1"), 0);
    EXPECT_EQ(text(p.getContact()), "new");
    EXPECT_EQ(number("SELECT count(*) FROM " + table("progfunc2")), 1);
    EXPECT_EQ(number("SELECT count(*) FROM " + table("progparm")), 1);
}

TEST_F(ImportProgramRules, ABuiltInProgramIsMatchedByNameAndStaysBuiltIn) {
    ProgFunc builtIn;
    ASSERT_EQ(builtIn.setName("Clean Data"), 0);
    ASSERT_EQ(builtIn.setProgramName("clean"), 0);
    ASSERT_EQ(builtIn.setJQZDefined(1), 0);
    ASSERT_EQ(builtIn.create(true), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(import(tagFile({program("Clean Data", {"PGMCONTA(user copy)"})})), 0) << importLog();
    ProgFunc p;
    ASSERT_EQ(p.retrieve("Clean Data"), 0);
    EXPECT_EQ(p.getDIRId().toString(), builtIn.getDIRId().toString()) << "updated, not created again";
    EXPECT_EQ(p.getJQZDefined(), 1);
    EXPECT_EQ(text(p.getContact()), "user copy");
    EXPECT_EQ(number("SELECT count(*) FROM " + table("progfunc2")), 1);
}

TEST_F(ImportProgramRules, APasswordParameterStoresNoValueAndNoLogShowsIt) {
    ASSERT_EQ(import(tagFile({program("P1"), parameter("1", 1, "Tag-Secret-7", PASSWORD), parameter("2", 2, "plain"),
                              hasParameter("P1", "1"), hasParameter("P1", "2")})),
              0)
        << importLog();
    EXPECT_EQ(parameters("P1"), ",plain,");
    const std::string log = importLog();
    EXPECT_EQ(log.find("Tag-Secret-7"), std::string::npos) << log;
    EXPECT_NE(log.find("parm: PRMDATA(xxxxx)"), std::string::npos);
    EXPECT_NE(log.find("the value of password parameter P1 was not imported"), std::string::npos);
    EXPECT_NE(log.find("parm: PRMDATA(plain)"), std::string::npos);
}

// What agents run comes from the tag file as it stands; at the default trace
// level none of it reaches the standard output, where the trace goes.
TEST_F(ImportProgramRules, TheCommandsOfAgentsAreStoredAsGivenAndNotTraced) {
    const Lines file = tagFile({object("RZTAGENT", {"NAME(SITE7)", "AGTMODNM(mod-7 --x)", "AGTHOST(host-7)",
                                                    "AGTUSRID(user-7)"}),
                                object("RZTPROGF", {"NAME(P7)", "PGMNAME(/opt/run-7.sh '('a')')", "PGMTYPE(2)"}),
                                parameter("1", 1, "--data-7 ;rm"), hasParameter("P7", "1")});
    testing::internal::CaptureStdout();
    const ZQRC rc = import(file);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << importLog();
    for (const char* value : {"mod-7", "host-7", "user-7", "run-7", "data-7"})
        EXPECT_EQ(out.find(value), std::string::npos) << value << " in " << out;
    ProgFunc p;
    ASSERT_EQ(p.retrieve("P7"), 0);
    EXPECT_EQ(text(p.getProgramName()), "/opt/run-7.sh (a)");
    EXPECT_EQ(parameters("P7"), "--data-7 ;rm,");
    EXPECT_EQ(rows("SELECT siteHostName, siteUserId, modulename FROM " + table("agentsite")),
              "host-7/user-7/mod-7 --x/\n");
}

TEST_F(ImportProgramRules, RelationsOfAProgram) {
    site("SITE1");
    const Lines p1 = program("P1");
    const RelationCase cases[] = {
        {.pair = "program to parameter",
         .objects = joined({p1, parameter("1", 1, "x")}),
         .relation = hasParameter("P1", "1"),
         .relationName = "ProgParm_TO_ProgFunc",
         .toMissing = hasParameter("P1", "9"),
         .missingCode = tagcode::kDefinedOnlyByObject,
         .repeatTolerated = false},
        {.pair = "program to agent site",
         .objects = p1,
         .relation = relation("RZTPROGF", "NAME(P1)", "RZTAGENT", "NAME(SITE1)"),
         .relationName = "UDP_TO_AgentSite",
         .toMissing = relation("RZTPROGF", "NAME(P1)", "RZTAGENT", "NAME(NOSITE)"),
         .missingCode = qmd::kNullObject},
        {.pair = "stored procedure to its source",
         .objects = joined({object("RZTPROGF", {"NAME(SP1)", "PGMNAME(sp1)", "PGMTYPE(4)"}), source("S1")}),
         .relation = relation("RZTPROGF", "NAME(SP1)", "DATABASE", "NAME(S1) DBNAME(DBS1)"),
         .relationName = "UDP_TO_IR",
         .toMissing = relation("RZTPROGF", "NAME(SP1)", "DATABASE", "NAME(S9) DBNAME(DBS9)"),
         .missingCode = qmd::kUnsetTarget},
    };
    for (const RelationCase& c : cases) checkRelationCase(c);
}

TEST_F(ImportProgramRules, AProgramRelatesNoOtherType) {
    const ZQRC rc = import(tagFile({program("P1"), object("RZTSCGRP", {"NAME(G1)"}),
                                    relation("RZTPROGF", "NAME(P1)", "RZTSCGRP", "NAME(G1)")}));
    expectUnhandledTarget(rc, "ProgFunc_addRel", "ProgFunc", "SecurityGroup");
}

}  // namespace
