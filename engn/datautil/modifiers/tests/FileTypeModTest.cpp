// The file type modifier text parsed into its options record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "modtestutil.h"
#include "sqlnls.h"
#include "sqloenv.h"
#include "sqlzkrcb.h"
#include "kvtnumbers.h"

namespace {

using Options = sqluFileTModOptions;
using Check = bool (*)(const Options&);

// Registry variable 220 unset (or set) for the length of a test.
class DelPriority {
public:
    // A null value asks for the variable to be absent. The destructor goes back to null and not to
    // an earlier value, so objects of this type are used one after the other and never nested.
    explicit DelPriority(const char* value) { (void)sqloputenv2(SQLO_ENV_DEL_PRIORITY, value); }
    ~DelPriority() { (void)sqloputenv2(SQLO_ENV_DEL_PRIORITY, nullptr); }
};

// A record of zeros does not pass here. pageFreeSpace marks "not given" with -1 because 0 is a
// value a text can set, as "PAGEFREESPACE = 0" does, and four other fields start at nonzero values
// too.
bool defaults(const Options& o) {
    return o.pageFreeSpace == -1 && o.padChar == ' ' && o.nullIndChar == 'Y' && o.rowWarnings == 1 &&
           o.noEofChar == 1 && o.reserved2 == 1 && o.dumpFile[0] == 0 && o.codePageGiven == 0 && o.recLen == 0;
}

TEST(FileTypeMod, TextsAndFileTypesGiveTheirResults) {
    // A TRUE left in the variable would switch delPriorityChar on without any text, and the rows
    // that name a dump file would then end in -3525.
    DelPriority unset(nullptr);
    // Numbers are refused when they leave their range and must not wrap: RECLEN=4294967297 would
    // become 1 if cut to 32 bits. PAGEFREESPACE is a percentage, and the expected field is that
    // share of 4095 with the fraction dropped: 50 gives 2047, 10 gives 409 and 100 gives 4095. A
    // dump file name may hold 255 bytes, so a slash with 254 letters passes and one more letter
    // gives -3026.
    const struct {
        // Order inside a text matters: PADWITHZERO STRIPTNULLS is accepted while the reverse gives
        // -3318. The match on a keyword's end also differs by keyword: IDENTITYMISSINGX and DECPTX
        // pass, NOHEADERS does not.
        std::string text;
        // The same word can be legal for one type and unknown for another: NOHEADER passes for '1'
        // and '4' but gives -3016 for '5', and RECLEN passes for '4' but not for '1'.
        char fileType;
        // A repeated option gives -3318, but for TOTALFREESPACE and CLIENTBUFSIZE a first value of
        // 0 counts as not given: 0 then 5 yields 5, while 5 then 5 is refused. NOCHECKLENGTHS and
        // NOEOFCHAR may repeat. Conflicts between options come after the reading of the whole
        // text, so a BOGUS behind a conflicting pair is reported as -3016 and not as -3525.
        int32_t rc;
        // The message tokens in their exact order. A range error names the option and then the
        // value as typed, empty if there was none. A conflict names its pair in the parser's
        // order, not the text's: GENERATEDOVERRIDE GENERATEDIGNORE comes back with GENERATEDIGNORE
        // first. An unclosed string returns everything from its quote on.
        std::vector<std::string> tokens;
        // Null in the rows that expect a failure, as the record is not looked at after a refused
        // text.
        Check check;
    } cases[] = {
        {"", '1', 0, {}, defaults},
        {"NOHEADER ANYORDER", '1', 0, {}, [](const Options& o) { return o.noHeader == 1 && o.anyOrder == 1; }},
        {"NOHEADER,ANYORDER", '1', -3016, {","}, nullptr},
        {"noHeader", '4', 0, {}, [](const Options& o) { return o.noHeader == 1; }},
        {"NOHEADERS", '1', -3016, {"NOHEADERS"}, nullptr},
        {"NOHEADER", '5', -3016, {"NOHEADER"}, nullptr},
        {"IDENTITYMISSINGX", '1', 0, {}, [](const Options& o) { return o.identityMissing == 1; }},
        {"DECPTX", '1', 0, {}, [](const Options& o) { return o.decPt == 1; }},
        {"DUMPFILEACCESSALL", '1', -3526, {"DUMPFILEACCESSALL", "10"}, nullptr},
        {"DUMPFILEACCESSALL", '4', -3526, {"DUMPFILEACCESSALL", "10"}, nullptr},
        {"DUMPFILEACCESSALL", '3', -3016, {"DUMPFILEACCESSALL"}, nullptr},
        {"PAGEFREESPACE=50", '1', 0, {}, [](const Options& o) { return o.pageFreeSpace == 2047; }},
        {"PAGEFREESPACE=100", '1', 0, {}, [](const Options& o) { return o.pageFreeSpace == 4095; }},
        {"PAGEFREESPACE=10", '1', 0, {}, [](const Options& o) { return o.pageFreeSpace == 409; }},
        {"PAGEFREESPACE = 0", '3', 0, {}, [](const Options& o) { return o.pageFreeSpace == 0; }},
        {"PAGEFREESPACE=101", '1', -3524, {"PAGEFREESPACE", "101"}, nullptr},
        {"PAGEFREESPACE", '1', -3524, {"PAGEFREESPACE", ""}, nullptr},
        {"PAGEFREESPACE=5 PAGEFREESPACE=6", '1', -3318, {}, nullptr},
        {"INDEXFREESPACE=99", '1', 0, {}, [](const Options& o) { return o.indexFreeSpace == 99; }},
        {"INDEXFREESPACE=100", '1', -3524, {"INDEXFREESPACE", "100"}, nullptr},
        {"TOTALFREESPACE=2147483648", '1', -3524, {"TOTALFREESPACE", "2147483648"}, nullptr},
        {"TOTALFREESPACE=1999999999", '1', 0, {}, [](const Options& o) { return o.totalFreeSpace == 1999999999; }},
        {"TOTALFREESPACE=0 TOTALFREESPACE=5", '1', 0, {}, [](const Options& o) { return o.totalFreeSpace == 5; }},
        {"TOTALFREESPACE=5 TOTALFREESPACE=5", '1', -3318, {}, nullptr},
        {"TOTALFREESPACE=x", '1', -3524, {"TOTALFREESPACE", "x"}, nullptr},
        {"RECLEN=32767", '4', 0, {}, [](const Options& o) { return o.recLen == 32767; }},
        {"RECLEN=32768", '4', -3505, {}, nullptr},
        {"RECLEN=0", '4', -3505, {}, nullptr},
        {"RECLEN=4294967297", '4', -3505, {}, nullptr},
        {"RECLEN=10", '1', -3016, {"RECLEN=10"}, nullptr},
        {"CLIENTBUFSIZE=4294967297", '1', -644, {"CLIENTBUFSIZE", "filetmod"}, nullptr},
        {"CLIENTBUFSIZE=0 CLIENTBUFSIZE=8", '6', 0, {}, [](const Options& o) { return o.clientBufSize == 8; }},
        {"STRIPTNULLS PADWITHZERO", '4', -3318, {}, nullptr},
        {"PADWITHZERO STRIPTNULLS", '4', 0, {},
         [](const Options& o) { return o.padChar == 0 && o.stripTrailing == 1; }},
        {"T STRIPTBLANKS", '4', -3318, {}, nullptr},
        {"NULLINDCHAR=N", '4', 0, {}, [](const Options& o) { return o.nullIndChar == 'N' && o.nullIndCharForm == 1; }},
        {"NULLINDCHAR=x4E", '4', 0, {}, [](const Options& o) { return o.nullIndChar == 'N' && o.nullIndCharForm == 2; }},
        {"NULLINDCHAR=0X4e", '4', 0, {}, [](const Options& o) { return o.nullIndChar == 'N' && o.nullIndCharForm == 2; }},
        {"NULLINDCHAR= N", '4', -3016, {"="}, nullptr},
        {"NULLINDCHAR=", '4', -3016, {"="}, nullptr},
        {"NULLINDCHAR=x4G", '4', -3016, {"=x4G"}, nullptr},
        {"NULLINDCHAR N", '4', -3016, {"N"}, nullptr},
        {"NULLINDCHAR=N NULLINDCHAR=M", '4', -3318, {}, nullptr},
        {"COLDEL; KEEPBLANKS", '1', 0, {}, [](const Options& o) { return o.colDel == 1 && o.keepBlanks == 1; }},
        {"COLDEL;CHARDEL'", '1', 0, {}, [](const Options& o) { return o.colDel == 1 && o.charDel == 0; }},
        {"COLDEL, CHARDEL' DECPT.", '1', 0, {},
         [](const Options& o) { return o.colDel && o.charDel && o.decPt; }},
        {"COLDEL", '1', 0, {}, [](const Options& o) { return o.colDel == 1; }},
        {"CODEPAGE=0", '1', -3527, {}, nullptr},
        {"CODEPAGE=-5", '1', -3527, {}, nullptr},
        {"CODEPAGE=943", '1', 0, {}, [](const Options& o) { return o.codePageGiven == 1 && o.codePage == 943; }},
        {"CODEPAGE=943", '3', -3016, {"CODEPAGE=943"}, nullptr},
        {"CODEPAGE=943 CODEPAGE=943", '4', -3318, {}, nullptr},
        {"DUMPFILE=/tmp/rejects.txt", '1', 0, {},
         [](const Options& o) { return std::string(o.dumpFile) == "/tmp/rejects.txt"; }},
        {"DUMPFILE=\"/tmp/my rejects.txt\"", '1', 0, {},
         [](const Options& o) { return std::string(o.dumpFile) == "/tmp/my rejects.txt"; }},
        {"DUMPFILE=\"/tmp/my rejects\".d.txt NOHEADER", '4', 0, {},
         [](const Options& o) { return std::string(o.dumpFile) == "/tmp/my rejects.d.txt" && o.noHeader; }},
        {"DUMPFILE=/tmp/rejects.", '1', -3026, {"DUMPFILE"}, nullptr},
        {"DUMPFILE=/tmp/a..b", '1', -3026, {"DUMPFILE"}, nullptr},
        {"DUMPFILE=", '1', -3026, {"DUMPFILE"}, nullptr},
        {"DUMPFILE=\"/tmp/open", '1', -3026, {"DUMPFILE"}, nullptr},
        {"DUMPFILE /x", '1', -3016, {"/x"}, nullptr},
        {"DUMPFILE=/" + std::string(254, 'a'), '1', 0, {}, [](const Options& o) { return o.dumpFile[254] == 'a'; }},
        {"DUMPFILE=/" + std::string(255, 'a'), '1', -3026, {"DUMPFILE"}, nullptr},
        {"DUMPFILE=/d DUMPFILE=/e", '1', -3318, {}, nullptr},
        {"DUMPFILE=/tmp/x DUMPFILEACCESSALL", '1', -3526, {"DUMPFILEACCESSALL", "10"}, nullptr},
        {"NO_TYPE_IDX", '3', -3211, {}, nullptr},
        {"BINARYNUMERICS", '4', -3016, {"BINARYNUMERICS"}, nullptr},
        {"ZONEDDECIMAL RECLEN=8", '4', 0, {}, [](const Options& o) { return o.zonedDecimal == 1; }},
        {"IDENTITYMISSING IDENTITYIGNORE", '1', -3525, {"IDENTITYMISSING", "IDENTITYIGNORE"}, nullptr},
        {"IDENTITYMISSING IDENTITYIGNORE BOGUS", '1', -3016, {"BOGUS"}, nullptr},
        {"GENERATEDOVERRIDE GENERATEDIGNORE", '1', -3525, {"GENERATEDIGNORE", "GENERATEDOVERRIDE"}, nullptr},
        {"PACKEDDECIMAL ZONEDDECIMAL RECLEN=5", '4', -3525, {"PACKEDDECIMAL", "ZONEDDECIMAL"}, nullptr},
        {"NOCHARDEL CHARDEL' DELPRIORITYCHAR", '1', -3525, {"NOCHARDEL", "DELPRIORITYCHAR"}, nullptr},
        {"NOROWWARNINGS NOROWWARNINGS", '1', -3318, {}, nullptr},
        {"NOCHECKLENGTHS NOCHECKLENGTHS NOEOFCHAR NOEOFCHAR", '4', 0, {},
         [](const Options& o) { return o.noCheckLengths == 1; }},
        {"LOBSINFILE", '5', -3016, {"LOBSINFILE"}, nullptr},
        {"say \"\"hi\"\" NOHEADER", '1', -3016, {"say"}, nullptr},
        {"NOHEADER \"open ANYORDER", '1', -3016, {"\"open ANYORDER"}, nullptr},
        {"NOHEADER (", '1', -3016, {"("}, nullptr},
    };
    for (const auto& c : cases) {
        // The file type is part of the trace because several texts appear more than once with
        // different types and results.
        SCOPED_TRACE(std::string(1, c.fileType) + " " + c.text);
        const ModParse p = parseModifiers(c.text, c.fileType);
        EXPECT_EQ(p.rc, c.rc);
        // In this table -3211 is the one result that travels by the return code alone and leaves
        // the sqlcode at 0; the others must appear in both places.
        EXPECT_EQ(p.sqlcode, c.rc == -3211 ? 0 : c.rc);
        EXPECT_EQ(p.tokens, c.tokens);
        if (c.check) {
            EXPECT_TRUE(c.check(p.o));
        }
    }
}

// The text's code page decides where its characters end: a byte inside a
// multi-byte character is never a quote, a dot or a blank.
TEST(FileTypeMod, MultiByteTextsByTheirCodePage) {
    DelPriority unset(nullptr);
    const struct {
        uint32_t codepage;
        std::string text, dumpFile;
    } cases[] = {
        {943, "DUMPFILE=\"/tmp/\x81\x22x\".d NOHEADER", "/tmp/\x81\x22x.d"},
        {943, "DUMPFILE=/tmp/\x81\x2E\x81\x20 NOHEADER", "/tmp/\x81\x2E\x81\x20"},
        {954, "DUMPFILE=/tmp/\x8F\x22\xA1.e NOHEADER", "/tmp/\x8F\x22\xA1.e"},
        {1208, "DUMPFILE=/tmp/\xC3\xA9t\xC3\xA9 NOHEADER", "/tmp/\xC3\xA9t\xC3\xA9"},
        {1252, "DUMPFILE=\"/tmp/a\xE9\" NOHEADER", "/tmp/a\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codepage);
        // The kind tells the parser how to measure a character. It is 0 for 1252, where each byte
        // stands alone, and nonzero for the four multi-byte pages; without that difference the
        // rows would not exercise the multi-byte path.
        const int32_t kind = int32_t(sqlnlsgtds(c.codepage, nullptr));
        EXPECT_EQ(kind != 0, c.codepage != 1252);
        const ModParse p = parseModifiers(c.text, '1', 4096, 0, kind);
        EXPECT_EQ(p.rc, 0) << (p.tokens.empty() ? "" : p.tokens[0]);
        EXPECT_EQ(std::string(p.o.dumpFile), c.dumpFile);
        // NOHEADER follows the file name in each row, so its flag shows that the name ended at the
        // right byte. A quote or blank seen inside a character would end the name early and leave
        // a rest that is no option.
        EXPECT_EQ(p.o.noHeader, 1);
    }
    // Read as single-byte, the 943 text's second byte closes the string.
    EXPECT_NE(parseModifiers("DUMPFILE=\"/tmp/\x81\x22x\".d NOHEADER", '1', 4096, 0, 0).rc, 0);
}

TEST(FileTypeMod, DoubledQuotesCollapseInPlace) {
    std::string text = "DUMPFILE=\"/tmp/a\"\"b\" x";
    // Two bytes of length and then the text, with no terminating zero: the parser has to go by the
    // length alone.
    std::vector<char> storage(2 + text.size());
    auto* mod = reinterpret_cast<sqluModText*>(storage.data());
    mod->length = int16_t(text.size());
    memcpy(mod->data, text.data(), text.size());
    sqluFileTModOptions o;
    sqlca ca{};
    (void)sqluParseFileTypeMod(mod, &o, '1', 14, &ca, 4096, 0);
    // The parser rewrites the caller's own buffer: the pair of quotes after /tmp/a becomes one,
    // and the length drops from 22 to 21. The return code is left aside because only the rewritten
    // text counts here.
    EXPECT_EQ(mod->length, int16_t(text.size() - 1));
    EXPECT_EQ(std::string(mod->data, size_t(mod->length)), "DUMPFILE=\"/tmp/a\"b\" x");
    // A quote's byte inside a character of 943 is no quote: only the pair
    // after it collapses.
    char sjis[] = "\x81\x22\x22\x22";
    // Kind 1 steps over 0x81 0x22 as one character, then turns the pair 0x22 0x22 into a single
    // quote. The result is the new length, 4 - 1 = 3.
    EXPECT_EQ(sqluCollapseQuotes(sjis, 4, 1), 3);
    EXPECT_EQ(std::string(sjis, 3), "\x81\x22\x22");
}

TEST(FileTypeMod, RegistryVariableForcesDelimiterPriority) {
    {
        // The inner block ends this object's life, and so clears the variable, before the next
        // value is set.
        DelPriority set("TRUE");
        ModParse p = parseModifiers("", '1');
        EXPECT_EQ(p.rc, 0);
        EXPECT_EQ(p.o.delPriorityChar, 1);
        p = parseModifiers("DUMPFILE=/tmp/rejects", '1');
        EXPECT_EQ(p.rc, -3525);
        // The variable works as if DELPRIORITYCHAR stood in the text, so the conflict names a word
        // that the text does not contain.
        EXPECT_EQ(p.tokens, (std::vector<std::string>{"DUMPFILE", "DELPRIORITYCHAR"}));
    }
    // Being set is not enough: "no" leaves the option off, and the same dump file is accepted.
    DelPriority off("no");
    const ModParse p = parseModifiers("DUMPFILE=/tmp/rejects", '1');
    EXPECT_EQ(p.rc, 0);
    EXPECT_EQ(p.o.delPriorityChar, 0);
}

TEST(FileTypeMod, DumpFileNameIsShorterOnAPartitionedInstance) {
    SQLZ_KRCB krcb{};
    krcb.instanceType = SQLZ_INSTANCE_PARTITIONED;
    SQLZ_KRCB* saved = sqlz_krcbp;
    // The global now points at a local of this test. The checks that follow are EXPECT and not
    // ASSERT, because a fatal failure would return before the pointer is put back.
    sqlz_krcbp = &krcb;
    // The limit is 246 characters here and not 255: the slash with 245 letters passes, with 246 it
    // is refused. The nine characters of difference are the length of a partition suffix such as
    // .part.007.
    EXPECT_EQ(parseModifiers("DUMPFILE=/" + std::string(245, 'a'), '1').rc, 0);
    EXPECT_EQ(parseModifiers("DUMPFILE=/" + std::string(246, 'a'), '1').rc, -3026);
    sqlz_krcbp = saved;
}

TEST(FileTypeMod, AnAbsentTextKeepsTheDefaults) {
    DelPriority unset(nullptr);
    sqluFileTModOptions o;
    // The pattern makes a field that the parser does not write visible: without a text the
    // defaults still have to be stored, and cleared memory could hide a missing store.
    memset(&o, 0x5A, sizeof o);
    sqlca ca{};
    EXPECT_EQ(sqluParseFileTypeMod(nullptr, &o, '1', 0, &ca, 4096, 0), 0);
    EXPECT_TRUE(defaults(o));
    EXPECT_EQ(ca.sqlcode, 0);
}

}  // namespace
