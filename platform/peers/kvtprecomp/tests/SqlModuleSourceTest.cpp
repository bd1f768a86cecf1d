// The precompiler of static SQL: the module-source format, the token, the
// bind file and header made from one source, the build rule's output, the
// program on sources it must refuse, and the fuzzer's corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ScratchFolder.h"
#include "fuzzcorpus.h"
#include "modulesource.h"
#include "programrun.h"
#include "sqlmodulecheck.h"
#include "targetpaths.h"
#include "tstmodule.sqm.h"

namespace {

using namespace kvt::precomp;
namespace fs = std::filesystem;

// One source exercises several allowances at once: CRLF line ends, a text of two lines, a blank
// line between sections, a dynamic section with no text, and numbers that skip 3. Type 461 is odd,
// so that output has an indicator.
constexpr const char* kSource =
    "KVTSQM 1\r\nMODULE PRECTST\r\nSECTION 1 CURSOR\r\nINPUT 460:19\r\nOUTPUT 496:4 461:31\r\n"
    "SELECT ID, NAME FROM ADM.T WHERE NAME > ?\r\n  ORDER BY ID\r\nEND\r\nSECTION 2 DYNAMIC\r\nEND\r\n\r\n"
    "SECTION 4 STATEMENT\r\nDELETE FROM ADM.T\r\nEND\r\n";

// A file that cannot be opened gives an empty string and no error, so it is the caller's
// comparison that must notice.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The failure is recorded without stopping the test, because a fatal assertion cannot be used in a
// function that returns a value; the caller goes on with an empty module.
ModuleSource read(const std::string& text) {
    auto got = readModuleSource(text);
    if (const FormatError* e = std::get_if<FormatError>(&got)) ADD_FAILURE() << e->line << ": " << e->what;
    return std::get_if<ModuleSource>(&got) ? std::get<ModuleSource>(got) : ModuleSource{};
}

TEST(SqlPackageBindModuleSource, ReadsTheFormatAndRefusesWhatIsOutOfIt) {
    // The carriage returns are gone and the two lines are joined by one '\n', but the blanks
    // before ORDER BY stay: the text is kept as written.
    EXPECT_EQ(read(kSource),
              (ModuleSource{"PRECTST",
                            {{1, SectionKind::Cursor, {{460, 19}}, {{496, 4}, {461, 31}},
                              "SELECT ID, NAME FROM ADM.T WHERE NAME > ?\n  ORDER BY ID"},
                             {2, SectionKind::Dynamic, {}, {}, ""},
                             {4, SectionKind::Statement, {}, {}, "DELETE FROM ADM.T"}}}));
    const std::string head = "KVTSQM 1\nMODULE M\n";
    const struct {
        std::string text;
        size_t line;
    } refused[] = {
        {"KVTSQM 2\n", 1},
        {"KVTSQM 1\nMODULE NINECHARS\n", 2},
        {"KVTSQM 1\nMODULE lower\n", 2},
        {head + "SECTION 1 CURSOR\nINPUT 460:0\nX\nEND\n", 4},
        {head + "SECTION 1 CURSOR\nINPUT 496:8\nX\nEND\n", 4},
        {head + "SECTION 1 CURSOR\nINPUT 999:4\nX\nEND\n", 4},
        {head + "SECTION 1 CURSOR\nOUTPUT 452:255\nX\nEND\n", 4},
        {head + "SECTION 1 CURSOR\nOUTPUT 448:10\nOUTPUT 448:10\nX\nEND\n", 5},
        {head + "SECTION 1 CURSOR\nINPUT 460:19,460:19\nX\nEND\n", 4},
        {head + "SECTION 1 CURSOR\nINPUT \nX\nEND\n", 4},
        {head + "SECTION 1 CURSOR\nX\nEND\nSECTION 1 CURSOR\nY\nEND\n", 6},
        {head + "SECTION 32768 CURSOR\nX\nEND\n", 3},
        {head + "SECTION 1 DYNAMIC\nX\nEND\n", 4},
        {head + "SECTION 1 CURSOR\nINPUT 460:19\nEND\n", 5},
        {head + "SECTION 1 CURSOR\nX\n", 4},
        {head + "SELECT 1\n", 3},
    };
    for (const auto& r : refused) {
        const auto result = readModuleSource(r.text);
        ASSERT_TRUE(std::holds_alternative<FormatError>(result)) << r.text;
        EXPECT_EQ(std::get<FormatError>(result).line, r.line) << r.text;
    }
    // The limit is 255 variables in a list. The 256th is well formed, so only the count can refuse
    // it.
    std::string many = head + "SECTION 1 CURSOR\nINPUT";
    for (int i = 0; i < 256; ++i) many += " 496:4";
    EXPECT_TRUE(std::holds_alternative<FormatError>(readModuleSource(many + "\nX\nEND\n"))) << "256 host variables";
    // The explicit length of 9 carries the NUL into the string, after the 8 characters of the
    // first line; without it the string would end before the NUL.
    EXPECT_TRUE(std::holds_alternative<FormatError>(readModuleSource(std::string("KVTSQM 1\0", 9))));
}

// The token follows every section's text, number and kind and the name,
// and nothing else: a changed source gets a new one, so a package bound
// from the old source answers -818.
TEST(SqlPackageBindModuleSource, TheTokenChangesWithTheSource) {
    const ModuleSource m = read(kSource);
    const std::string token = moduleToken(m);
    ASSERT_EQ(token.size(), 8u);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos) << token;
    EXPECT_EQ(moduleToken(read(kSource)), token) << "the same source, the same token";
    // Each copy changes a single hashed item, so a token that ignored one of them would fail for
    // that copy alone. One added blank is enough for the text, since it is hashed byte by byte.
    ModuleSource changed = m;
    changed.sections[0].text += " ";
    ModuleSource renamed = m;
    renamed.name = "PRECTS2";
    ModuleSource renumbered = m;
    renumbered.sections[2].number = 5;
    ModuleSource rekinded = m;
    rekinded.sections[2].kind = SectionKind::Cursor;
    for (const ModuleSource* other : {&changed, &renamed, &renumbered, &rekinded}) EXPECT_NE(moduleToken(*other), token);
    // 496 and 497 differ only in the indicator. The generated section table would change with it,
    // yet the token does not, because moduleToken leaves out the input and output lists.
    ModuleSource retyped = m;
    retyped.sections[0].outputs[0].type = 497;
    EXPECT_EQ(moduleToken(retyped), token) << "host variables are not the package's";
}

