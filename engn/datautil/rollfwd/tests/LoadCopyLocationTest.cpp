// The copy location file of the load copy restore and the choice of the
// copy's media: every rule of the file's grammar as a table of cases, the
// choice between the file and the log record's media, a hostile file
// (a link, a folder, a line too long, too many locations), and the check of
// a load copy control block read back from the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScratchFolder.h"
#include "lccbbuilder.h"

namespace {

using namespace rfwdtest;
namespace fs = std::filesystem;

// Writes its own location files and control blocks, passes them to the lookup, the media choice
// and the block check, and compares the answers with fixed values. The default spec and the
// default entry lines match each other, so a case has to change only the part it is about. Tests
// that need the path itself, such as those for links and for the media choice, skip the `lookup`
// helper and call the functions directly. GoogleTest builds the fixture anew for each test, so no
// test sees another's files.
class LoadCopyRestoreLocation : public ::testing::Test {
protected:
    std::string file(const std::string& text) {
        // The counter gives each call a path of its own, so one table can hold several files at
        // the same time, as the media table below does with three.
        const std::string path = scratch_.file("loadrec" + std::to_string(++files_) + ".txt");
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path reaches a reader. Binary mode keeps the line ends as the case wrote
        // them.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    SQLUD_CPY_LOOKUP lookup(const std::string& text, uint32_t defaultSessions = 4, const LccbSpec& spec = {}) {
        // A named local, so that the block's bytes outlive the keys taken from them in the next
        // statement.
        const std::vector<uint8_t> lccb = lccbOf(spec);
        return sqludCpyReadLocationFile(file(text).c_str(), sqludCpyKeys(lccb.data()), defaultSessions);
    }
    zqtest::ScratchFolder scratch_{"loadrec"};
    int files_ = 0;
};

TEST_F(LoadCopyRestoreLocation, TheGrammarsCases) {
    // `count` and `first` are compared only in rows that expect a find; elsewhere 0 and "" are
    // fillers. In the row with two entries, the first holds ENT /wrong, so "/moved" shows that the
    // whole entry was passed over and not just its TAB line.
    struct Case {
        const char* what;
        std::string text;
        int32_t result;
        uint32_t count;
        std::string first;
    } const cases[] = {
        {"an entry that names the copy", entryLines(), SQLUD_CPY_FOUND, 1, "/moved"},
        {"an empty file", "", SQLUD_CPY_NOT_FOUND, 0, ""},
        {"a TIM match with another TAB is skipped for a later entry",
         entryLines("OTHER", "BUF 2\nSES 1\nTYP L\nLOC 1\nENT /wrong\n") + entryLines(), SQLUD_CPY_FOUND, 1, "/moved"},
        {"only entries of other tables", entryLines("OTHER"), SQLUD_CPY_NOT_FOUND, 0, ""},
        {"comments anywhere",
         "* first\nTIM 20261230010203\n*between\nSCH APP\nTAB LOADED\n  \nDAT SAMPLE\nKVT KVTINST\nBUF NULL\n* x\nSES "
         "NULL\nTYP L\nLOC 2\n*in the list\nENT /a\nENT /b\n",
         SQLUD_CPY_FOUND, 2, "/a"},
        {"a key out of order", "TIM 20261230010203\nTAB LOADED\n", SQLUD_CPY_KEY_OUT_OF_ORDER, 0, ""},
        {"a key without its value", "TIM 20261230010203\nSCH\n", SQLUD_CPY_BAD_VALUE, 0, ""},
        {"LOC 0", entryLines("LOADED", "BUF 1\nSES 1\nTYP L\nLOC 0\n"), SQLUD_CPY_BAD_VALUE, 0, ""},
        {"LOC that is no number", entryLines("LOADED", "BUF 1\nSES 1\nTYP L\nLOC x1\n"), SQLUD_CPY_BAD_VALUE, 0, ""},
        {"LOC above 999", entryLines("LOADED", "BUF 1\nSES 1\nTYP L\nLOC 1000\n"), SQLUD_CPY_BAD_VALUE, 0, ""},
        {"fewer ENT lines than LOC says", entryLines("LOADED", "BUF 1\nSES 1\nTYP L\nLOC 3\nENT /a\n"),
         SQLUD_CPY_UNEXPECTED_END, 0, ""},
        {"BUF of six digits", entryLines("LOADED", "BUF 123456\nSES 1\nTYP A\n"), SQLUD_CPY_BAD_VALUE, 0, ""},
        {"TYP Q", entryLines("LOADED", "BUF 1\nSES 1\nTYP Q\n"), SQLUD_CPY_BAD_VALUE, 0, ""},
        {"TYP A", entryLines("LOADED", "BUF 1\nSES 1\nTYP A\n"), SQLUD_CPY_FOUND, 0, ""},
        {"TYP O and its library", entryLines("LOADED", "BUF 1\nSES 1\nTYP O\nSHR /lib/vendor.so\n"), SQLUD_CPY_FOUND,
         1, "/lib/vendor.so"},
        {"TYP O with another key: -3 as written", entryLines("LOADED", "BUF 1\nSES 1\nTYP O\nENT /x\n"),
         SQLUD_CPY_BAD_VALUE, 0, ""},
        {"the end of the file after TIM", "TIM 20261230010203\n", SQLUD_CPY_UNEXPECTED_END, 0, ""},
        {"a line longer than 255 characters", "TIM " + std::string(300, '2') + "\n", SQLUD_CPY_BAD_VALUE, 0, ""},
        {"a long line that is a comment is still too long", "*" + std::string(300, 'c') + "\n" + entryLines(),
         SQLUD_CPY_BAD_VALUE, 0, ""},
    };
    for (const Case& c : cases) {
        const SQLUD_CPY_LOOKUP r = lookup(c.text);
        EXPECT_EQ(r.result, c.result) << c.what;
        if (c.result == SQLUD_CPY_FOUND) {
            EXPECT_EQ(r.media.count, c.count) << c.what;
            // A find may bring no media at all: the TYP A row is found with count 0, and there is
            // no entry 0 to read then.
            if (c.count) {
                EXPECT_EQ(entryText(r.media, 0), c.first) << c.what;
            }
        } else if (c.result < 0) {
            // A negative result must also carry an error class; which one is left open here.
            EXPECT_NE(r.errorClass, 0) << c.what;
        }
    }
}

// A value may leave out the trailing blanks of the text it is matched
// against, never a character.
TEST_F(LoadCopyRestoreLocation, AValueMatchesWithoutTrailingBlanksOnly) {
    LccbSpec blanks;
    blanks.schema = "ABC  ";
    LccbSpec longer;
    // The file says ABC in both lookups. Against "ABC  " only blanks are left over, so it matches;
    // against "ABCD" a D is left over, which a comparison over the length of the file's value
    // would miss.
    longer.schema = "ABCD";
    const std::string text = "TIM 20261230010203\nSCH ABC\nTAB LOADED\nDAT SAMPLE\nKVT KVTINST\nBUF 1\nSES 1\nTYP A\n";
    EXPECT_EQ(lookup(text, 4, blanks).result, SQLUD_CPY_FOUND);
    // The entry is well formed but belongs to another table, so the answer is not found and no
    // error.
    EXPECT_EQ(lookup(text, 4, longer).result, SQLUD_CPY_NOT_FOUND);
}

TEST_F(LoadCopyRestoreLocation, TheMediaChosenWithAndWithoutTheFile) {
    LccbSpec spec;
    // These paths appear in no location file below, so the first entry tells which source was
    // used.
    spec.locations = {"/copies/one", "/copies/two"};
    const std::vector<uint8_t> lccb = lccbOf(spec);
    struct Case {
        const char* what;
        std::string path;
        // The default number of sessions, capped by the number of locations: 5 with three
        // locations gives 3, and 2 gives 2. Where BUF is not given, the buffers come out as the
        // sessions plus two, 5 and 4 here. SES 1 and BUF 7 in the last row override both.
        uint32_t configured;
        uint32_t sessions, buffers, count;
        std::string first;
    } const cases[] = {
        {"no file: the log record's media; three readers for two entries", "", 3, 2, 4, 2, "/copies/one"},
        {"a missing file: the log record's media", scratch_.folder("none") + "/missing", 3, 2, 4, 2, "/copies/one"},
        {"BUF and SES NULL, three locations: the smaller of the default and 3",
         file(entryLines("LOADED", "BUF NULL\nSES NULL\nTYP L\nLOC 3\nENT /m1\nENT /m2\nENT /m3\n")), 5, 3, 5, 3, "/m1"},
        {"the same with a default of 2", file(entryLines("LOADED", "BUF NULL\nSES NULL\nTYP L\nLOC 3\nENT /m1\nENT "
                                                                   "/m2\nENT /m3\n")),
         2, 2, 4, 3, "/m1"},
        {"BUF and SES given", file(entryLines("LOADED", "BUF 7\nSES 1\nTYP S\nLOC 2\nENT /s1\nENT /s2\n")), 4, 1, 7,
         2, "/s1"},
    };
    for (const Case& c : cases) {
        // An empty path means that no file is set, while the second row names a file that does not
        // exist. Both fall back to the log record's media without an error.
        const SQLUD_CPY_CHOICE ch = sqludCpyChooseMedia(lccb.data(), c.configured, c.path.empty() ? "" : c.path.c_str());
        EXPECT_EQ(ch.sessions, c.sessions) << c.what;
        EXPECT_EQ(ch.buffers, c.buffers) << c.what;
        EXPECT_EQ(ch.media.count, c.count) << c.what;
        EXPECT_EQ(entryText(ch.media, 0), c.first) << c.what;
    }
}

TEST_F(LoadCopyRestoreLocation, ALinkOrAFolderIsNoLocationFile) {
    // This file would match if it were read directly, so the refusal below can come only from the
    // link.
    const std::string real = file(entryLines());
    const std::string link = scratch_.folder("links") + "/loadrec";
    fs::create_symlink(real, link);
    const std::vector<uint8_t> lccb = lccbOf({});
    const SQLUD_CPY_LOOKUP viaLink = sqludCpyReadLocationFile(link.c_str(), sqludCpyKeys(lccb.data()), 2);
    EXPECT_EQ(viaLink.result, SQLUD_CPY_OPEN_FAILED);
    // The system's error number must come along, because the report of a failed open shows it as
    // its last token.
    EXPECT_NE(viaLink.systemError, 0);
    // On Linux a folder can be opened for reading, so a successful open alone does not prove that
    // the path is a file.
    const SQLUD_CPY_LOOKUP folder =
        sqludCpyReadLocationFile(scratch_.folder("adir").c_str(), sqludCpyKeys(lccb.data()), 2);
    EXPECT_EQ(folder.result, SQLUD_CPY_OPEN_FAILED);
}

TEST_F(LoadCopyRestoreLocation, ADamagedControlBlockIsRefusedBeforeUse) {
    struct Case {
        const char* what;
        // Takes the vector itself and not just its bytes, because the last row also changes its
        // length.
        std::function<void(std::vector<uint8_t>&)> damage;
    } const cases[] = {
        {"seven table spaces", [](std::vector<uint8_t>& b) { put32(b.data() + SQLUD_LCCB_POOL_COUNT_AT, 7); }},
        {"a variable part past the block", [](std::vector<uint8_t>& b) { put32(b.data() + SQLUD_LCCB_LENGTH_AT, uint32_t(b.size())); }},
        {"a schema without its end", [](std::vector<uint8_t>& b) { std::memset(b.data() + SQLUD_LCCB_SCHEMA_AT, 'S', 31); }},
        {"more media entries than the block holds", [](std::vector<uint8_t>& b) { put32(b.data() + SQLUD_LCCB_MEDIA_COUNT_AT, 50); }},
        {"entries of an unknown media type", [](std::vector<uint8_t>& b) { b[SQLUD_LCCB_MEDIA_TYPE_AT] = 'Z'; }},
        {"a block shorter than its fixed part", [](std::vector<uint8_t>& b) { b.resize(SQLUD_LCCB_FIXED - 1); }},
    };
    const std::vector<uint8_t> sound = lccbOf({});
    // The undamaged block must pass first; otherwise a refusal in the loop would prove nothing
    // about the damage.
    EXPECT_EQ(sqludCheckLccb(sound.data(), uint32_t(sound.size())), 0);
    for (const Case& c : cases) {
        // A fresh copy for each row, so that damages do not add up and hide one another.
        std::vector<uint8_t> b = sound;
        c.damage(b);
        EXPECT_EQ(sqludCheckLccb(b.data(), uint32_t(b.size())), -2038) << c.what;
    }
}

}  // namespace
