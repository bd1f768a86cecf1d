// Test support for the data-side exporters: a control database that holds
// what the set-up makes first (the default agent site and security group,
// the user functions "UFAdministration" and "UFOperations"), definitions
// put there by the import program from a tag file, export runs of the
// program's exporters, and the golden tag files of tests/golden compared
// after normalising what differs from run to run.
#pragma once

#include <string>

#include "ZQRC.h"
#include "exportruntesting.h"

namespace exportdatatest {

using exportruntest::Lines;

// The tag file with what differs between runs made alike: the folder of
// the tag file's name, the header's and footer's time, and object ids
// (ten digits: the first one met becomes #1, the next new one #2, ...).
std::string normalised(const std::string& tagText);

// The golden file's text.
std::string golden(const std::string& name);
// The lines of a tag file: the writer's header, then the lines.
std::string tagText(const Lines& lines);

class ExportDataTest : public exportruntest::ExportRunTest {
protected:
    // The set-up's objects, committed.
    void SetUp() override;

    // The import program's run on the tag file text, written as
    // "import.tag" (side files beside it as the test writes them).
    ZQRC importTags(const std::string& text);
    // The import's log, for messages.
    std::string importLog() const;
    // export_tagfile with the program's exporters on the "<IR>" section of
    // these sources; its result.
    ZQRC exportSources(const Lines& sources);
    // The tag file that the last export wrote, normalised.
    std::string exported() const { return normalised(folder.read("names.tag")); }
    // Imports the golden input (<name>.in), exports the sources and
    // compares the result with <name>.tag; then the same for the golden
    // file itself read back in, which a test with a fresh database does
    // (readBack).
    void expectGolden(const std::string& name, const Lines& sources);
    void expectReadBackGolden(const std::string& name, const Lines& sources);
    // Counts the rows of a query.
    long long count(const std::string& sql) { return db.number(ZQSTRING(sql)); }
    std::string table(const char* name) const { return db.table(name).toAscii(); }
};

}  // namespace exportdatatest
