/*
 * Runs the export and import programs as separate processes against the test's current database
 * and compares databases by content. Each start commits the test's own work first, then builds the
 * arguments from the connection data, with log files directed to the scratch folder.
 * rowsWithoutIds() turns a database into sorted text with ids and time stamps masked, and
 * rowDifferences() lists what two such texts do not share. freshDatabase() gives a test a second,
 * newly set-up database, for example to read an exported file back in.
 */
#include "tagprogramtesting.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "Euit_List.h"
#include "SchemaCatalog.h"
#include "Tag_ExpList.h"
#include "ZQOdbc.h"
#include "queries.h"
#include "targetpaths.h"

namespace tagprogramtest {

namespace {

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A value as two databases filled alike hold it: object ids and time
// stamps differ from run to run.
std::string withoutIds(const std::string& value) {
    static const std::regex stamp(R"(\d{4}[-/]\d{1,2}[-/]\d{1,2}[ T-]\d{1,2}[:.]\d{1,2}[:.]\d{1,2}(\.\d+)?)");
    static const std::regex id(R"(\d{10})");
    // Time stamps go first, so that a long fraction is not taken for an id.
    // "2001-02-03-04.05.06.123456" becomes "@", and "X1234567890" becomes "X#".
    return std::regex_replace(std::regex_replace(value, stamp, "@"), id, "#");
}

}  // namespace

std::string rowsWithoutIds(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    SchemaCatalog catalog(connection, prefix);
    std::vector<std::string> lines;
    for (const std::string& table : catalog.tables()) {
        // The id allocator's counters differ with the ids drawn.
        if (table == "objectids" || table == "sqlite_sequence") continue;
        for (const auto& row : zqtest::queryRows(connection, "SELECT * FROM " + prefix + "." + ZQSTRING(table))) {
            std::string line = table + ":";
            for (const std::string& value : row) line += withoutIds(value) + "/";
            lines.push_back(line);
        }
    }
    // The query sets no row order, so the lines are sorted, after masking, to make the text
    // independent of it.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

std::string rowDifferences(const std::string& first, const std::string& second) {
    // A multiset keeps rows that became equal once their ids were masked, and holds them sorted as
    // set_difference requires. A row found twice in first and once in second gives one "- " line.
    const auto lines = [](const std::string& text) {
        std::multiset<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.insert(line);
        return out;
    };
    const auto a = lines(first), b = lines(second);
    std::vector<std::string> onlyA, onlyB;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyA));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyB));
    std::string out;
    for (const std::string& line : onlyA) out += "- " + line + "\n";
    for (const std::string& line : onlyB) out += "+ " + line + "\n";
    return out;
}

std::vector<std::string> TagProgramTest::connectArgs() {
    const zqtest::ControlDatabase& d = current().database();
    const std::string password = d.password().toAscii();
    // The password is passed by position, so an empty one is replaced by a word to keep the
    // argument from being blank.
    return {d.dataSource().toAscii(), d.userId().toAscii(), password.empty() ? "unused" : password,
            "prefix=" + current().prefix().toAscii()};
}

zqtest::ProgramEnd TagProgramTest::runExport(const Lines& control, const std::vector<std::string>& switches) {
    // The program works over its own connection and would not see rows this one has not committed.
    EXPECT_EQ(current().connection().commit(), 0);
    std::vector<std::string> args = {TAGEXPORT_PROGRAM, controlFile(control)};
    for (std::string& a : connectArgs()) args.push_back(std::move(a));
    args.insert(args.end(), switches.begin(), switches.end());
    return exporter_.run(args, {{"ZQS_LOGGING", folder.path().string()}});
}

// Returns as soon as the program is started, so a test can act while the import runs; runImport()
// adds the wait. The restart checkpoint, when given, is the last argument.
pid_t TagProgramTest::startImport(const std::string& tagFile, std::optional<long long> restart) {
    EXPECT_EQ(current().connection().commit(), 0);
    std::vector<std::string> args = {TAGIMPORT_PROGRAM, tagFile, folder.path().string()};
    for (std::string& a : connectArgs()) args.push_back(std::move(a));
    args.push_back("feedback=" + folder.file("import.fb"));
    if (restart) args.push_back(std::to_string(*restart));
    return importer_.start(args, {{"ZQS_LOGGING", folder.path().string()}});
}

zqtest::ProgramEnd TagProgramTest::runImport(const std::string& tagFile, std::optional<long long> restart) {
    return waitImport(startImport(tagFile, restart));
}

long long TagProgramTest::feedbackCheckpoint() const {
    const std::string text = folder.read("import.fb");
    const std::size_t at = text.find(":CHKPID.");
    // Skips the 8 characters of the marker, so ":CHKPID.12" gives 12. Without a marker the result
    // is -1.
    return at == std::string::npos ? -1 : std::stoll(text.substr(at + 8));
}

void TagProgramTest::importAllTypes() {
    const std::string data = TAGIMPORT_TEST_DATA;
    // The side files keep the base name of the tag file and lie beside it before the import
    // starts.
    for (int n = 1; n <= 3; ++n)
        folder.write("all-types." + std::to_string(n), fileBytes(data + "/all-types." + std::to_string(n)));
    const std::string tag = folder.write("all-types.tag", fileBytes(data + "/all-types.tag"));
    const zqtest::ProgramEnd end = runImport(tag);
    ASSERT_EQ(end.status, 0) << end.out << end.err << folder.read("all-types.log");
}

void TagProgramTest::freshDatabase() {
    // The earlier second database is closed before the ODBC state is freed, and the process-wide
    // lists are emptied before the new one is made, so no entry of the old database carries over.
    second_.reset();
    ZQOdbc::free();
    Euit_List::instance().clear();
    Tag_ExpList::resetForTests();
    second_.emplace(qmdtest::QmdDatabase::Schema::Complete);
    ExportStepsTest::SetUp();
}

}  // namespace tagprogramtest
