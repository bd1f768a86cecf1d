// BIND, PRECOMPILE and REBIND through the parse-only entry: the records'
// heads, every option of bindoptions.def under each command it serves (and
// refused under the others), the options' value rules and limits, the raw
// schema list and group name with the keywords that end them, and REBIND's
// package name.
#include <unistd.h>

#include <cstring>

#include "ClpUtilityParse.h"
#include "clpbindoptions.h"
#include "clpfront.h"
#include "sqleapp.h"
#include "sqloinst.h"

namespace {

using clptest::Case;
using clptest::num;
using clptest::Parsed;
using clptest::Refusal;
using clptest::txt;

// Runs command statements through the fixture's parse and checks the parameter block it leaves, by
// reading numbers and texts at fixed byte offsets. Options are recorded in slots, each a type code
// followed by a value, while longer texts lie at offsets of their own that differ between the
// commands. Two of the tests walk clp_bind_options and build a statement for a row from its form,
// so a new row is tested at once, but its form must suit optionWords and the stop totals may
// change. The others hold hand-written statements at the edges of what is accepted.
constexpr int32_t kBind = 4, kPrep = 49, kRebind = 53;

// A slot takes 8 bytes, the type in the first 4 and the value in the next 4: slot 12 has its type
// at area + 96 and its value at area + 100.
uint32_t slotType(uint32_t area, uint32_t slot) { return area + 8 * slot; }
uint32_t slotValue(uint32_t area, uint32_t slot) { return area + 8 * slot + 4; }

// A statement's words for one option with a value it takes.
std::string optionWords(const ClpBindOption& o) {
    // Held as a std::string so that the comparison with SQLFLAG below compares text and not
    // pointers.
    const std::string k = o.keyword;
    switch (o.form) {
    case ClpBindForm::WORDS:
    case ClpBindForm::ACTION: {
        const std::string values = o.values;
        // Takes the first word of the list, up to its first '='. SQLFLAG is spelled out because
        // its value is followed by SYNTAX. The table walk expects the code of this same first
        // word, so the two choices must change together.
        return k == "SQLFLAG" ? "SQLFLAG SQL92E SYNTAX" : k + " " + values.substr(0, values.find('='));
    }
    case ClpBindForm::UINT32:
    case ClpBindForm::USHORT:
    case ClpBindForm::NOT_NEGATIVE:
    case ClpBindForm::WORD_OR_USHORT:
    case ClpBindForm::WORD_OR_UINT32: return k + " 7";
    // DEC can't share the 7 of the other numbers: the limits test has 15 and 31 accepted and 16
    // refused.
    case ClpBindForm::DEC: return k + " 31";
    case ClpBindForm::FIXED:
    case ClpBindForm::OPTIONAL_TEXT: return k;
    // The quotes are needed, as an unquoted PREPROCESSOR value is refused.
    case ClpBindForm::QUOTED_TEXT: return k + " \"pp -x\"";
    case ClpBindForm::GROUP_NAME: return "TRANSFORM GROUP G1";
    // A form without a case of its own lands here, so it must accept one plain word as its value.
    default: return k + " V1";
    }
}

// The trailing blank lets callers append clauses directly. A value other than the BIND or PREP bit
// gives the REBIND words.
std::string commandWords(uint8_t command) {
    return command == kClpBindBind ? "BIND f.bnd " : command == kClpBindPrep ? "PREP p.sqc " : "REBIND s.p ";
}

uint32_t slotArea(uint8_t command) { return command == kClpBindRebind ? kClpRebindSlotArea : kClpBindSlotArea; }

class ClpBind : public clptest::ClpUtilityParse {};

// PREP and PRECOMPILE share one id, but cmd_name keeps the spelling used, in upper case even for a
// lower-case statement.
TEST_F(ClpBind, TheCommandsStartWithEmptySlotsAndTheTemporaryMessageFile) {
    char instance[SQLO_PATH_SIZE] = {};
    ASSERT_EQ(sqleinstancepath(instance), 0);
    // The name carries the process id, so process 1234 expects a path ending in kvt1234.msg. This
    // matches because the parse runs in the test's own process.
    const std::string messageFile = std::string(instance) + "\\tmp\\kvt" + std::to_string(getpid()) + ".msg";
    for (const auto& [statement, id, name] : std::vector<std::tuple<std::string, int32_t, std::string>>{
             {"BIND f.bnd", kBind, "BIND"},
             {"PREP prog.sqc", kPrep, "PREP"},
             {"PRECOMPILE prog.sqc", kPrep, "PRECOMPILE"},
             {"precompile prog.sqc", kPrep, "PRECOMPILE"},
             {"REBIND s.p", kRebind, "REBIND PACKAGE"}}) {
        const Parsed p = parse(statement);
        ASSERT_EQ(p.ca.sqlcode, 0) << statement;
        EXPECT_EQ(clp_cmd_id(), id);
        EXPECT_STREQ(cmd_name, name.c_str());
        const bool rebind = id == kRebind;
        const uint32_t area = rebind ? kClpRebindSlotArea : kClpBindSlotArea;
        EXPECT_EQ(p.number(rebind ? kClpRebindAllocated : kClpBindAllocated, 4), 66u) << statement;
        EXPECT_EQ(p.number(rebind ? kClpRebindUsed : kClpBindUsed, 4), 66u) << statement;
        for (uint32_t k = 0; k < kClpBindSlots; ++k) {
            // An option that was not given leaves type 27 and value 0. The assertion ends the
            // whole test at the first wrong slot instead of reporting the rest too.
            ASSERT_EQ(p.number(slotType(area, k), 4), 27u) << statement << " slot " << k;
            ASSERT_EQ(p.number(slotValue(area, k), 4), 0u) << statement << " slot " << k;
        }
        // REBIND has a package name at offset 0, folded to upper case, so the file name and
        // message file checks don't apply to it.
        if (rebind) continue;
        // The file name is expected exactly as typed, without folding: everything after the first
        // blank.
        EXPECT_EQ(p.text(0x0), statement.substr(statement.find(' ') + 1));
        EXPECT_EQ(p.text(kClpBindMessageFile), messageFile) << statement;
        EXPECT_EQ(p.temporary, 1) << statement;
    }
}

// Every row of the table, under each of the three commands: the slot's type
// code (and a word's code) under a command it serves, a refusal under the
// others.
TEST_F(ClpBind, EveryOptionOfTheTableFillsItsSlotUnderItsCommandsOnly) {
    for (size_t i = 0; i < clp_bind_option_count; ++i) {
        const ClpBindOption& o = clp_bind_options[i];
        for (uint8_t command : {kClpBindBind, kClpBindPrep, kClpBindRebind}) {
            const bool replace = o.afterReplace;
            const std::string statement =
                commandWords(command) + (replace ? "ACTION REPLACE " : "") + optionWords(o);
            const Parsed p = parse(statement);
            // o.commands is a bit mask, tested with one command's bit at a time. Rows that need
            // the ACTION REPLACE prefix are expected to fail under REBIND whatever their mask
            // says.
            if (!(o.commands & command) || (replace && command == kClpBindRebind)) {
                EXPECT_EQ(p.ca.sqlcode, -104) << statement;
                continue;
            }
            // The token is read only when the assertion fails, so an accepted statement needs no
            // tokens for at(0) to find.
            ASSERT_EQ(p.ca.sqlcode, 0) << statement << ": " << clptest::tokensOf(p.ca).at(0);
            EXPECT_EQ(p.number(slotType(slotArea(command), o.slot), 4), o.type) << statement;
            // Only the word forms have a code in the table to compare with. For other forms the
            // type alone is checked here, and ValuesAndTheirLimits covers their values.
            if (o.form == ClpBindForm::WORDS || o.form == ClpBindForm::ACTION) {
                const std::string values = o.values;
                // std::stoul stops at the first character that is not a digit, so a list beginning
                // "X=3" yields 3 whatever follows. The 7 belongs to the SQL92E SYNTAX pair that
                // optionWords writes.
                const uint64_t code = o.keyword == std::string("SQLFLAG") ? 7 : std::stoul(values.substr(values.find('=') + 1));
                EXPECT_EQ(p.number(slotValue(slotArea(command), o.slot), 4), code) << statement;
            }
        }
    }
}

TEST_F(ClpBind, ValuesAndTheirLimits) {
    // 255 characters is the longest TEXT accepted, and one more is refused below. An OWNER of 31
    // is already too long.
    const std::string owner31(31, 'o'), text255(255, 't');
    const uint32_t s = kClpBindSlotArea;
    // Texts are a 2-byte length followed directly by the characters: OWNER abc under BIND gives 3
    // at 0x984 and ABC at 0x986. Unquoted names are folded to upper case and quoted ones kept.
    // Offsets depend on the command, so 0x42e holds the collection under BIND but the bind file
    // under PREP. Options that take a word or a number share one value field: DEGREE ANY stores 0,
    // DEGREE 65535 stores 65535.
    expectCases({
        {"BIND f.bnd DEC 15", kBind, "BIND", {num(slotType(s, 12), 4, 59), num(slotValue(s, 12), 4, 15)}},
        {"BIND f.bnd DEC 31", kBind, "BIND", {num(slotValue(s, 12), 4, 31)}},
        {"BIND f.bnd QUERYOPT 0", kBind, "BIND", {num(slotValue(s, 38), 4, 0)}},
        {"BIND f.bnd QUERYOPT 32767", kBind, "BIND", {num(slotValue(s, 38), 4, 32767)}},
        {"BIND f.bnd ISOLATION NC", kBind, "BIND", {num(slotType(s, 26), 4, 4), num(slotValue(s, 26), 4, 4)}},
        {"BIND f.bnd DATETIME ISO", kBind, "BIND", {num(slotValue(s, 10), 4, 51)}},
        {"BIND f.bnd DYNAMICRULES DEFINE", kBind, "BIND", {num(slotValue(s, 17), 4, 3)}},
        {"BIND f.bnd DEGREE ANY", kBind, "BIND", {num(slotValue(s, 15), 4, 0)}},
        {"BIND f.bnd DEGREE 65535", kBind, "BIND", {num(slotValue(s, 15), 4, 65535)}},
        {"BIND f.bnd ENCODING UNICODE", kBind, "BIND", {num(slotValue(s, 18), 4, 2)}},
        {"BIND f.bnd ENCODING 1208", kBind, "BIND", {num(slotValue(s, 18), 4, 1208)}},
        {"BIND f.bnd OWNER abc", kBind, "BIND", {num(0x984, 2, 3), txt(0x986, "ABC")}},
        {"BIND f.bnd OWNER \"abc\"", kBind, "BIND", {num(0x984, 2, 3), txt(0x986, "abc")}},
        {"PREP p.sqc OWNER abc", kPrep, "PREP", {num(0xb80, 2, 3), txt(0xb82, "ABC")}},
        {"BIND f.bnd COLLECTION coll QUALIFIER q GENERIC \"a b\" TEXT 'Some Text'", kBind, "BIND",
         {txt(0x42e, "COLL"), txt(0x9aa, "Q"), txt(0x554, "a b"), num(0xb32, 2, 9), txt(0xb34, "Some Text")}},
        {"BIND f.bnd TEXT " + text255, kBind, "BIND", {num(0xb32, 2, 255), txt(0xb34, text255)}},
        {"PREP x.sqc VERSION NULL", kPrep, "PREP", {num(slotType(s, 56), 4, 32), num(0x12f4, 2, 0), txt(0x12f6, "")}},
        {"PREP x.sqc VERSION AUTO", kPrep, "PREP", {num(0x12f4, 2, 4), txt(0x12f6, "AUTO")}},
        {"PREP x.sqc VERSION v1", kPrep, "PREP", {txt(0x12f6, "V1")}},
        {"REBIND s.p VERSION v2", kRebind, "REBIND PACKAGE", {num(0x428, 2, 2), txt(0x42a, "V2")}},
        {"PREP x.sqc PREPROCESSOR \"cc -E\"", kPrep, "PREP", {num(0xc28, 2, 5), txt(0xc2a, "cc -E")}},
        {"PREP x.sqc BINDFILE", kPrep, "PREP", {num(slotType(s, 1), 4, 20), num(0x42c, 2, 0), txt(0x42e, "")}},
        {"PREP x.sqc BINDFILE USING b.bnd PACKAGE USING pk", kPrep, "PREP",
         {txt(0x42e, "b.bnd"), num(0xba4, 2, 2), txt(0xba6, "PK")}},
        {"PREP x.sqc NOLINEMACRO SYNTAX", kPrep, "PREP",
         {num(slotType(s, 30), 4, 26), num(slotType(s, 52), 4, 25), num(slotValue(s, 52), 4, 1)}},
        {"PREP x.sqc SQLFLAG KWBKVTV31 SYNTAX", kPrep, "PREP", {num(slotType(s, 46), 4, 8), num(slotValue(s, 46), 4, 5)}},
        // The three GRANT forms share slot 23 and one text; the last wins.
        {"BIND f.bnd GRANT u1 GRANT_GROUP g1", kBind, "BIND", {num(slotType(s, 23), 4, 10), txt(0x958, "g1")}},
        {"BIND f.bnd GRANT_GROUP g1 GRANT_USER u2", kBind, "BIND", {num(slotType(s, 23), 4, 9), txt(0x958, "u2")}},
        // ACTION REPLACE with RETAIN and REPLVER; a later clause overwrites.
        {"BIND f.bnd ACTION REPLACE RETAIN NO REPLVER old", kBind, "BIND",
         {num(slotValue(s, 0), 4, 1), num(slotType(s, 42), 4, 45), num(slotValue(s, 42), 4, 0), txt(0xa30, "OLD")}},
        {"BIND f.bnd ACTION REPLACE REPLVER NULL", kBind, "BIND", {num(0xa2e, 2, 0), txt(0xa30, "")}},
        {"BIND f.bnd ISOLATION RR BLOCKING NO ISOLATION UR", kBind, "BIND",
         {num(slotValue(s, 26), 4, 2), num(slotValue(s, 2), 4, 2)}},
        {"REBIND s.p RESOLVE CONSERVATIVE", kRebind, "REBIND PACKAGE",
         {num(slotType(kClpRebindSlotArea, 59), 4, 70), num(slotValue(kClpRebindSlotArea, 59), 4, 1)}},
        {"REBIND s.p REOPT ONCE", kRebind, "REBIND PACKAGE", {num(slotValue(kClpRebindSlotArea, 40), 4, 3)}},
        {"BIND f.bnd MESSAGES m.txt", kBind, "BIND", {txt(0x105, "m.txt")}},
    });
    // Many of these sit one step past an accepted case above, such as DEGREE 65536 after 65535.
    // Others show that context counts: RETAIN is refused alone and after ACTION ADD though
    // accepted after ACTION REPLACE, a quoted "CS" is no isolation word, and PACKAGE USING is
    // refused under BIND though PREP takes it.
    expectRefusals({
        {"BIND f.bnd DEC 16", -1},
        {"BIND f.bnd DEC 15.5", 720},
        {"BIND f.bnd QUERYOPT -1", 475},
        {"BIND f.bnd QUERYOPT 40000", 300},
        {"BIND f.bnd OWNER " + owner31, 390},
        {"BIND f.bnd TEXT " + text255 + "t", 640},
        {"BIND f.bnd ISOLATION XX", -1},
        {"BIND f.bnd ISOLATION \"CS\"", -1},
        {"BIND f.bnd DEGREE 65536", 720},
        {"BIND f.bnd CCSIDS -1", 700},
        {"BIND f.bnd ACTION ADD RETAIN YES", -1},
        {"BIND f.bnd RETAIN YES", -1},
        {"PREP x.sqc PREPROCESSOR cc", 455},
        {"PREP x.sqc OPTHINT toolonghint", 265},
        {"BIND f.bnd " + std::string("PACKAGE USING x"), -1},
    });
}

TEST_F(ClpBind, TheMessagesFileReplacesTheTemporaryOne) {
    // The quoted name keeps its blank and its case, and a further option after it must still
    // parse.
    const Parsed p = parse("PREP x.sqc MESSAGES \"My Messages.txt\" ISOLATION CS");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.text(0x105), "My Messages.txt");
    EXPECT_EQ(p.temporary, 0);
    expectRefusals({{"BIND f.bnd MESSAGES " + std::string(261, 'm'), 210}});
}

