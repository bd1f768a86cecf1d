// The import of steps: every parameter read back in its form, the limits,
// the statement bytes from their side file, the step's relations and those
// of its relation kinds, the program instance it runs, and the merge of a
// step that the control database holds.
#include <gtest/gtest.h>

#include <functional>

#include "AggreFunc.h"
#include "BVAlias.h"
#include "BusinessView.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "ZQLIST.h"
#include "importtesting.h"
#include "qmdfailure.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// RZTBVTYP(2) comes before the parameters in more, so a test can override it by giving its own:
// with RZTBVTYP(5) in more the tag set holds both, and the later one decides the stored type.
Lines step(const std::string& name, std::initializer_list<std::string> more = {}) {
    return object("RZTSAVU", {"NAME(" + name + ")", "RZTBVTYP(2)"}, more);
}
Lines fromStep(const std::string& name, const std::string& targetType, const std::string& targetKeys) {
    return relation("RZTSAVU", "NAME(" + name + ")", targetType, targetKeys);
}
// A relation of one of the step's relation kinds.
Lines throughKind(const std::string& kind, const std::string& name, const std::string& targetType,
                  const std::string& targetKeys) {
    // The kind takes the place of RZTSAVU as the source type, but the key is still the NAME of the
    // step. The kind therefore selects which relation of that step is written: BVINPTBL and
    // BVHIDTBL with the same step and table give BV_TO_Input_DR and BV_TO_Hidden_DR.
    return relation(kind, "NAME(" + name + ")", targetType, targetKeys);
}
// The program file's name is derived from the program's, P1 giving P1.exe. PGMTYPE(2) refers to
// the program type that SetUp() stores.
Lines program(const std::string& name) {
    return object("RZTPROGF", {"NAME(" + name + ")", "PGMNAME(" + name + ".exe)", "PGMTYPE(2)"});
}
// Name, order and type are the same for each parameter made here. Two of them differ only in the
// id, by which relations name them, and in the data, by which a test tells which one was stored.
Lines parameter(const std::string& id, const std::string& data) {
    return object("RZTPARM", {"PRMID(" + id + ")", "NAME(DAYS)", "PRMORDER(1)", "PRMTYPE(1)", "PRMDATA(" + data + ")"});
}
// These are the keys by which a relation names the schedule. They have to repeat the values that
// schedule() gives its object, down to the microseconds; SCHHOUR is not among them.
const std::string kSchedule = "NAME(TIMED) SCHTYPE(3) SCHTIME(2004-02-03-06:30:00.000000)";
// A schedule of the step TIMED, in a file that carries the steps' schedules.
Lines schedule() {
    return object("RZTSCHED", {"NAME(TIMED)", "SCHTYPE(3)", "SCHTIME(2004-02-03-06:30:00.000000)", "SCHHOUR(06)"});
}

// A step's statement bytes of the given length: 0 to 255 over and over.
std::string statementBytes(std::size_t length) {
    std::string bytes(length, '\0');
    // The first byte is 0, so code that took the statement for a C string would see an empty one.
    // From 256 on the values start again: byte 300 is 300 % 256 = 44. Values above 127 may turn
    // negative as char, but their bits stay the same.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

class ImportStepRules : public ImportTest {
protected:
    // The files of these tests refer to the site, the group and the program type without defining
    // them, so they have to be stored before the run. SITE9 and G9 are the names that stay absent.
    void SetUp() override {
        site("SITE1");
        group("G1");
        programType(2);
    }
    // A warehouse with two tables, their columns, and the step.
    Lines withStep(const std::string& name = "STEP1") {
        // In the relation cases orders serves as the step's input and totals as its output. The
        // source is part of the same file, so each test can import the result by itself. Another
        // name gives a case a step of its own, such as TIMED or TARGETED.
        return joined({source("S1", {"ISWH(Y)"}), tableWithColumns("orders", {"id", "amount"}),
                       tableWithColumns("totals", {"id", "total"}), step(name)});
    }
    // The check is an EXPECT because ASSERT cannot be used in a function that returns a value. The
    // pointer is therefore set even when the step was not found, and a caller can use it without a
    // crash; the failure shows the name that was looked up.
    static std::unique_ptr<BusinessView> stored(const char* name) {
        auto s = std::make_unique<BusinessView>();
        EXPECT_EQ(s->retrieve(name), 0) << name;
        return s;
    }
    // The long texts of a step are fetched by a name of their own, such as "BVselect" or
    // "BVcreate". The return code is dropped here, so a text that could not be read shows up as a
    // wrong value in the comparison.
    static std::string longText(BusinessView& s, const char* name) {
        ZQRC rc;
        return text(s.getLongText(name, rc));
    }
    // The length is passed on explicitly because the bytes contain zeros. A step without statement
    // bytes may give a null pointer, from which no string can be built; it is turned into an empty
    // string, which the cases that store nothing expect.
    static std::string blob(BusinessView& s) {
        ZQRC rc;
        const unsigned char* data = s.getBLOBDATA(rc);
        const long length = s.getBLOBDATALength(rc);
        return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), length);
    }
};

