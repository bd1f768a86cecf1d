// The import of processes: every parameter read back, the graphics data
// from its side file, what only a new process takes, the relations of a
// process and its cascades, and the targets it refuses.
#include <gtest/gtest.h>

#include <functional>

#include "Process.h"
#include "importtesting.h"
#include "qmdfailure.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }

Lines process(const std::string& name, std::initializer_list<std::string> more = {}) {
    return object("PROCESS", {"NAME(" + name + ")", "PRCTYPE(1)"}, more);
}
Lines fromProcess(const std::string& name, const std::string& targetType, const std::string& targetKeys) {
    return relation("PROCESS", "NAME(" + name + ")", targetType, targetKeys);
}
Lines cascade(const std::string& kind, const std::string& name, const std::string& targetType, const std::string& target) {
    return relation(kind, "NAME(" + name + ")", targetType, "NAME(" + target + ")");
}

// Graphics bytes of the given length: 0 to 255 over and over.
std::string graphicsBytes(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 256);
    return bytes;
}

class ImportProcRules : public ImportTest {
protected:
    void SetUp() override { group("G1"); }
    // A table, two processes and a step. A process imported again loses
    // its cascades to processes, which the file brings again.
    Lines withSteps(const std::string& first = "PROC1", const std::string& second = "PROC2") {
        return joined({source("S1", {"ISWH(Y)"}), tableWithColumns("orders", {"id"}), process(first), process(second),
                       object("RZTSAVU", {"NAME(STEP1)", "RZTBVTYP(2)"})});
    }
    static std::unique_ptr<Process> stored(const char* name) {
        auto p = std::make_unique<Process>();
        EXPECT_EQ(p->retrieve(name), 0) << name;
        return p;
    }
    static std::string graphics(Process& p) {
        ZQRC rc;
        const void* data = p.getGraphicsData(rc);
        return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), p.getGraphicsDataLength(rc));
    }
};

TEST_F(ImportProcRules, EveryParameterIsReadBackInItsForm) {
    folder.write("import.1", graphicsBytes(100 * 1024));
    ASSERT_EQ(import(tagFile({process("Load '('1')'", {"SHRTDESC(a:NL. b)", "LONGDESC(c:TAB. d)", "SCHACTVD(Y)",
                                                       "CONTACT(ops '('x')')", "PRCTYPE(2)", "RZTSQLEN(102400)",
                                                       "RZTSQL(1)"})})),
              0)
        << importLog();
    auto p = stored("Load (1)");
    ZQRC rc;
    expectReadBack({
        {"SHRTDESC", [&] { return text(p->getShortDescription()); }, "a\nb"},
        {"LONGDESC", [&] { return text(p->getLongDescription(rc)); }, "c\td"},
        {"SCHACTVD", [&] { return std::to_string(p->getScheduleActivated()); }, "1"},
        {"CONTACT", [&] { return text(p->getContact()); }, "ops (x)"},
        {"PRCTYPE", [&] { return std::to_string(p->getProcessType()); }, "2"},
    });
    EXPECT_EQ(graphics(*p), graphicsBytes(100 * 1024)) << "100 kB of bytes 0 to 255 read back equal";
    expectOverLimit({{process("P", {"CONTACT(" + std::string(65, 'c') + ")"}), "CONTACT"},
                     {process(std::string(81, 'n')), "NAME"}});
}

