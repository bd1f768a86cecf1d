// The reader of bind files and lists on its own: the format's cases, and
// the fuzzer's corpus replayed with the properties it keeps.
#include <gtest/gtest.h>

#include <filesystem>

#include "bindfile.h"
#include "bindfilecheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

using namespace kvt::app::staticsql;

TEST(SqlPackageBindFile, ReadsTheFormatAndRefusesWhatIsOutOfIt) {
    // CRLF endings and a blank line after the last END are accepted. The lines of a section are
    // joined by a bare \n with none at the end, and the indent of "  FROM B" survives.
    const auto good = readBindFile("KVTBND 1\r\nPACKAGE NULLID PROMOTE\r\nTOKEN AB12CD34\r\nSECTION 2 CURSOR\r\n"
                                   "SELECT A\r\n  FROM B\r\nEND\r\nSECTION 7 DYNAMIC\r\nEND\r\n\r\n");
    ASSERT_TRUE(std::holds_alternative<BindFile>(good));
    EXPECT_EQ(std::get<BindFile>(good),
              (BindFile{"PROMOTE", "AB12CD34", {{2, SectionKind::Cursor, "SELECT A\n  FROM B"}, {7, SectionKind::Dynamic, ""}}}));
    // Each line is the 1-based line the error must report. A repeated section number is charged to
    // its second SECTION header (7), a CURSOR without text to its END (5), and a missing END to
    // the last line of text (5).
    const struct {
        const char* text;
        size_t line;
    } refused[] = {
        {"KVTBND 2\n", 1},
        {"KVTBND 1\nPACKAGE NULLID NINECHARS\nTOKEN AB12CD34\n", 2},
        {"KVTBND 1\nPACKAGE NULLID P\nTOKEN ab12cd34\n", 3},
        {"KVTBND 1\nPACKAGE NULLID P\nTOKEN AB12CD34\nSECTION 1 CURSOR\nX\nEND\nSECTION 1 CURSOR\nY\nEND\n", 7},
        {"KVTBND 1\nPACKAGE NULLID P\nTOKEN AB12CD34\nSECTION 32768 CURSOR\nX\nEND\n", 4},
        {"KVTBND 1\nPACKAGE NULLID P\nTOKEN AB12CD34\nSECTION 1 DYNAMIC\nX\nEND\n", 5},
        {"KVTBND 1\nPACKAGE NULLID P\nTOKEN AB12CD34\nSECTION 1 CURSOR\nX\n", 5},
        {"KVTBND 1\nPACKAGE NULLID P\nTOKEN AB12CD34\nSECTION 1 CURSOR\nEND\n", 5},
        {"KVTBND 1\nPACKAGE NULLID P\nTOKEN AB12CD34\nSELECT 1\n", 4},
    };
    // What the precompiler writes reads back as the same file, each kind kept.
    const BindFile written{"P", "AB12CD34",
                           {{0, SectionKind::Statement, "DELETE\n FROM T"}, {1, SectionKind::Cursor, "SELECT 1"},
                            {9, SectionKind::Dynamic, ""}}};
    // Section 0 is a valid number, and the leading space of " FROM T" has to survive the round
    // trip.
    const auto back = readBindFile(writeBindFile(written));
    ASSERT_TRUE(std::holds_alternative<BindFile>(back));
    EXPECT_EQ(std::get<BindFile>(back), written);
    for (const auto& r : refused) {
        const auto result = readBindFile(r.text);
        // The ASSERT ends the test here because std::get on the other alternative would throw.
        ASSERT_TRUE(std::holds_alternative<FormatError>(result)) << r.text;
        EXPECT_EQ(std::get<FormatError>(result).line, r.line) << r.text;
    }
    // The length 9 keeps the NUL after the eight characters of "KVTBND 1"; without it the string
    // would end there and the case would test nothing of the NUL.
    EXPECT_TRUE(std::holds_alternative<FormatError>(readBindFile(std::string("KVTBND 1\0", 9))));
    const auto list = readBindList("a.bnd\n\n  b.bnd  \r\n");
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(list));
    EXPECT_EQ(std::get<std::vector<std::string>>(list), (std::vector<std::string>{"a.bnd", "b.bnd"}));
    // Each entry is a whole list of its own. A blank line is skipped between names, but a list of
    // nothing else is refused.
    for (const char* entry : {"../a.bnd\n", "sub/a.bnd\n", "sub\\a.bnd\n", "..\n", "\n"})
        EXPECT_TRUE(std::holds_alternative<FormatError>(readBindList(entry))) << entry;
}

TEST(SqlPackageBindFuzzCorpus, EveryInputKeepsTheReadersProperties) {
    int inputs = 0, accepted = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "bindfile")) {
        // Data and size go in separately, so an input may hold NUL bytes.
        const BindFileCheck result = checkBindFileInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        accepted += result.accepted;
        ++inputs;
    }
    // Without these floors an empty corpus would pass the loop unnoticed; at least 16 inputs must
    // be found, and at least three accepted, so that not only refusals are replayed.
    EXPECT_GT(inputs, 15);
    EXPECT_GT(accepted, 2);
}

}  // namespace