TEST_F(ImportStepRules, EveryParameterIsReadBackInItsForm) {
    // RZTCREGN(Y) asks for a generated create statement, and the RZTCRERU after it brings a
    // statement in full. The text has to win, which leaves the generation flag at 0. RZTBVTYP is
    // not in this list since step() itself supplies it.
    ASSERT_EQ(import(tagFile({step("Sum '('1')'",
                                   {"SHRTDESC(a:NL. b '('c')')", "LONGDESC(d:TAB. e)", "RZTCMPOS(Y)", "RZTDRATN(Y)",
                                    "RZTCONTA(ops '('x')')", "RZTMAXED(7)", "RZTRTRYC(3)", "RZTRTRYI(5)", "RZTRQSCH(Y)",
                                    "UGUSTFLG(Y)", "DEPDFLAG(Y)", "UPDTSTMT(UPDATE t:NL. SET a = f'('1')')",
                                    "RZTSELGN(N)", "RZTSELST(SELECT f'('a')':TAB. FROM t)", "RZTCREGN(Y)",
                                    "RZTCRERU(CREATE TABLE t '('a INT')')", "RZTEXPOP(Y)", "RZTCRTAR(Y)", "RZTSQLW(2)",
                                    "RZTDIST(Y)", "RZTGROUP(Y)", "RZTGBCLS(GROUP BY a:NL. , b)", "RZTAVING(Y)",
                                    "RZTRQDAT(1)", "RZTGRANT(Y)", "RZTCOMIT(Y)", "RZTCROWS(250)", "HASSCHED(Y)",
                                    "RZTSQLFR(FROM t '('x')')", "MULTDRFL(Y)"})})),
              0)
        << importLog();
    auto s = stored("Sum (1)");
    ZQRC rc;
    // The getters return flags and counts of several integer types; passing them through long
    // gives them one printed form. Inside this test the lambda hides the number() with which the
    // other tests run a count query.
    const auto number = [](long n) { return std::to_string(n); };
    // Flags given as Y are read back as 1, except RZTCMPOS, whose getter asks the opposite
    // question: a composite step is not atomic, so it gives 0. Statements are converted like
    // descriptions: "UPDATE t:NL. SET a = f'('1')'" is stored as "UPDATE t\nSET a = f(1)", with
    // the quotes gone and the blank after ":NL." used up.
    expectReadBack({
        {"SHRTDESC", [&] { return text(s->getShortDescription()); }, "a\nb (c)"},
        {"LONGDESC", [&] { return text(s->getLongDescription(rc)); }, "d\te"},
        {"RZTCMPOS Y: composite", [&] { return number(s->isAtomic()); }, "0"},
        {"RZTDRATN Y: persistent", [&] { return number(s->isPersistentBVOnly()); }, "1"},
        {"RZTCONTA", [&] { return text(s->getContact()); }, "ops (x)"},
        {"RZTRTRYC", [&] { return number(s->getRetryCount(rc)); }, "3"},
        {"RZTRTRYI", [&] { return number(s->getRetryInterval(rc)); }, "5"},
        {"RZTRQSCH", [&] { return number(s->getByRequestSchedule()); }, "1"},
        {"UGUSTFLG", [&] { return number(s->getUserGenUpdateStmt()); }, "1"},
        {"DEPDFLAG", [&] { return number(s->getDependencyFlag()); }, "1"},
        {"UPDTSTMT", [&] { return longText(*s, "BVupdate"); }, "UPDATE t\nSET a = f(1)"},
        {"RZTSELGN", [&] { return number(s->getAutoGenSelectStmt()); }, "0"},
        {"RZTSELST", [&] { return longText(*s, "BVselect"); }, "SELECT f(a)\tFROM t"},
        {"RZTCRERU after RZTCREGN: not generated", [&] { return number(s->getAutoGenCreateStmtBVOnly()); }, "0"},
        {"RZTCRERU", [&] { return longText(*s, "BVcreate"); }, "CREATE TABLE t (a INT)"},
        {"RZTEXPOP", [&] { return number(s->getExternallyPopulated()); }, "1"},
        {"RZTCRTAR", [&] { return number(s->getCreateTarTabBVOnly()); }, "1"},
        {"RZTBVTYP", [&] { return number(s->getBVType()); }, "2"},
        {"RZTSQLW", [&] { return number(s->getSQLWarningBehavior()); }, "2"},
        {"RZTDIST", [&] { return number(s->getSelectDistinct()); }, "1"},
        {"RZTGROUP", [&] { return number(s->getGroupBy()); }, "1"},
        {"RZTGBCLS", [&] { return longText(*s, "BVgroupBy"); }, "GROUP BY a\n, b"},
        {"RZTAVING", [&] { return number(s->getHaving()); }, "1"},
        {"RZTRQDAT", [&] { return number(s->getDataNotPresentBehavior()); }, "1"},
        {"RZTGRANT", [&] { return number(s->getGrantToPublicBVOnly()); }, "1"},
        {"RZTCOMIT", [&] { return number(s->getCommitDelete()); }, "1"},
        {"RZTCROWS", [&] { return number(s->getCommitRowCount()); }, "250"},
        {"HASSCHED", [&] { return number(s->hasSchedules()); }, "1"},
        {"RZTSQLFR", [&] { return longText(*s, "BVfrompart"); }, "FROM t (x)"},
        {"MULTDRFL", [&] { return number(s->hasMultiDRLink()); }, "1"},
    });
}