// FUNCPATH and PATH: the raw list up to the next option, blanks outside
// quotes dropped; TRANSFORM GROUP: blank runs as one blank.
TEST_F(ClpBind, SchemaListsAndGroupNamesAreTakenRaw) {
    // 127 + 1 + 127 makes 255 characters, the first length refused. The next string is one shorter
    // and is accepted.
    const std::string long255 = std::string(127, 'a') + "," + std::string(127, 'b');
    const std::string long254 = std::string(126, 'a') + "," + std::string(127, 'b');
    // The first list shrinks to 15 characters: 11 for the quoted name with its quotes and inner
    // blank, then 4 for ",B,C". In the group name the tab counts as a blank, giving the 8
    // characters of "my grp x", and case is kept. DECTYPE doesn't end a group name under PREP, so
    // it becomes part of the 17 characters stored, within the 18 accepted.
    expectCases({
        {"BIND f.bnd FUNCPATH \"My Schema\" , B ,  C", kBind, "BIND", {num(0x450, 2, 15), txt(0x452, "\"My Schema\",B,C")}},
        {"BIND f.bnd FUNCPATH A,B OWNER X", kBind, "BIND", {txt(0x452, "A,B"), txt(0x986, "X")}},
        {"BIND f.bnd PATH A MESSAGES m.txt", kBind, "BIND", {txt(0x452, "A"), txt(0x105, "m.txt")}},
        {"PREP p.sqc FUNCPATH S1 , S2 SQLFLAG SQL92E SYNTAX", kPrep, "PREP", {txt(0x55a, "S1,S2")}},
        {"BIND f.bnd FUNCPATH " + long254, kBind, "BIND", {num(0x450, 2, 254), txt(0x452, long254)}},
        {"BIND f.bnd TRANSFORM GROUP my    grp\tx ISOLATION CS", kBind, "BIND",
         {num(0xc36, 2, 8), txt(0xc38, "my grp x"), num(kClpBindSlotArea + 8 * 26 + 4, 4, 1)}},
        {"PREP p.sqc TRANSFORM GROUP g DECTYPE CONVERT", kPrep, "PREP", {txt(0x12e0, "g DECTYPE CONVERT")}},
        {"PREP p.sqc TRANSFORM GROUP " + std::string(18, 'g'), kPrep, "PREP", {txt(0x12e0, std::string(18, 'g'))}},
    });
    // An empty item is refused wherever it stands, as are two names without a comma and an
    // unclosed quote. OWNER directly after FUNCPATH or GROUP ends the value before it has begun,
    // which is refused too.
    expectRefusals({
        {"BIND f.bnd FUNCPATH A,,B", 225},
        {"BIND f.bnd FUNCPATH A, , B", 225},
        {"BIND f.bnd FUNCPATH A,", 225},
        {"BIND f.bnd FUNCPATH A B", 225},
        {"BIND f.bnd FUNCPATH \"A,B", 225},
        {"BIND f.bnd FUNCPATH OWNER X", 225},
        {"BIND f.bnd FUNCPATH " + long255, 225},
        {"BIND f.bnd FUNCPATH A CLIPKG 5", 225},
        {"PREP p.sqc TRANSFORM GROUP " + std::string(19, 'g'), 690},
        {"PREP p.sqc TRANSFORM GROUP OWNER x", 690},
    });
}