// The build rule's header and bind file come from one source: the module
// record names the package and carries the bind file's token.
TEST(SqlPackageBindModuleSource, TheBuildRuleMakesRecordsAndBindFileWithOneToken) {
    const auto bind = kvt::app::staticsql::readBindFile(fileText(PRECOMP_TEST_BND));
    ASSERT_TRUE(std::holds_alternative<BindFile>(bind));
    const BindFile& file = std::get<BindFile>(bind);
    EXPECT_EQ(file.package, "PRECTST");
    EXPECT_EQ(file.token, kvtsql_PRECTST::kToken);
    // The size is passed because the record holds zero bytes, at which a plain C string would end.
    const std::string record(reinterpret_cast<const char*>(kvtsql_PRECTST::kModuleRecord), SQLA_MODULE_RECORD_SIZE);
    // The record's length comes first, low byte first: 0x2a is 42, the 32 bytes before the
    // collection plus its 10.
    EXPECT_EQ(record.substr(0, 2), std::string("\x2a\x00", 2));
    // PRECTST has 7 characters and its field 8, hence the blank; the 8 characters of the token
    // follow directly.
    EXPECT_EQ(record.substr(8, 16), "PRECTST " + file.token);
    // The collection's length is the width of its field, 8, not the 6 characters of NULLID, which
    // is padded with blanks.
    EXPECT_EQ(record.substr(32), std::string("\x08\x00NULLID  ", 10));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kvtsql_PRECTST::kRuntimeRecord), SQLA_RUNTIME_RECORD_SIZE),
              std::string("SQLARTIN\x02\x00    ", 14));
    ASSERT_EQ(kvtsql_PRECTST::kSectionCount, 3u);
    const sqla_section& cursor = kvtsql_PRECTST::kSections[0];
    EXPECT_EQ(cursor.kind, SQLA_SECTION_CURSOR);
    // This check is fatal because the next lines index the second output.
    ASSERT_EQ(cursor.outputCount, 2);
    EXPECT_EQ(cursor.outputs[1].sqltype, 461);
    EXPECT_EQ(cursor.outputs[1].length, 31u);
    EXPECT_EQ(kvtsql_PRECTST::kSections[1].kind, SQLA_SECTION_DYNAMIC);
    // The table keeps the order of the source, so an index is not a section number: the third
    // entry is section 4.
    EXPECT_EQ(kvtsql_PRECTST::kSections[2].number, 4);
    // The product's lists name bind files that the build made beside them.
    for (const char* list : {"@promote.lst", "@kvtcli.lst"}) {
        std::istringstream names(fileText(std::string(KVT_BND_DIR) + "/" + list));
        int count = 0;
        for (std::string name; std::getline(names, name); ++count)
            EXPECT_TRUE(std::holds_alternative<BindFile>(
                kvt::app::staticsql::readBindFile(fileText(std::string(KVT_BND_DIR) + "/" + name))))
                << list << ": " << name;
        // The exact count also catches a missing or empty list, for which the loop above would
        // check nothing and pass.
        EXPECT_EQ(count, std::string(list) == "@promote.lst" ? 9 : 2) << list;
    }
}

