/*
 * Adds program types, a built-in group and a built-in program to the data-side set-up, and offers
 * two ways to run the part exporters. partsExporters() goes through a whole export run, with a
 * process exporter that walks the steps of a process; exportDirect() hands a test's callback an
 * open tag file and reads the result back. Both rely on the process-wide export list, which
 * exportDirect() empties before it starts.
 */
#include "exportpartstesting.h"

#include "AgentSite.h"
#include "BusinessView.h"
#include "Process.h"
#include "ProgFunc.h"
#include "ProgType.h"
#include "Tag_ExpList.h"
#include "UDPGrouping.h"
#include "exportparms.h"
#include "exportschedules.h"
#include "exportstepparts.h"
#include "tagframes.h"

namespace exportpartstest {

namespace {

// For a process with steps A and B and schedules on, the order is A's program, parts and
// schedules, then B's, then the process's own schedules.
ZQRC exportProcessParts(Tag_File& file, Process& process, const ExportOptions& options) {
    Euit_ParmList processKeys;
    Tag_ExpList::getKeys(&process, processKeys);
    walk_related(file, *process.getBusinessViewList(), {DIRBase::ProcessType, process.getName()},
                 [&](BusinessView& step) {
                     Euit_ParmList stepKeys;
                     Tag_ExpList::getKeys(&step, stepKeys);
                     export_step_program(file, step);
                     export_step_parts(file, step, stepKeys);
                     if (options.schedules) export_schedules(file, step, stepKeys);
                 });
    if (options.schedules) export_schedules(file, process, processKeys);
    return ZQRC();
}

// Only the process entry of the copy is replaced, so sources and the other sections still go
// through the program's own exporters.
ExportTable withProcessParts() {
    ExportTable table = exportTable();
    table.process = exportProcessParts;
    return table;
}

void programType(int number) {
    ProgType type;
    ASSERT_EQ(type.setName("type " + std::to_string(number)), 0);
    ASSERT_EQ(type.setProgNum(number), 0);
    ASSERT_EQ(type.create(1), 0) << number;
}

}  // namespace

const ExportTable& partsExporters() {
    static const ExportTable table = withProcessParts();
    return table;
}

void ExportPartsTest::SetUp() {
    // The test database's own classes are registered for these kinds too;
    // relations must load the library's.
    ASSERT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType));
    // Registration comes before the base set-up, so the library's classes are in place before any
    // object of the set-up is stored.
    ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
    ExportDataTest::SetUp();
    programType(2);
    programType(kStoredProcedureKind);
    UDPGrouping group;
    ASSERT_EQ(group.setName(kBuiltInGroup), 0);
    ASSERT_EQ(group.setJQZDefined(true), 0);
    ASSERT_EQ(group.create(true), 0);
    ProgType type;
    // Reads back the type stored by programType(2) above, so that call has to come first.
    ASSERT_EQ(type.retrieveProgramNum(2), 0);
    ProgFunc program;
    ASSERT_EQ(program.setName(kBuiltInProgram), 0);
    ASSERT_EQ(program.setProgramName("zqcopy"), 0);
    ASSERT_EQ(program.setJQZDefined(1), 0);
    ASSERT_EQ(program.create(true), 0);
    ASSERT_EQ(program.setUDPGrouping(&group), 0);
    ASSERT_EQ(program.setProgTypeObj(&type), 0);
    ASSERT_EQ(db.connection().commit(), 0);
}

Lines ExportPartsTest::exportDirect(const std::function<void(Tag_File&)>& write) {
    Tag_ExpList::resetForTests();
    Tag_File file;
    EXPECT_EQ(file.init(folder.file("direct.tag")), 0);
    write(file);
    // The file is finished before it is read back; lines still held by the writer could otherwise
    // be absent from the result.
    EXPECT_EQ(file.clean_up(), 0);
    return tagLines("direct.tag");
}

Lines ExportPartsTest::warnings(const Lines& lines) {
    Lines found;
    for (const std::string& line : lines)
        if (line.starts_with(":COMMENT. *** Warning: ")) found.push_back(line);
    return found;
}

void ExportPartsTest::exec(const std::string& sql) {
    ASSERT_EQ(db.exec(ZQSTRING(sql)), 0) << sql;
    ASSERT_EQ(db.connection().commit(), 0);
}

}  // namespace exportpartstest