// Values that each row takes only in one form.
TEST_F(ImportStepRules, ValuesOutsideARowsFormChangeNothing) {
    // The step is built through its own class and not by an import, so its flags start at 1
    // without help from the rules under test. Each value in the file below would show as a 0 if it
    // were applied. The commit ends this unit of work before the run begins its own.
    BusinessView old;
    ASSERT_EQ(old.setName("OLD"), 0);
    old.setBVType(2);
    ASSERT_EQ(old.setHasSchedules(1), 0);
    ASSERT_EQ(old.setAutoGenCreateStmt(1), 0);
    old.makePersistent();
    ASSERT_EQ(old.create(1), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    // The file uses the name of the stored step, so this run merges into it. The empty SHRTDESC
    // only has to be accepted, whereas the other three values each have a flag that is checked.
    ASSERT_EQ(import(tagFile({step("OLD", {"HASSCHED(N)", "RZTDRATN(n)", "SHRTDESC()", "RZTCRERU()"})})), 0)
        << importLog();
    // The step is read again into a new object, because old still holds the values set above
    // whatever the run did.
    auto s = stored("OLD");
    EXPECT_EQ(s->hasSchedules(), 1) << "HASSCHED(N) does not clear the flag";
    EXPECT_EQ(s->isPersistentBVOnly(), 1) << "RZTDRATN(n) is neither Y nor N";
    EXPECT_EQ(s->getAutoGenCreateStmtBVOnly(), 1) << "an empty RZTCRERU leaves the generated statement";
}

TEST_F(ImportStepRules, AValueOverItsLimitFailsWith3110NamingTheParameter) {
    // The base tag set is valid each time and just one value is too long, so the parameter named
    // in the error can only be that one. The description needs 255 characters to fail, the contact
    // 65 and the name 81.
    expectOverLimit({
        {step(std::string(81, 'n')), "NAME"},
        {step("S", {"RZTCONTA(" + std::string(65, 'c') + ")"}), "RZTCONTA"},
        {step("S", {"SHRTDESC(" + std::string(255, 's') + ")"}), "SHRTDESC"},
    });
    EXPECT_EQ(number("SELECT count(*) FROM " + table("businessview")), 0);
}

// An update step runs the program of bean class "SQLUpdStep".
TEST_F(ImportStepRules, AnUpdateStepTakesTheUpdateProgram) {
    // This is an EXPECT so that the test goes on: the same file is imported again below, and the
    // program stored in between is the only difference between failure and success.
    EXPECT_EQ(import(tagFile({step("UPD", {"RZTBVTYP(5)"})})), qmd::kNotFound) << "no update program yet";
    ProgFunc update;
    ASSERT_EQ(update.setName("SQL update"), 0);
    ASSERT_EQ(update.setBeanClassName("SQLUpdStep"), 0);
    ASSERT_EQ(update.create(1), 0);
    // The program has to be committed before the import, which looks it up as existing data.
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(import(tagFile({step("UPD", {"RZTBVTYP(5)"})})), 0) << importLog();
    auto s = stored("UPD");
    EXPECT_EQ(s->getBVType(), 5u);
    // The step refers to the program by its id, so the comparison is made with the very object
    // created above. A match in the program's name would not be enough.
    EXPECT_EQ(s->getProgFuncId(), update.getDIRId());
}

// "RZTSQLEN" announces the length; "RZTSQL" names side file n of the tag
// file, "import.n".
TEST_F(ImportStepRules, TheStatementBytesComeFromTheirSideFile) {
    // 100 * 1024 is 102400 bytes, the number the first case announces, and 400 full rounds of the
    // 256 byte values. Side file 2 gets just 10 bytes, too few for the 300 that its case asks for.
    // No file 9 is written.
    const std::string bytes = statementBytes(100 * 1024);
    folder.write("import.1", bytes);
    folder.write("import.2", bytes.substr(0, 10));
    // The braced lists live as long as this array because they are initialized in place. A copy of
    // a case that outlived the array would hold a parms that points at nothing, so the loop takes
    // its cases by reference.
    const struct {
        const char* what;
        std::initializer_list<std::string> parms;
        int code;
        std::string stored;
    } cases[] = {
        {"100 kB of bytes 0 to 255", {"RZTSQLEN(102400)", "RZTSQL(1)"}, 0, bytes},
        {"a prefix of the file", {"RZTSQLEN(300)", "RZTSQL(1)"}, 0, bytes.substr(0, 300)},
        {"RZTSQL before RZTSQLEN", {"RZTSQL(1)", "RZTSQLEN(300)"}, 0, ""},
        {"a length of 0", {"RZTSQLEN(0)", "RZTSQL(1)"}, 0, ""},
        {"a file shorter than the length", {"RZTSQLEN(300)", "RZTSQL(2)"}, tagcode::kTagFileOpen, ""},
        {"no such file", {"RZTSQLEN(300)", "RZTSQL(9)"}, tagcode::kTagFileOpen, ""},
        {"a number that is no number", {"RZTSQLEN(300)", "RZTSQL(../1)"}, tagcode::kParmNotClosed, ""},
    };
    // The order of the two parameters matters. When RZTSQL comes first no length is known yet, and
    // the run succeeds without storing bytes; a length of 0 ends the same way. With 300 announced,
    // file 1 gives its first 300 bytes and the rest is ignored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ZQRC rc = import(tagFile({object("RZTSAVU", {"NAME(BLOB)", "RZTBVTYP(2)"}, c.parms)}));
        // The check has to stop the test on a mismatch, since the code decides which of the two
        // branches below applies.
        ASSERT_EQ(rc, c.code) << importLog();
        // A failing case has to name the side file in its first token, including the case whose
        // number is not a number. Only the start of the path is compared, up to "import.", so one
        // check serves all of them. Such a run leaves no step, so the cleanup at the end of the
        // loop can be skipped.
        if (rc != 0) {
            EXPECT_EQ(text(rc.GetMethodName()), "BusinessView_set");
            EXPECT_NE(text(rc.token(0)).find(folder.file("import.")), std::string::npos) << text(rc.token(0));
            continue;
        }
        auto s = stored("BLOB");
        EXPECT_EQ(blob(*s), c.stored);
        // Every case uses the step name BLOB. Were the row left in place, the next run would merge
        // into it, and a case that expects no bytes could find those of the case before: after the
        // prefix case, 300 of them.
        ASSERT_EQ(db.exec("DELETE FROM " + db.table("businessview")), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }
}

// Relations that are accepted without effect have rowsAdded set to 0. The step's own relation to a
// security group is one of them, although BVNTFYSG with the same two keys does write a
// BV_NOTIFY_GROUPS row. A COLUMN as the target of BVOUTTBL is passed over as well, while the
// step's own relation to a column fails the run, as the next test shows.
TEST_F(ImportStepRules, RelationsOfAStepAndOfItsRelationKinds) {
    // A step takes a program instance that already belongs to a program. The objects therefore
    // hold the program, the instance and the relation between them, in this order, ahead of the
    // step's relation to K1.
    const Lines instance = joined({program("P1"), object("RZTAGGRF", {"PGMUNKEY(K1)"}),
                                   relation("RZTPROGF", "NAME(P1)", "RZTAGGRF", "PGMUNKEY(K1)")});
    // The second step is the target of the cascade relations, BVPOSTBV, BVFAILBV and BVPREBV. The
    // first two store a row and the last does not.
    const Lines next = step("NEXT");
    // The code for a missing table depends on the kind: output tables, BVOUTTBL and BVUDPOUT, give
    // kNotFound, while input and hidden tables give kOnlyReferenced. Column map, program instance,
    // column link and BVUDPOUT do not tolerate a repeated relation; the first two name
    // kDuplicateName as the code for it. The schedule needs CTRLINFO with SCHEXP(Y) at the head of
    // its file, and a schedule named like the step.
    const RelationCase cases[] = {
        {.pair = "step to alias",
         .objects = joined({withStep(), object("RZTBVALI", {"NAME(A1)"})}),
         .relation = fromStep("STEP1", "RZTBVALI", "NAME(A1)"),
         .relationName = "BV_TO_BVAlias",
         .toMissing = fromStep("STEP1", "RZTBVALI", "NAME(A9)"),
         .missingCode = tagcode::kDefinedOnlyByObject},
        {.pair = "step to schedule",
         .objects = joined({object("CTRLINFO", {"SCHEXP(Y)"}), withStep("TIMED"), schedule()}),
         .relation = fromStep("TIMED", "RZTSCHED", kSchedule),
         .relationName = "BV_TO_Schedule"},
        {.pair = "step to its warehouse target",
         .objects = withStep(),
         .relation = fromStep("STEP1", "DATABASE", "NAME(S1) DBNAME(DBS1)"),
         .relationName = "BV_TO_TargetIR",
         .toMissing = fromStep("STEP1", "DATABASE", "NAME(S9) DBNAME(DBS9)"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "step to security group: nothing",
         .objects = withStep(),
         .relation = fromStep("STEP1", "RZTSCGRP", "NAME(G1)"),
         .relationName = "BV_NOTIFY_GROUPS",
         .rowsAdded = 0},
        {.pair = "step to column map",
         .objects = joined({withStep(), object("RZTBVMAP", {"MAPBVNAM(STEP1)", "MAPSEQNO(1)", "NAME(id)", "MAPTYPE(2)"})}),
         .relation = fromStep("STEP1", "RZTBVMAP", "MAPBVNAM(STEP1) MAPSEQNO(1)"),
         .relationName = "BV_TO_Map",
         .toMissing = fromStep("STEP1", "RZTBVMAP", "MAPBVNAM(STEP1) MAPSEQNO(9)"),
         .missingCode = tagcode::kDefinedOnlyByObject,
         .repeatTolerated = false,
         .repeatCode = qmd::kDuplicateName},
        {.pair = "step to agent site",
         .objects = withStep(),
         .relation = fromStep("STEP1", "RZTAGENT", "NAME(SITE1)"),
         .relationName = "BV_TO_AgentSite",
         .toMissing = fromStep("STEP1", "RZTAGENT", "NAME(SITE9)"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "step to program instance",
         .objects = joined({withStep(), instance}),
         .relation = fromStep("STEP1", "RZTAGGRF", "PGMUNKEY(K1)"),
         .relationName = "BV_TO_AggregFunc",
         .toMissing = fromStep("STEP1", "RZTAGGRF", "PGMUNKEY(K9)"),
         .missingCode = tagcode::kDefinedOnlyByObject,
         .repeatTolerated = false,
         .repeatCode = qmd::kDuplicateName},
        {.pair = "step to column link",
         .objects = joined({withStep(), object("RZTATLNK", {"ATLDIRID(L1)", "NAME(L1)", "ATLTYPE(4)"})}),
         .relation = fromStep("STEP1", "RZTATLNK", "ATLDIRID(L1)"),
         .relationName = "BV_TO_AttLink_Rel",
         .toMissing = fromStep("STEP1", "RZTATLNK", "ATLDIRID(L9)"),
         .missingCode = tagcode::kDefinedOnlyByObject,
         .repeatTolerated = false},
        {.pair = "BVOUTTBL to table",
         .objects = withStep(),
         .relation = throughKind("BVOUTTBL", "STEP1", "TABLES", tableKeys("totals")),
         .relationName = "BV_TO_Output_DR",
         .toMissing = throughKind("BVOUTTBL", "STEP1", "TABLES", tableKeys("nosuch")),
         .missingCode = qmd::kNotFound},
        {.pair = "BVINPTBL to table",
         .objects = withStep(),
         .relation = throughKind("BVINPTBL", "STEP1", "TABLES", tableKeys("orders")),
         .relationName = "BV_TO_Input_DR",
         .toMissing = throughKind("BVINPTBL", "STEP1", "TABLES", tableKeys("nosuch")),
         .missingCode = tagcode::kOnlyReferenced},
        {.pair = "BVUDPOUT to table",
         .objects = withStep(),
         .relation = throughKind("BVUDPOUT", "STEP1", "TABLES", tableKeys("totals")),
         .relationName = "BV_TO_UDPManagedDR",
         .toMissing = throughKind("BVUDPOUT", "STEP1", "TABLES", tableKeys("nosuch")),
         .missingCode = qmd::kNotFound,
         .repeatTolerated = false},
        {.pair = "BVPOSTBV to step",
         .objects = joined({withStep(), next}),
         .relation = throughKind("BVPOSTBV", "STEP1", "RZTSAVU", "NAME(NEXT)"),
         .relationName = "BV_POSTCASCADE_TO_BV",
         .toMissing = throughKind("BVPOSTBV", "STEP1", "RZTSAVU", "NAME(NOSTEP)"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "BVFAILBV to step",
         .objects = joined({withStep(), next}),
         .relation = throughKind("BVFAILBV", "STEP1", "RZTSAVU", "NAME(NEXT)"),
         .relationName = "BV_POSTCAS_TO_BVFAIL",
         .toMissing = throughKind("BVFAILBV", "STEP1", "RZTSAVU", "NAME(NOSTEP)"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "BVNTFYSG to security group",
         .objects = withStep(),
         .relation = throughKind("BVNTFYSG", "STEP1", "RZTSCGRP", "NAME(G1)"),
         .relationName = "BV_NOTIFY_GROUPS",
         .toMissing = throughKind("BVNTFYSG", "STEP1", "RZTSCGRP", "NAME(G9)"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "BVHIDTBL to table",
         .objects = withStep(),
         .relation = throughKind("BVHIDTBL", "STEP1", "TABLES", tableKeys("orders")),
         .relationName = "BV_TO_Hidden_DR",
         .toMissing = throughKind("BVHIDTBL", "STEP1", "TABLES", tableKeys("nosuch")),
         .missingCode = tagcode::kOnlyReferenced},
        {.pair = "BVSRCIR to source",
         .objects = withStep(),
         .relation = throughKind("BVSRCIR", "STEP1", "DATABASE", "NAME(S1) DBNAME(DBS1)"),
         .relationName = "BV_TO_SourceIR",
         .toMissing = throughKind("BVSRCIR", "STEP1", "DATABASE", "NAME(S9) DBNAME(DBS9)"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "BVTARIR to source",
         .objects = withStep("TARGETED"),
         .relation = throughKind("BVTARIR", "TARGETED", "DATABASE", "NAME(S1) DBNAME(DBS1)"),
         .relationName = "BV_TO_TargetIR",
         .toMissing = throughKind("BVTARIR", "TARGETED", "DATABASE", "NAME(S9) DBNAME(DBS9)"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "BVPREBV to step: nothing",
         .objects = joined({withStep(), next}),
         .relation = throughKind("BVPREBV", "STEP1", "RZTSAVU", "NAME(NEXT)"),
         .relationName = "BV_PRECASCADE_TO_BV",
         .rowsAdded = 0},
        {.pair = "BVOUTTBL to a column: passed over",
         .objects = withStep(),
         .relation = throughKind("BVOUTTBL", "STEP1", "COLUMN", columnKeys("totals", "id")),
         .relationName = "BV_TO_Output_DR",
         .rowsAdded = 0},
    };
    // Two of the cases write BV_TO_TargetIR, one through the step's own relation and one through
    // BVTARIR. They work on different steps, STEP1 and TARGETED, so that neither depends on the
    // target the other has set.
    for (const RelationCase& c : cases) checkRelationCase(c);
}

// The column orders.id is in the file, so the first run fails because of the target's type. It
// leaves nothing behind, which is why the second file carries the source, the tables and STEP1
// again. The parent relation is no failure: the run returns 0, and the message in the log is the
// only sign of it.
TEST_F(ImportStepRules, AStepRelatesNoOtherTypeAndItsParentRelationIsObsolete) {
    const ZQRC rc = import(tagFile({withStep(), fromStep("STEP1", "COLUMN", columnKeys("orders", "id"))}));
    expectUnhandledTarget(rc, "BusinessView_addRel", "BusinessView", "Attribute");
    ASSERT_EQ(import(tagFile({withStep(), step("PARENT"), throughKind("BVPARENT", "STEP1", "RZTSAVU", "NAME(PARENT)")})),
              0)
        << importLog();
    EXPECT_NE(importLog().find("Obsolete relationship. Please ensure tag file is from the current release."),
              std::string::npos);
}

// A link is stored by its own tag set: the step's relation takes that row
// rather than a second one, which nothing would refer to.
TEST_F(ImportStepRules, AColumnLinkOfTheStepIsStoredOnce) {
    // The link's object comes first, then the step's relation to it, then the column it reads
    // from. The last relation names the link by the same id, so it too has to reach the one stored
    // row.
    ASSERT_EQ(import(tagFile({withStep(), object("RZTATLNK", {"ATLDIRID(L1)", "NAME(L1)", "ATLTYPE(4)", "LITERAL1(0)"}),
                              fromStep("STEP1", "RZTATLNK", "ATLDIRID(L1)"),
                              relation("ATLATTR1", "ATLDIRID(L1)", "COLUMN", columnKeys("orders", "amount"))})),
              0)
        << importLog();
    EXPECT_EQ(number("SELECT count(*) FROM " + table("attributelink")), 1);
    // The link stands on the source side of this relation row, although the tag set names the step
    // as the source. The join shows that the step is tied to the stored link; the count above
    // alone would also be 1 for a link that no step refers to.
    EXPECT_EQ(number("SELECT count(*) FROM " + table("relationship") + " r, " + table("attributelink") +
                     " l WHERE r.relation_name = 'BV_TO_AttLink_Rel' AND r.source_rztid = l.rztid"),
              1);
}

// An alias named like its step would stand for the step's own table.
TEST_F(ImportStepRules, AnAliasNamedLikeItsStepIsNotCreated) {
    // The file defines both aliases and relates both in the same way, so the name is the only
    // difference. The run still returns 0: the alias STEP1 is left out without an error, and VIEW1
    // shows that the relation works otherwise.
    ASSERT_EQ(import(tagFile({withStep(), object("RZTBVALI", {"NAME(STEP1)"}), object("RZTBVALI", {"NAME(VIEW1)"}),
                              fromStep("STEP1", "RZTBVALI", "NAME(STEP1)"), fromStep("STEP1", "RZTBVALI", "NAME(VIEW1)")})),
              0)
        << importLog();
    EXPECT_EQ(rows("SELECT name FROM " + table("bvalias")), "VIEW1/\n");
}

// The instance takes the parameters the file relates to it, not those that
// creating it from the program gives it.
TEST_F(ImportStepRules, TheProgramInstanceKeepsTheFilesParameters) {
    // The order is what the test depends on. The program has its parameter 1 with the value 30
    // before the instance K1 is tied to it, so creating the instance could bring that value along.
    // Parameter 2 with the value 7 is related to K1 last, after the step has taken the instance.
    ASSERT_EQ(import(tagFile({withStep(), program("P1"), parameter("1", "30"),
                              relation("RZTPROGF", "NAME(P1)", "RZTPARM", "PRMID(1)"), object("RZTAGGRF", {"PGMUNKEY(K1)"}),
                              relation("RZTPROGF", "NAME(P1)", "RZTAGGRF", "PGMUNKEY(K1)"),
                              fromStep("STEP1", "RZTAGGRF", "PGMUNKEY(K1)"), parameter("2", "7"),
                              relation("RZTAGGRF", "PGMUNKEY(K1)", "RZTPARM", "PRMID(2)")})),
              0)
        << importLog();
    auto s = stored("STEP1");
    ZQRC rc;
    AggreFunc* instance = s->getAggreFunc(rc);
    ASSERT_NE(instance, nullptr) << rc.GetCode();
    ZQLIST<ProgParm*>* parms = instance->getProgParmList(rc);
    // Exactly one entry is required before the first is read: two would mean that the program's
    // parameter was kept as well, and none would make the access below invalid.
    ASSERT_EQ(parms->entries(), 1u);
    EXPECT_EQ(text((*parms)[0]->getParmData()), "7");
    // The group G1 exists from SetUp(), so this failure too is about the type: an instance accepts
    // a parameter, as above, but not a security group.
    const ZQRC other = import(tagFile({withStep(), object("RZTAGGRF", {"PGMUNKEY(K2)"}),
                                       relation("RZTAGGRF", "PGMUNKEY(K2)", "RZTSCGRP", "NAME(G1)")}));
    expectUnhandledTarget(other, "AggreFunc_addRel", "AggreFunc", "SecurityGroup");
}

TEST_F(ImportStepRules, AnExistingRepublishedStepIsStoredInProduction) {
    // storedStep() is given just a name, so the population type is written into the row
    // afterwards. It has to be committed before the import for the run to meet the step in that
    // state.
    storedStep("REPUB");
    ASSERT_EQ(db.exec("UPDATE " + db.table("businessview") + " SET populationType = 12 WHERE name = 'REPUB'"), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(import(tagFile({step("REPUB", {"RZTCONTA(again)"})})), 0) << importLog();
    // The changed contact shows that the merge went through; the production state alone could not
    // tell an updated step from one that was passed over.
    auto s = stored("REPUB");
    EXPECT_TRUE(s->isInProduction());
    EXPECT_EQ(text(s->getContact()), "again");
}

// The merge removes the stored step's parts inside the run's unit of work:
// a failure later in the file brings them back with the rest.
TEST_F(ImportStepRules, TheMergeOfAStepIsRolledBackWithALaterFailure) {
    // The first run succeeds and is therefore kept. It gives STEP1 two parts that a merge removes,
    // an alias and an input table, and no contact.
    ASSERT_EQ(import(tagFile({withStep(), object("RZTBVALI", {"NAME(VIEW1)"}), fromStep("STEP1", "RZTBVALI", "NAME(VIEW1)"),
                              throughKind("BVINPTBL", "STEP1", "TABLES", tableKeys("orders"))})),
              0)
        << importLog();
    const std::string parts = rows("SELECT relation_name FROM " + table("relationship") +
                                   " WHERE relation_name IN ('BV_TO_BVAlias', 'BV_TO_Input_DR') ORDER BY relation_name");
    // This has to hold before the second run. If the first had stored no parts, the later
    // comparison would match one empty result with another and prove nothing.
    ASSERT_EQ(parts, "BV_TO_BVAlias/\nBV_TO_Input_DR/\n");
    // The step's tag set comes first and starts the merge; the relation to a column then fails the
    // run. The column was stored by the first run, so the code is that of a refused target type.
    // In the other order the failure would come before anything had been removed.
    const ZQRC rc = import(tagFile({step("STEP1", {"RZTCONTA(new)"}), fromStep("STEP1", "COLUMN", columnKeys("orders", "id"))}));
    EXPECT_EQ(rc, tagcode::kRelationTarget);
    EXPECT_EQ(rows("SELECT relation_name FROM " + table("relationship") +
                   " WHERE relation_name IN ('BV_TO_BVAlias', 'BV_TO_Input_DR') ORDER BY relation_name"),
              parts);
    // The alias row is checked beside its relation, since the merge could bring back one without
    // the other.
    EXPECT_EQ(rows("SELECT name FROM " + table("bvalias")), "VIEW1/\n");
    // The first file gave no contact, so an empty value means that the update of the step's own
    // row was undone too, not just the removal of its parts.
    EXPECT_EQ(text(stored("STEP1")->getContact()), "");
}

}  // namespace