// Every keyword that ends the list under a command: its own option keywords
// but those the table names as not stopping, MESSAGES, and SQL92E for
// PRECOMPILE; the group name stops at the same ones but DECTYPE.
TEST_F(ClpBind, TheListsStopAtTheCommandsOptionKeywords) {
    // Index 0 counts for BIND and index 1 for PREP.
    int stops[2] = {0, 0}, groupStops = 0;
    for (size_t i = 0; i < clp_bind_option_count; ++i) {
        const ClpBindOption& o = clp_bind_options[i];
        for (uint8_t command : {kClpBindBind, kClpBindPrep}) {
            // Rows valid only after ACTION REPLACE can't follow the list directly, so they are
            // skipped here and added by hand to the totals below.
            if (!(o.commands & command) || o.afterReplace) continue;
            const bool stopsList = o.stops != ClpBindStops::NONE;
            stops[command == kClpBindPrep] += stopsList;
            const std::string statement = commandWords(command) + "FUNCPATH A " + optionWords(o);
            const Parsed p = parse(statement);
            // A keyword that doesn't stop the list is read as a second name without a comma, so
            // the statement fails.
            if (!stopsList) {
                EXPECT_EQ(p.ca.sqlcode, -104) << statement;
                continue;
            }
            ASSERT_EQ(p.ca.sqlcode, 0) << statement;
            // A second schema list overwrites the first, leaving V1 in place of A, so the text is
            // not compared for those rows.
            if (o.form != ClpBindForm::SCHEMA_LIST) {
                EXPECT_EQ(p.text(command == kClpBindBind ? 0x452 : 0x55a), "A") << statement;
            }
            // Shows that the keyword was really parsed as an option after ending the list.
            EXPECT_EQ(p.number(slotType(kClpBindSlotArea, o.slot), 4), o.type) << statement;
            // Counted from the table alone; no group name is parsed in this loop.
            if (command == kClpBindPrep && o.stops == ClpBindStops::BOTH) ++groupStops;
        }
    }
    // RETAIN and REPLVER (options only after ACTION REPLACE) stop both too.
    EXPECT_EQ(stops[0] + 2 + 1, 45) << "BIND: the option keywords, RETAIN, REPLVER and MESSAGES";
    // The table must supply 59 stopping rows for PREP, against 42 for BIND above. Adding or
    // removing a row that stops the list changes these totals.
    EXPECT_EQ(stops[1] + 2 + 2, 63) << "PRECOMPILE: the option keywords, RETAIN, REPLVER, MESSAGES and SQL92E";
    // 58 rows from the table, one fewer than for the list, the difference being DECTYPE.
    EXPECT_EQ(groupStops + 2 + 2, 62);
}