// The side file is read only for a length above 0 that comes first; a
// file that cannot be read whole fails the process with 13001.
TEST_F(ImportProcRules, TheGraphicsDataComeFromTheirSideFile) {
    folder.write("import.1", graphicsBytes(50));
    const struct {
        const char* what;
        std::initializer_list<std::string> parms;
        int code;
        std::string stored;
    } cases[] = {
        {"the announced length", {"RZTSQLEN(40)", "RZTSQL(1)"}, 0, graphicsBytes(40)},
        {"RZTSQL before RZTSQLEN", {"RZTSQL(1)", "RZTSQLEN(40)"}, 0, ""},
        {"a length of 0", {"RZTSQLEN(0)", "RZTSQL(1)"}, 0, ""},
        {"more than the file holds", {"RZTSQLEN(51)", "RZTSQL(1)"}, tagcode::kTagFileOpen, ""},
        {"no such file", {"RZTSQLEN(10)", "RZTSQL(7)"}, tagcode::kTagFileOpen, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "P" + std::to_string(++n);
        const ZQRC rc = import(tagFile({object("PROCESS", {"NAME(" + name + ")"}, c.parms)}));
        ASSERT_EQ(rc, c.code) << importLog();
        if (rc != 0) {
            EXPECT_EQ(text(rc.GetMethodName()), "Process_set");
            continue;
        }
        EXPECT_EQ(graphics(*stored(name.c_str())), c.stored);
    }
}

// An existing process takes the file's name, texts, contact, type and
// schedule flag, and keeps its positions and graphics.
TEST_F(ImportProcRules, AProcessImportedAgainKeepsItsPositionsAndGraphics) {
    folder.write("import.1", graphicsBytes(30));
    folder.write("import.2", graphicsBytes(60));
    ASSERT_EQ(import(tagFile({process("PROC1", {"CONTACT(old)", "SCHACTVD(Y)", "RZTSQLEN(30)", "RZTSQL(1)",
                                                "GUIPOSNS(OHDR'('S:')' NAME'('NOSTEP')' VALU'('1,1')' )"})})),
              0)
        << importLog();
    ZQRC rc;
    const std::string positions = text(stored("PROC1")->getGUIPositions(rc));
    EXPECT_EQ(positions, "S:8888888888:8 ");
    ASSERT_EQ(import(tagFile({process("PROC1", {"CONTACT(new)", "SCHACTVD(y)", "PRCTYPE(2)", "RZTSQLEN(60)", "RZTSQL(2)",
                                                "GUIPOSNS(OHDR'('S:')' NAME'('OTHER')' VALU'('2,2')' )"})})),
              0)
        << importLog();
    auto p = stored("PROC1");
    EXPECT_EQ(text(p->getContact()), "new");
    EXPECT_EQ(p->getScheduleActivated(), 0) << "SCHACTVD(y) is not Y";
    EXPECT_EQ(p->getProcessType(), 2);
    EXPECT_EQ(text(p->getGUIPositions(rc)), positions);
    EXPECT_EQ(graphics(*p), graphicsBytes(30));
}

TEST_F(ImportProcRules, RelationsOfAProcessAndItsCascades) {
    const Lines timed = joined({object("CTRLINFO", {"SCHEXP(Y)"}), withSteps(),
                                object("RZTSCHED", {"NAME(PROC1)", "SCHTYPE(3)", "SCHTIME(2004-02-03-06:30:00.000000)"})});
    const RelationCase cases[] = {
        {.pair = "process to step",
         .objects = withSteps(),
         .relation = fromProcess("PROC1", "RZTSAVU", "NAME(STEP1)"),
         .relationName = "Process_TO_BV",
         .toMissing = fromProcess("PROC1", "RZTSAVU", "NAME(NOSTEP)"),
         .missingCode = qmd::kNotStored},
        {.pair = "process to schedule",
         .objects = timed,
         .relation = fromProcess("PROC1", "RZTSCHED", "NAME(PROC1) SCHTYPE(3) SCHTIME(2004-02-03-06:30:00.000000)"),
         .relationName = "Process_TO_BVSchedul"},
        {.pair = "process to table",
         .objects = withSteps(),
         .relation = fromProcess("PROC1", "TABLES", tableKeys("orders")),
         .relationName = "Process_TO_DR",
         .toMissing = fromProcess("PROC1", "TABLES", tableKeys("nosuch")),
         .missingCode = qmd::kNotStored},
        {.pair = "process to security group",
         .objects = withSteps(),
         .relation = fromProcess("PROC1", "RZTSCGRP", "NAME(G1)"),
         .relationName = "Process_TO_SG",
         .toMissing = fromProcess("PROC1", "RZTSCGRP", "NAME(G9)"),
         .missingCode = qmd::kNotStored},
        {.pair = "PRPOSTBV to step",
         .objects = withSteps(),
         .relation = cascade("PRPOSTBV", "PROC1", "RZTSAVU", "STEP1"),
         .relationName = "Process_TO_BVPOSTCAS",
         .toMissing = cascade("PRPOSTBV", "PROC1", "RZTSAVU", "NOSTEP"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "PRFAILBV to step",
         .objects = withSteps(),
         .relation = cascade("PRFAILBV", "PROC1", "RZTSAVU", "STEP1"),
         .relationName = "Process_TO_BVPOSTCAF",
         .toMissing = cascade("PRFAILBV", "PROC1", "RZTSAVU", "NOSTEP"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "PRPOSTPR to process",
         .objects = withSteps(),
         .relation = cascade("PRPOSTPR", "PROC1", "PROCESS", "PROC2"),
         .relationName = "Process_TO_PRPOSTCAS",
         .toMissing = cascade("PRPOSTPR", "PROC1", "PROCESS", "NOPROC"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "PRFAILPR to process",
         .objects = withSteps(),
         .relation = cascade("PRFAILPR", "PROC1", "PROCESS", "PROC2"),
         .relationName = "Process_TO_PRPOSTCAF",
         .toMissing = cascade("PRFAILPR", "PROC1", "PROCESS", "NOPROC"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "PRFAILPR to a step: passed over",
         .objects = withSteps("PROC5", "PROC6"),
         .relation = cascade("PRFAILPR", "PROC5", "RZTSAVU", "STEP1"),
         .relationName = "Process_TO_PRPOSTCAF",
         .rowsAdded = 0},
        {.pair = "PRUCONPR to process: both cascades",
         .objects = withSteps("PROC3", "PROC4"),
         .relation = cascade("PRUCONPR", "PROC3", "PROCESS", "PROC4"),
         .relationName = "Process_TO_PRPOSTCAF",
         .toMissing = cascade("PRUCONPR", "PROC3", "PROCESS", "NOPROC"),
         .missingCode = qmd::kUnsetTarget},
    };
    for (const RelationCase& c : cases) checkRelationCase(c);
    EXPECT_EQ(rows("SELECT r.relation_name FROM " + table("relationship") + " r, " + table("process") +
                   " p WHERE r.source_rztid = p.rztid AND p.name = 'PROC3' AND r.relation_name IN "
                   "('Process_TO_PRPOSTCAS', 'Process_TO_PRPOSTCAF') ORDER BY r.relation_name"),
              "Process_TO_PRPOSTCAF/\nProcess_TO_PRPOSTCAS/\n")
        << "PRUCONPR wrote a cascade each way";
}

TEST_F(ImportProcRules, AProcessRelatesNoOtherType) {
    const ZQRC rc = import(tagFile({withSteps(), fromProcess("PROC1", "COLUMN", columnKeys("orders", "id"))}));
    expectUnhandledTarget(rc, "Process_addRel", "Process", "Attribute");
}

}  // namespace