// The program: a source out of format or missing writes nothing and exits
// 2 naming the line; a command line that is not one exits 1; a list entry
// with a folder part is refused.
TEST(SqlPackageBindPrecompiler, RefusesWhatItCannotTakeAndWritesNothing) {
    const zqtest::ScratchFolder folder("kvtprecomp");
    const std::string good = folder.file("good.sqm"), bad = folder.file("bad.sqm"), cut = folder.file("cut.sqm");
    std::ofstream(good) << kSource;
    std::ofstream(bad) << "KVTSQM 1\nMODULE M\nSECTION 1 CURSOR\nINPUT 496:3\nX\nEND\n";
    // The 7 bytes are the line end before END, END itself and its own line end, so the source
    // stops inside section 4 with its text complete.
    std::ofstream(cut) << std::string(kSource).substr(0, std::string(kSource).size() - 7);  // END cut off
    auto run = [&](const std::vector<std::string>& args) {
        zqtest::ProgramRun program(folder, "precomp");
        std::vector<std::string> argv = {KVT_PRECOMP};
        argv.insert(argv.end(), args.begin(), args.end());
        return program.run(argv, {});
    };
    const std::string header = folder.file("out.h"), bnd = folder.file("out.bnd");
    // The runs share their output paths and come before any successful one, so a file found there
    // can only be from a refused source. The program parses the whole source before it opens
    // either output.
    for (const std::string& source : {bad, cut, folder.file("missing.sqm")}) {
        const zqtest::ProgramEnd end = run({source, "--header", header, "--bind", bnd});
        EXPECT_EQ(end.status, 2) << source;
        EXPECT_NE(end.err.find(source), std::string::npos) << end.err;
        EXPECT_FALSE(fs::exists(header) || fs::exists(bnd)) << source;
    }
    EXPECT_NE(run({bad, "--header", header, "--bind", bnd}).err.find("bad.sqm:4:"), std::string::npos);
    EXPECT_EQ(run({good}).status, 1);
    // Entries are checked before the list is opened, so the slash leaves no list behind.
    EXPECT_EQ(run({"--list", folder.file("@l.lst"), "../a.bnd"}).status, 2);
    EXPECT_FALSE(fs::exists(folder.file("@l.lst")));
    ASSERT_EQ(run({good, "--header", header, "--bind", bnd}).status, 0);
    // The expected bytes come from the same functions the program calls, so this shows that it
    // writes their result unchanged; the format itself is checked elsewhere.
    EXPECT_EQ(fileText(bnd), kvt::app::staticsql::writeBindFile(bindFileOf(read(kSource))));
    ASSERT_EQ(run({"--list", folder.file("@l.lst"), "a.bnd", "b.bnd"}).status, 0);
    EXPECT_EQ(fileText(folder.file("@l.lst")), "a.bnd\nb.bnd\n");
}

TEST(SqlPackageBindModuleSourceFuzzCorpus, EveryInputKeepsTheReadersProperties) {
    int inputs = 0, accepted = 0;
    for (const auto& input : zqtest::corpusInputs(fs::path(ZQ_FUZZ_CORPUS) / "sqlmodule")) {
        const SqlModuleCheck result = checkSqlModuleInput(input.data.data(), input.data.size());
        // A failed input does not end the loop, so one run names every input that breaks a
        // property.
        EXPECT_EQ(result.failure, "") << input.name;
        accepted += result.accepted;
        ++inputs;
    }
    // These floors keep the test from passing on a nearly empty corpus, or with a reader that
    // refuses almost everything.
    EXPECT_GT(inputs, 10);
    EXPECT_GT(accepted, 3);
}

}  // namespace