// PACKAGE is optional, and the name lands at offset 0 with its quotes removed. An unquoted part
// may have 128 characters and not 129, while a quoted second part of 388 is still taken after a
// schema of 128, 517 characters with the dot.
TEST_F(ClpBind, RebindReadsItsPackageName) {
    const std::string part128(128, 'p'), part129(129, 'p');
    const std::string quoted388(388, 'q');
    expectCases({
        {"REBIND PACKAGE s.p", kRebind, "REBIND PACKAGE", {txt(0x0, "S.P")}},
        {"REBIND s.p", kRebind, "REBIND PACKAGE", {txt(0x0, "S.P")}},
        {"REBIND pkg", kRebind, "REBIND PACKAGE", {txt(0x0, "PKG")}},
        {"REBIND \"s\".\"p\"", kRebind, "REBIND PACKAGE", {txt(0x0, "s.p")}},
        {"REBIND " + part128 + "." + part128 + " RESOLVE ANY", kRebind, "REBIND PACKAGE",
         {txt(0x0, std::string(128, 'P') + "." + std::string(128, 'P'))}},
        {"REBIND S." + std::string("\"") + std::string(128, 'q') + "\"", kRebind, "REBIND PACKAGE",
         {txt(0x0, "S." + std::string(128, 'q'))}},
        {"REBIND " + part128 + ".\"" + quoted388 + "\"", kRebind, "REBIND PACKAGE",
         {txt(0x0, std::string(128, 'P') + "." + quoted388)}},
    });
    // Besides names one character too long, this covers a missing name and a schema with nothing
    // after its dot.
    for (const std::string& statement : std::vector<std::string>{"REBIND " + part129, "REBIND PACKAGE " + part129, "REBIND s." + part129,
                                          "REBIND " + part128 + ".\"" + quoted388 + "q\"", "REBIND", "REBIND s."}) {
        const Parsed p = parse(statement);
        EXPECT_EQ(p.ca.sqlcode, -104) << statement;
        const std::vector<std::string> tokens = clptest::tokensOf(p.ca);
        // Guards the at() calls below, which would throw on a shorter list.
        ASSERT_GE(tokens.size(), 3u) << statement;
        EXPECT_EQ(tokens.at(2), clptest::firstLine(kClpCatalogue, 400)) << statement;
        // The second token is the last keyword before the name. The search is case-sensitive and
        // the filler letters are lower case, so only a written PACKAGE matches.
        EXPECT_EQ(tokens.at(1), statement.find("PACKAGE") != std::string::npos ? "PACKAGE" : "REBIND") << statement;
    }
}

}  // namespace
