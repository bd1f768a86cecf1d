// Test support for the data-side exporters: a control database that holds
// what the set-up makes first (the default agent site and security group,
// the user functions "UFAdministration" and "UFOperations"), definitions
// put there by the import program from a tag file, export runs of the
// program's exporters, and the golden tag files of tests/golden compared
// after normalising what differs from run to run.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "ZQRC.h"
#include "exportruntesting.h"

namespace exportdatatest {

using exportruntest::Lines;

// The tag file with what differs between runs made alike (tagnormalise.h).
std::string normalised(const std::string& tagText);

// Tag sets as the import reads them: an object instance of the type with
// its parameter lines, and a relation record of the kind ("LINK" or
// "CONTAIN") between two key lists ("NAME(S1) DBNAME(DB1)").
Lines objectTags(const std::string& type, const Lines& parms);
Lines relationTags(const std::string& kind, const std::string& sourceType, const std::string& sourceKeys,
                   const std::string& targetType, const std::string& targetKeys);
// A source S of database kind 1 and DBNAME "DB" + S, with more parameters.
Lines sourceTags(const std::string& name, const Lines& more = {});
// A table of source S (schema and name as given) with its CONTAIN record,
// and each column (INTEGER) with its own.
Lines tableTags(const std::string& source, const std::string& schema, const std::string& table,
                const Lines& columns = {});
// The primary key keyId of schema dbo's table of source on one column, with
// its one key map; and the foreign key keyId of the child table that refers
// to it, its key map pairing the parent's column with the child's.
struct KeyColumn {
    std::string source, table, column;
};
Lines primaryKeyTags(const std::string& keyId, const KeyColumn& column);
Lines foreignKeyTags(const std::string& keyId, const std::string& primaryKeyId, const KeyColumn& parent,
                     const KeyColumn& child);
// The pieces one after the other.
Lines joined(std::initializer_list<Lines> pieces);

// The parameter lines of every object instance of the type, in file order.
std::vector<Lines> instances(const Lines& tagLines, const std::string& type);
// How many lines of the tag file equal line.
long long countLines(const Lines& tagLines, const std::string& line);
// The position of the first line that equals line (from position from on),
// or -1.
long long positionOf(const Lines& tagLines, const std::string& line, std::size_t from = 0);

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
    // The same for any run: imports the golden files of inputs in turn,
    // runs the control file's lines with the table and options, and
    // compares the tag file with <name>.tag, which ZQ_UPDATE_GOLDEN
    // rewrites unless it is one of the inputs.
    void expectGoldenRun(const std::string& name, const Lines& inputs, const Lines& control,
                         const ExportTable& table = exportTable(), const ExportOptions& options = {});
    // Counts the rows of a query.
    long long count(const std::string& sql) { return db.number(ZQSTRING(sql)); }
    std::string table(const char* name) const { return db.table(name).toAscii(); }
};

}  // namespace exportdatatest
