// The code pages of a load: classes, the expansion factors, the code-page
// section and its checks, the request texts and names.
#include <gtest/gtest.h>

#include <string.h>

#include <deque>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtnumbers.h"
#include "sectiontestclasses.h"
#include "sqlnls.h"
#include "sqlu.h"
#include "sqluCodePageSection.h"
#include "sqluColumn.h"
#include "sqluFileTMod.h"
#include "sqlucodepage.h"

namespace {

// A page can have a different class for each selector: 37 gives 6 under selectors 0 and 2 but 0
// under 1, and 937 gives 7 under 2 but 0 under 1. Class 0 does not show that a page is known,
// because 4711 gets it just as 1252 does.
TEST(LoadCodePageClass, TableOfCases) {
    struct Case {
        uint32_t codepage;
        int32_t selector, cls;
    } cases[] = {
        {1208, 0, 5}, {1208, 1, 5}, {1208, 2, 5}, {37, 0, 6}, {37, 1, 0}, {37, 2, 6},  {943, 1, 1},
        {954, 2, 3},  {13488, 2, 4}, {1200, 2, 4}, {1392, 2, 1}, // stands for 5488
        {1252, 2, 0}, {4711, 2, 0}, {937, 1, 0},
        {937, 2, 7},  {300, 2, 8},  {301, 1, 2},
        // Aliases take their equivalent's class: 930 stands for 1390, 932 for 943.
        {930, 2, 7},  {932, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sqluGetCodepageClass(c.codepage, c.selector), c.cls) << c.codepage << " selector " << c.selector;
}

// The factor belongs to an ordered pair of pages: 1252 into 1208 needs 3.0, the way back 1.0. A
// 1252 byte such as 0x80, the euro sign, takes three bytes in UTF-8, while a byte of 819 never
// takes more than two, hence 2.0. The factors are small whole numbers, so doubles compare exactly.
TEST(LoadCodePageClass, ExpansionFactors) {
    struct Case {
        uint32_t s, t;
        double factor;
    } cases[] = {{1252, 1252, 1.0}, {0, 1208, 1.0}, {1252, 1208, 3.0}, {819, 1208, 2.0}, {13488, 1208, 2.0},
                 {1232, 1208, 1.0}, {1208, 1252, 1.0}, {1208, 954, 2.0},  {1208, 13488, 2.0}, {1200, 13488, 1.0},
                 {301, 13488, 1.0}, {1252, 1232, 4.0}, {1208, 5488, 4.0}, {1252, 5488, 1.0}, {1208, 943, 2.0},
                 {1252, 943, 1.0},  {1208, 37, 1.0}};
    for (const Case& c : cases) EXPECT_EQ(sqluCodepageExpansionFactor(c.s, c.t), c.factor) << c.s << "->" << c.t;
    EXPECT_EQ(sqluConversionKind(1252, 1208), SQLU_CONVERT_VIA_SCRATCH);
    EXPECT_EQ(sqluConversionKind(1390, 13488), SQLU_CONVERT_VIA_SCRATCH);  // a mixed EBCDIC source
    EXPECT_EQ(sqluConversionKind(1200, 13488), SQLU_CONVERT_IN_PLACE);
    EXPECT_EQ(sqluConversionKind(1252, 819), SQLU_CONVERT_IN_PLACE);
    EXPECT_EQ(sqluConversionKind(943, 1252), SQLU_CONVERT_IN_PLACE);
    // A factor of 1.0 does not settle the kind: 1208 into 1252 has that factor in the table above
    // and still goes through the scratch buffer.
    EXPECT_EQ(sqluConversionKind(1208, 1252), SQLU_CONVERT_VIA_SCRATCH);
    EXPECT_EQ(sqluConversionKind(1208, 1208), SQLU_CONVERT_NONE);
}

class LoadCodePageSectionTest : public ::testing::Test {
protected:
    // Each test starts with 1252 as character page and 0 as graphic page. When this assertion
    // fails, gtest skips the test body but still runs TearDown.
    void SetUp() override { ASSERT_EQ(section.setFromCodepages(nullptr, 1252, 0), 0); }
    void TearDown() override { (void)section.term(); }
    sqluCodePageSection section;
    sqluFileTModOptions modifiers{};
    SQLD_TCB table{};
    struct sqlca ca{};
};

TEST_F(LoadCodePageSectionTest, SetFromCodepagesFillsEveryTriple) {
    for (sqluCodePageMember m : {SQLU_CP_INITIAL, SQLU_CP_REQUEST, SQLU_CP_FILE, SQLU_CP_DATA, SQLU_CP_TARGET})
        EXPECT_EQ(section.member(m), 1252);
    EXPECT_EQ(section.member(SQLU_CP_CONVERT), 0);
    // With no conversion the flag is 0 but the factors are 1, which means no growth; a factor of 0
    // would stand for an empty result.
    EXPECT_EQ(section.member(SQLU_CP_EXPANSION_TARGET), 1);
    EXPECT_EQ(section.member(SQLU_CP_EXPANSION_REQUEST), 1);
    // init alone keeps only the factors.
    ASSERT_EQ(section.init(nullptr), 0);
    EXPECT_EQ(section.member(SQLU_CP_FILE), 0);
    EXPECT_EQ(section.member(SQLU_CP_EXPANSION_TARGET), 1);
}

TEST_F(LoadCodePageSectionTest, FileCodepageChecks) {
    struct Case {
        uint32_t file, target;
        int result, convert, expansion;
    } cases[] = {
        {1252, 1208, 0, 1, 3},    // converts
        {1208, 1208, 0, 0, 1},    // the same page: no conversion, no error
        {4711, 1208, -2754, 0, 1} // a page without a row
    };
    for (const Case& c : cases) {
        // The check writes into the section, so every case needs a new start. Without it the
        // second case would leave 1208 as the file page, and the third, which expects a refused
        // page to leave 1252 in place, would fail.
        ASSERT_EQ(section.setFromCodepages(nullptr, 1252, 0), 0);
        modifiers.codePage = c.file;
        modifiers.codePageGiven = 1;
        table.codepage = uint16_t(c.target);
        ca = {};
        EXPECT_EQ(section.checkFileCodepage('1', &modifiers, &table, &ca), c.result) << c.file;
        EXPECT_EQ(section.member(SQLU_CP_CONVERT), c.convert) << c.file;
        EXPECT_EQ(section.member(SQLU_CP_EXPANSION_TARGET), c.expansion) << c.file;
        if (c.result) {
            EXPECT_EQ(ca.sqlcode, -2754);
            EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUCDPG");
            // The tokens are the refused file page and the section's own page 1252, not the
            // table's 1208, each closed by 0xFF. The literal is split because the digits after
            // \xFF would otherwise be read as part of the hex escape.
            EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "4711\xFF" "1252\xFF");
            EXPECT_EQ(section.member(SQLU_CP_FILE), 1252) << "the section stays as it was";
        } else {
            EXPECT_EQ(section.member(SQLU_CP_DATA), int32_t(c.file)) << "not IXF: the data is in the file's page";
        }
    }
    // IXF keeps the data page.
    ASSERT_EQ(section.setFromCodepages(nullptr, 1252, 0), 0);
    // Only the page changes here: codePageGiven is still 1 and the table's page still 1208 from
    // the last case of the loop.
    modifiers.codePage = 819;
    EXPECT_EQ(section.checkFileCodepage('3', &modifiers, &table, &ca), 0);
    EXPECT_EQ(section.member(SQLU_CP_FILE), 819);
    EXPECT_EQ(section.member(SQLU_CP_DATA), 1252);
}

TEST_F(LoadCodePageSectionTest, FileCodepageOfIxfHeader) {
    // The single-byte page 897 and the double-byte page 301 of the header join into the mixed page
    // 943, which becomes the data page.
    EXPECT_EQ(sqluGetFileCodepage(&section, 897, 301), 0);
    EXPECT_EQ(section.member(SQLU_CP_DATA), 943);
    // A double-byte part of 1200 that composes with nothing: the single-byte part.
    EXPECT_EQ(sqluGetFileCodepage(&section, 1252, 1200), 0);
    EXPECT_EQ(section.member(SQLU_CP_DATA), 1252);
    EXPECT_EQ(section.member(SQLU_CP_FILE_DBCS), 1200);
    // A double-byte page that merely fails to combine, as 1200 above, is accepted, but 4711 makes
    // the call fail.
    EXPECT_NE(sqluGetFileCodepage(&section, 1252, 4711), 0);
}

TEST_F(LoadCodePageSectionTest, ColumnCodepages) {
    // The character page 1208 and the graphic page 1200 differ, so the checks below can tell which
    // of the two was taken. A column may name either one or 0; another page such as 1252 gives
    // -873.
    ASSERT_EQ(section.setFromCodepages(nullptr, 1208, 1200), 0);
    EXPECT_EQ(sqluCodePageError(&section, 0, &ca), 0);
    EXPECT_EQ(sqluCodePageError(&section, 1208, &ca), 0);
    EXPECT_EQ(sqluCodePageError(&section, 1200, &ca), 0);
    EXPECT_EQ(sqluCodePageError(&section, 1252, &ca), -873);
    EXPECT_EQ(ca.sqlcode, -873);
    // The type weighs as much as the two arguments before it. With both at 0 a CHAR column gets
    // page 0, yet GRAPHIC gets 1200 and DATALINK 1208; with both at 1 an INTEGER column still gets
    // 0.
    EXPECT_EQ(sqluColumn::getCodepage(&section, 0, 0, SQLV_TYPE_CHAR), 0u);
    EXPECT_EQ(sqluColumn::getCodepage(&section, 1, 0, SQLV_TYPE_CHAR), 1208u);
    EXPECT_EQ(sqluColumn::getCodepage(&section, 0, 0, SQLV_TYPE_GRAPHIC), 1200u);
    EXPECT_EQ(sqluColumn::getCodepage(&section, 0, 0, SQLV_TYPE_DATALINK), 1208u);
    EXPECT_EQ(sqluColumn::getCodepage(&section, 1, 1, SQLV_TYPE_INTEGER), 0u);
}

TEST_F(LoadCodePageSectionTest, TwentyOneMembersTravelInPhaseOneInOrder) {
    ASSERT_EQ(section.setFromCodepages(nullptr, 943, 0), 0);
    // The flag 1 and the factor 3 differ from the 0 and 1 that init leaves, so the comparison with
    // the copy fails if either is lost on the way.
    section.setMember(SQLU_CP_CONVERT, 1);
    section.setMember(SQLU_CP_EXPANSION_TARGET, 3);
    sectiontest::MemoryChannel out;
    ASSERT_EQ(section.transfer(&out, SQLU_TRANSFER_SEND_DATA), 0);
    // The deque is kept in a local because `members` below refers to its last element and must not
    // outlive it.
    const std::deque<std::vector<unsigned char>> sent = out.dataSent();
    ASSERT_FALSE(sent.empty());
    const std::vector<unsigned char>& members = sent.back();
    // The size must be checked before the loop, which reads four bytes at offset 4 * m: member 20,
    // the last, lies at bytes 80 to 83 of 84.
    ASSERT_EQ(members.size(), 21u * 4) << "the data pass is the 21 members";
    for (int m = 0; m < SQLU_CP_MEMBERS; ++m) {
        int32_t v = 0;
        // The bytes are copied out because a byte vector's data is not an int32_t object to read
        // through a cast pointer.
        memcpy(&v, members.data() + 4 * m, 4);
        EXPECT_EQ(v, section.member(sqluCodePageMember(m))) << m;
    }
    // Read back from the flat form into a fresh section.
    sqluCodePageSection copy;
    ASSERT_EQ(copy.init(nullptr), 0);
    const std::vector<unsigned char> flat = out.flat();
    ASSERT_EQ(copy.unpack(flat.data(), flat.size()), 0);
    for (int m = 0; m < SQLU_CP_MEMBERS; ++m)
        EXPECT_EQ(copy.member(sqluCodePageMember(m)), section.member(sqluCodePageMember(m))) << m;
    (void)copy.term();
}

TEST(LoadCodePageNls, TargetEnvironmentInstalledOnARealAgentAndRestored) {
    zqtest::ScratchFolder scratch{"cpagenls"};
    zqtest::KvtEngineHarness harness(scratch.folder("db"));
    ASSERT_EQ(harness.openCode(), 0);
    harness.run([&](sqle_agent_privatecb* agent) {
        const uint32_t dbPage = agent->database->nls.codepage;
        // The second target reaches the else branch below only while the database's own page is
        // not 1252.
        for (uint32_t target : {dbPage, 1252u}) {
            SCOPED_TRACE(target);
            sqluCodePageSection section;
            ASSERT_EQ(section.setFromCodepages(nullptr, target, 0), 0);
            SQLU_LOAD_NLS common{};
            ASSERT_EQ(sqluInstallNlsEnv(&section, &common, agent), 0);
            // The database's environment for its own page, else the alternate Unicode one.
            if (target == dbPage) {
                EXPECT_EQ(agent->nls, &agent->database->nls);
            } else {
                ASSERT_NE(agent->altUnicodeNls, nullptr);
                EXPECT_EQ(agent->nls, agent->altUnicodeNls);
                EXPECT_EQ(agent->altUnicodeNls->codepage, 1208u);
            }
            // The description starts with the page of the installed environment, not of the
            // target: for target 1252 it holds 1208. The comparison reads agent->nls, so it must
            // come before the restore.
            uint32_t described = 0;
            memcpy(&described, common.description, 4);
            EXPECT_EQ(described, agent->nls->codepage);
            // The sequence comes back in a block that the test frees, and its first 256 bytes
            // equal the weights of the installed environment.
            ASSERT_NE(common.collatingSequence, nullptr);
            EXPECT_EQ(memcmp(common.collatingSequence, agent->nls->weights, 256), 0);
            (void)sqlofmblkEx(common.collatingSequence);
            // The agent must be back on the database's environment before the next target is
            // tried, since both passes use the same agent.
            EXPECT_EQ(sqluRestoreDbNlsEnv(&section, agent), 0);
            EXPECT_EQ(agent->nls, &agent->database->nls);
            (void)section.term();
        }
    });
}

// ------------------------------------------------------ request texts

struct sqlca freshCa() { return sqlca{}; }

TEST(ReqCodepageConvert, EqualPagesLeaveTextsAlone) {
    struct sqlca ca = freshCa();
    char text[] = "abc";
    char* p = text;
    EXPECT_EQ(sqluReqCodepageConvert(1252, 1252, &p, nullptr, 0, 8, &ca), 0);
    // The pointer still names the stack array, so unlike in the tests below there is no block to
    // free.
    EXPECT_EQ(p, text);
    EXPECT_STREQ(text, "abc");
}

TEST(ReqCodepageConvert, SchemaPaddedToEight) {
    struct sqlca ca = freshCa();
    char text[] = "SCHEMA";
    char* p = text;
    ASSERT_EQ(sqluReqCodepageConvert(1252, 1208, &p, nullptr, 0, 8, &ca), 0);
    EXPECT_NE(p, text) << "factor 3.0 takes a new block";
    EXPECT_STREQ(p, "SCHEMA  ");
    (void)sqlofmblkEx(p);
    // Padding counts bytes: two characters that grow fill the eight.
    char grows[] = "SCH\xC4M\xC9";
    // Four ASCII bytes and two characters of two bytes each make exactly eight, so no blank is
    // added, although the source has six characters just like SCHEMA.
    p = grows;
    ASSERT_EQ(sqluReqCodepageConvert(1252, 1208, &p, nullptr, 0, 8, &ca), 0);
    EXPECT_STREQ(p, "SCH\xC3\x84M\xC3\x89");
    (void)sqlofmblkEx(p);
}

TEST(ReqCodepageConvert, SqlCharAndGrowthBeyondTheFactor) {
    struct sqlca ca = freshCa();
    // A 1252 text into 1208 in a length-prefixed block.
    void* block = nullptr;
    // The text lies in a block from sqlogmblk because the test frees `text` after the call,
    // whichever block it names by then.
    ASSERT_EQ(sqlogmblk(nullptr, 16, 0, &block), 0);
    auto* text = static_cast<sqlchar*>(block);
    text->length = 3;
    memcpy(text->data, "A\xE9Z", 3);
    ASSERT_EQ(sqluReqCodepageConvertSqlChar(1252, 1208, &text, nullptr, 1, &ca), 0);
    // The length counts bytes, not characters: A, the two bytes C3 A9 and Z make four.
    EXPECT_EQ(text->length, 4);
    EXPECT_EQ(std::string(text->data, 4), "A\xC3\xA9Z");
    (void)sqlofmblkEx(text);
    // 1208 into UCS-2 doubles ASCII (factor 2.0, enough); the retry keeps a
    // text whose growth the factor understates from being refused.
    char utf8[] = "\xF0\x9F\x98\x80";  // one character, a surrogate pair in UTF-16
    char* p = utf8;
    EXPECT_EQ(sqluReqCodepageConvert(1208, 1200, &p, nullptr, 0, 0, &ca), 0);
    // The character is U+1F600. Less 0x10000 that is 0xF600, whose upper bits give D83D and lower
    // ten bits DE00, stored high byte first. The last byte is zero, so a string comparison would
    // not do.
    EXPECT_EQ(memcmp(p, "\xD8\x3D\xDE\x00", 4), 0);
    (void)sqlofmblkEx(p);
}

TEST(ReqCodepageConvert, ErrorsIntoTheSqlca) {
    struct sqlca ca = freshCa();
    // A substituted character is no error: the result is 0 and the sqlca stays clear. A missing
    // conversion gives -332 and a truncation -334, both returned as 0x20040.
    EXPECT_EQ(sqluReqCodepageError(1252, 1208, 4, "abc", 3, "TRANSLATESQLCHAR", SQLO_CP_SUBSTITUTED, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(sqluReqCodepageError(4711, 1208, 4, "abc", 3, "TRANSLATESQLCHAR", SQLO_CP_NO_CONVERSION, &ca),
              0x20040);
    EXPECT_EQ(ca.sqlcode, -332);
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "4711\xFF" "1208\xFF" "1");
    // The sqlca field holds eight bytes without a terminator, so the routine's name is cut to its
    // first eight characters.
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "TRANSLAT");
    ca = freshCa();
    EXPECT_EQ(sqluReqCodepageError(1252, 1208, 4, "abc", 3, "TRANSLATECHARARRAY", SQLO_CP_TRUNCATED, &ca), 0x20040);
    EXPECT_EQ(ca.sqlcode, -334);
    // A text of a page that converts to nothing.
    char text[] = "abc";
    char* p = text;
    ca = freshCa();
    EXPECT_EQ(sqluReqCodepageConvert(4711, 1208, &p, nullptr, 0, 0, &ca), 0x20040);
    EXPECT_EQ(ca.sqlcode, -332);
}

TEST(ReqCodepageConvert, ColumnNamesInOneBlock) {
    struct sqlca ca = freshCa();
    char names[] = "N\xC4ME\0C2";
    // Room for three entries: sqldcol itself contains the first, and two more sqldcoln follow it.
    // A plain byte array needs the alignas to be used as a sqldcol.
    alignas(sqldcol) unsigned char storage[sizeof(sqldcol) + 2 * sizeof(sqldcoln)] = {};
    auto* columns = reinterpret_cast<sqldcol*>(storage);
    columns->dcolmeth = SQL_METH_N;
    columns->dcolnum = 3;
    columns->dcolname[0] = {4, names};
    columns->dcolname[1] = {0, nullptr};  // skipped, as a 'P' entry would be
    columns->dcolname[2] = {2, names + 5};
    ASSERT_EQ(sqluReqCodepageConvertColumns(1252, 1208, columns, nullptr, 0, &ca), 0);
    EXPECT_EQ(std::string(columns->dcolname[0].dcolnptr, size_t(columns->dcolname[0].dcolnlen)), "N\xC3\x84ME");
    EXPECT_EQ(columns->dcolname[1].dcolnlen, 0);
    EXPECT_EQ(std::string(columns->dcolname[2].dcolnptr, 2), "C2");
    // The first name's room is its 4 bytes times the factor 3.0 plus one, so the third name starts
    // 13 bytes on although the converted first name fills only 5. The skipped entry takes no room,
    // and freeing the first pointer frees both names.
    EXPECT_EQ(columns->dcolname[2].dcolnptr, columns->dcolname[0].dcolnptr + 12 + 1) << "one block, rooms in order";
    (void)sqlofmblkEx(columns->dcolname[0].dcolnptr);
}

// Text that does not begin with a quote is folded to upper case and keeps its inner quotes. Quoted
// text keeps its case, a doubled quote becomes one, and a single quote ends the name, so "a"b"
// gives a. A lone quote stays as it is.
TEST(NormalizeName, TableOfCases) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"abc", "ABC"}, {"\"abc\"", "abc"}, {"\"", "\""}, {"\"\"", ""}, {"\"a\"\"b\"", "a\"b"},
                 {"\"a\"b\"", "a"}, {"mixed\"Case", "MIXED\"CASE"}};
    for (const Case& c : cases) {
        // The name is rewritten in place and may get shorter, so each case works on a copy and is
        // compared up to its terminator, not by the string's size.
        std::string text = c.in;
        EXPECT_EQ(sqluReqNormalizeName(text.data(), 1208), 0) << c.in;
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    // A double-byte character whose second byte is a quote stays whole.
    std::string sjis = "\"\x81\x22x\"";
    // Read byte by byte, 0x22 would look like the closing quote and cut the name after 0x81; page
    // 943 makes the two bytes one character.
    EXPECT_EQ(sqluReqStripQuotes(sjis.data(), 943), 0);
    EXPECT_STREQ(sjis.c_str(), "\x81\x22x");
}

}  // namespace
