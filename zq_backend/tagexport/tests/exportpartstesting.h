// Test support for the exporters of programs, star schemas, step parts and
// schedules: the control database of the data-side tests (relations loading
// the library's agent sites and steps) with two program
// types (2, and 4 the stored procedure) and a built-in program group
// holding a built-in program, exporters called on a tag file of their own,
// and a table of the program's exporters whose "<PROC>" exporter writes
// only what these exporters write for each step of the process and for
// the process: the step's program, its parts and, with schedules, its
// schedules and the process's.
#pragma once

#include <functional>
#include <string>

#include "Tag_File.h"
#include "exportdatatesting.h"

namespace exportpartstest {

using exportdatatest::Lines;

// The built-in group and program that every test database holds.
inline constexpr const char* kBuiltInGroup = "Warehouse Programs";
inline constexpr const char* kBuiltInProgram = "Built-in copy";

// The program's exporters with the "<PROC>" exporter above.
const ExportTable& partsExporters();

class ExportPartsTest : public exportdatatest::ExportDataTest {
protected:
    void SetUp() override;

    // write on a fresh tag file "direct.tag" (the export list emptied
    // first); its lines, the writer's header and footer not included.
    Lines exportDirect(const std::function<void(Tag_File&)>& write);
    // The warning lines of these lines.
    static Lines warnings(const Lines& lines);
    // Runs a statement and commits.
    void exec(const std::string& sql);
};

}  // namespace exportpartstest
