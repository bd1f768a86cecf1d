// Test support for the two tag programs run as processes, as a user runs
// them: tagexport over a control file, tagimport of its file (cut short,
// killed, restarted), each against a control database of the test, and
// the whole of a control database as rows without their object ids and
// time stamps, so that two databases filled from one file compare equal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exportstepstesting.h"
#include "programrun.h"

namespace tagprogramtest {

using exportruntest::Lines;

// Every row of every table of the control schema, one line each, sorted:
// "table: value/value/...", with each ten-digit object id written "#" and
// each time stamp "@" (ids inside a text too, as in modeler positions).
std::string rowsWithoutIds(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// The lines of two such texts that only one of them holds, "-" for the
// first and "+" for the second; empty when they are equal.
std::string rowDifferences(const std::string& first, const std::string& second);

class TagProgramTest : public exportstepstest::ExportStepsTest {
protected:
    // tagexport on a control file of these lines, with the switches; its
    // end. The tag file is "names.tag" in the scratch folder.
    zqtest::ProgramEnd runExport(const Lines& control, const std::vector<std::string>& switches = {});
    // tagimport of the tag file (a path in the scratch folder), restarted
    // after the checkpoint when one is given; the feedback goes to
    // "import.fb".
    zqtest::ProgramEnd runImport(const std::string& tagFile, std::optional<long long> restart = {});
    pid_t startImport(const std::string& tagFile, std::optional<long long> restart = {});
    zqtest::ProgramEnd waitImport(pid_t pid) { return importer_.wait(pid); }
    // The checkpoint that the last import's feedback names, -1 for none.
    long long feedbackCheckpoint() const;
    // The import's fixture of every type (tests/data/all-types.*) read into
    // the control database.
    void importAllTypes();
    // A new control database in place of the current one, holding what the
    // set-up makes, with the process's connection on it.
    void freshDatabase();
    qmdtest::QmdDatabase& current() { return second_ ? *second_ : db; }
    std::string rows() { return rowsWithoutIds(current().connection(), current().prefix()); }

private:
    std::vector<std::string> connectArgs();
    std::optional<qmdtest::QmdDatabase> second_;
    zqtest::ProgramRun exporter_{folder, "tagexport"};
    zqtest::ProgramRun importer_{folder, "tagimport"};
};

}  // namespace tagprogramtest
