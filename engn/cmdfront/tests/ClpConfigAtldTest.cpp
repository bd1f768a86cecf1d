// The configuration and monitor commands through the parse-only entry: the
// USING lists as tables made from clpcfglists.def (every keyword with a value
// it takes and one it refuses), the lists' edges, the commands' records and
// their defaults, the CLI pairs and the monitor commands' scope words.
#include <cmath>
#include <cstring>

#include "ClpParseRig.h"
#include "clp_grammar.h"
#include "clpcfglists.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::tokensOf;

// Gives the text up to the parameter name, trailing blank included. The default branch serves the
// administration list.
std::string prefixOf(ClpCfgList list) {
    switch (list) {
    case ClpCfgList::DB: return "UPDATE DB CFG FOR A1 USING ";
    case ClpCfgList::DBM: return "UPDATE DBM CFG USING ";
    default: return "UPDATE ADMIN CFG USING ";
    }
}

bool isText(ClpCfgForm f) { return f == ClpCfgForm::TEXT || f == ClpCfgForm::PATH || f == ClpCfgForm::NAME; }
// Forms that are neither text nor code are taken as numbers by the tests below.
bool isCode(ClpCfgForm f) { return f == ClpCfgForm::CODE8 || f == ClpCfgForm::CODE16 || f == ClpCfgForm::CODE32; }

// A value that the form takes, with what it stores, and one it refuses.
struct Sample {
    std::string good;
    // The raw bits of the field as an unsigned number: -32768 in a two-byte field is 0x8000.
    uint64_t stored;
    std::string bad;
};

// Integer forms get a good value at one end of their range and a bad one outside it: USHORT takes
// 65535 and refuses 65536. SHORT and INT take their lowest value and refuse one above their
// highest, so both ends are touched. The default branch gives a float and a text that is no
// number.
Sample numberSample(ClpCfgForm form) {
    float f = 2.5f;
    uint32_t bits = 0;
    // The field is read back as an integer, so the float is compared by its bit pattern. 2.5 is
    // exact in binary, so no rounding comes in.
    std::memcpy(&bits, &f, sizeof bits);
    switch (form) {
    case ClpCfgForm::USHORT: return {"65535", 65535, "65536"};
    case ClpCfgForm::SHORT: return {"-32768", 0x8000, "32768"};
    case ClpCfgForm::UINT32: return {"4294967295", 0xffffffffu, "4294967296"};
    case ClpCfgForm::INT: return {"-2147483648", 0x80000000u, "2147483648"};
    case ClpCfgForm::UINT64: return {"18446744073709551615", UINT64_MAX, "-1"};
    default: return {"2.5", bits, "x2"};
    }
}

class ClpConfig : public clptest::ClpParseTest {
protected:
    // Takes the third token of the error message, in which the parser names what it wanted. With
    // fewer tokens the result tells their count, so the comparison fails with a readable text and
    // does not read past the end.
    static std::string expected(const Parsed& p) {
        const std::vector<std::string> tokens = tokensOf(p.ca);
        return tokens.size() > 2 ? tokens[2] : "(" + std::to_string(tokens.size()) + " tokens)";
    }
};

// Walks the table itself, so a row added to it is tested without a change here. The form picks the
// kind of value to try; a form that isText() and isCode() do not know falls to the number branch.
TEST_F(ClpConfig, EveryParameterOfTheTableTakesItsValueAndRefusesAnother) {
    for (const ClpCfgParam& p : clp_cfg_params()) {
        SCOPED_TRACE(p.name);
        const uint32_t width = clp_cfg_width(p);
        const std::string prefix = prefixOf(p.list) + p.name + " ";
        if (isText(p.form)) {
            const std::string full(p.limit, 'v');
            const Parsed good = parse(prefix + full);
            ASSERT_EQ(good.ca.sqlcode, 0);
            EXPECT_EQ(good.number(p.marker, 1), 1u);
            // A text of full width has no terminator in its field, so the length search stops at
            // the field's width.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(good.parms + p.field), std::min<size_t>(
                          strnlen(reinterpret_cast<const char*>(good.parms + p.field), width), width)), full);
            const Parsed bad = parse(prefix + full + "v");
            EXPECT_EQ(bad.ca.sqlcode, -104);
            EXPECT_EQ(expected(bad), firstLine(kClpCatalogue, p.textNumber));
            // The marker is set although the value was refused, so a set marker alone does not
            // prove that a value was stored.
            EXPECT_EQ(bad.number(p.marker, 1), 1u);
        } else if (isCode(p.form)) {
            for (const ClpCfgWord& w : p.words) {
                // A negative keyword ends the row's words before the end of the array.
                if (w.keyword < 0) break;
                const Parsed good = parse(prefix + w.name);
                ASSERT_EQ(good.ca.sqlcode, 0) << w.name;
                // A negative code is widened by the cast, and the mask cuts it back to the field:
                // -1 in two bytes is compared as 0xffff. Eight bytes are handled apart because a
                // shift by 64 is undefined.
                EXPECT_EQ(good.number(p.field, width), static_cast<uint64_t>(w.code) & (width == 8 ? UINT64_MAX : (1ull << (8 * width)) - 1));
            }
            // A value that is none of the words: the administration list
            // leaves the field, the others refuse it.
            const Parsed other = parse(prefix + "7");
            EXPECT_EQ(other.ca.sqlcode, p.list == ClpCfgList::ADMIN ? 0 : -104);
            // The field reads zero whether the value was passed over or refused.
            EXPECT_EQ(other.number(p.field, width), 0u);
        } else {
            const Sample s = numberSample(p.form);
            const Parsed good = parse(prefix + s.good);
            ASSERT_EQ(good.ca.sqlcode, 0);
            EXPECT_EQ(good.number(p.marker, 1), 1u);
            EXPECT_EQ(good.number(p.field, width), s.stored);
            const Parsed bad = parse(prefix + s.bad);
            EXPECT_EQ(bad.ca.sqlcode, -104);
            EXPECT_EQ(expected(bad), firstLine(kClpCatalogue, p.textNumber));
        }
        if (p.list != ClpCfgList::ADMIN) {
            // A short valid value will do, since this parse is used just for the keyword it
            // records.
            const Parsed last = parse(prefix + (isText(p.form) ? "x" : isCode(p.form) ? p.words[0].name
                                                                                        : numberSample(p.form).good));
            // Two names of one parameter share a marker but not a keyword, so this tells which of
            // them the statement used.
            EXPECT_EQ(last.number(p.list == ClpCfgList::DB ? kClpDbCfgLastKeyword : kClpDbmCfgLastKeyword, 4),
                      static_cast<uint64_t>(p.keyword));
        }
    }
}

TEST_F(ClpConfig, TheTableMatchesTheRecords) {
    // Indexed by the list's enum value, so the lists must be numbered 0 to 2 in the order
    // database, database manager, administration.
    size_t counts[3] = {};
    for (const ClpCfgParam& p : clp_cfg_params()) {
        ++counts[static_cast<int>(p.list)];
        const uint32_t end = p.field + clp_cfg_width(p);
        switch (p.list) {
        // Markers lie below the fields. A field may end at 0x620 but not pass it, because the
        // database name of the FOR clause is stored from there.
        case ClpCfgList::DB: EXPECT_TRUE(p.marker <= 0x48 && p.field >= 0x49 && end <= 0x620) << p.name; break;
        case ClpCfgList::DBM: EXPECT_TRUE(p.marker >= 0x11c && p.marker <= 0x171 && p.field >= 0x172 && end <= 0xb30) << p.name; break;
        default: EXPECT_TRUE(p.marker >= 0x42b && p.marker <= 0x439 && p.field >= 0x43c) << p.name; break;
        }
        // Two rows of one marker are one parameter: one field, one form.
        for (const ClpCfgParam& q : clp_cfg_params())
            if (q.list == p.list && q.marker == p.marker) {
                EXPECT_EQ(q.field, p.field) << p.name << " " << q.name;
                EXPECT_EQ(q.form, p.form) << p.name << " " << q.name;
            }
    }
    EXPECT_EQ(counts[0], 76u);  // 71 parameters, five with two keywords
    EXPECT_EQ(counts[1], 92u);  // 85 parameters, seven with two keywords
    EXPECT_EQ(counts[2], 15u);
}

// (offset, width, value) of a record.
struct Field {
    uint32_t offset, width;
    // Signed so that a case can write -1 for any width; check() cuts it to the width before
    // comparing.
    int64_t value;
};

// One statement with what it must leave behind. Fields are compared for a refused statement as
// well, since a marker can be set before the value fails: APPLHEAPSZ 70000 gives -104 with the
// byte at 0x7 set to 1.
struct Case {
    const char* statement;
    int32_t sqlcode;
    std::vector<Field> fields;
    // Null skips the text check, while "" demands an empty text.
    const char* text = nullptr;  // the text at `textOffset`
    uint32_t textOffset = 0;
};

void check(const Parsed& p, const Case& c) {
    SCOPED_TRACE(c.statement);
    // A failed ASSERT leaves check() alone, so the caller's loop goes on with its next case.
    ASSERT_EQ(p.ca.sqlcode, c.sqlcode);
    // Refused statements give 0 here too; the refusal shows in the sqlca.
    EXPECT_EQ(p.rc, 0);
    for (const Field& f : c.fields) {
        const uint64_t mask = f.width == 8 ? UINT64_MAX : (1ull << (8 * f.width)) - 1;
        EXPECT_EQ(p.number(f.offset, f.width), static_cast<uint64_t>(f.value) & mask)
            << std::hex << f.offset << " id " << std::dec << clp_cmd_id();
    }
    if (c.text) {
        EXPECT_EQ(p.text(c.textOffset), c.text);
    }
}

TEST_F(ClpConfig, TheListsEdges) {
    const std::string path242(242, 'p');
    // The marker byte tells how AUTOMATIC was used. For DATABASE_MEMORY a number alone gives 1,
    // 5000 AUTOMATIC gives 3 and keeps 5000, and AUTOMATIC alone gives 7 with the value 0. A
    // second AUTOMATIC is refused, and so is AUTOMATIC after LOGFILSIZ, which does not take it.
    // Two words can lead to one code, as LOGRETAIN RECOVERY and ON both store 1. INDEXREC is in
    // both lists with its own field in each, and the database manager list refuses its word
    // SYSTEM.
    const Case cases[] = {
        {"UPDATE DB CFG FOR d USING DATABASE_MEMORY AUTOMATIC", 0, {{0x10, 1, 7}, {0x150, 8, 0}}},
        {"UPDATE DB CFG FOR d USING DATABASE_MEMORY 5000 AUTOMATIC", 0, {{0x10, 1, 3}, {0x150, 8, 5000}}},
        {"UPDATE DB CFG FOR d USING DATABASE_MEMORY 5000", 0, {{0x10, 1, 1}, {0x150, 8, 5000}}},
        {"UPDATE DB CFG FOR d USING DATABASE_MEMORY AUTOMATIC AUTOMATIC", -104, {}},
        {"UPDATE DB CFG FOR d USING LOGFILSIZ 5000 AUTOMATIC", -104, {}},
        {"UPDATE DB CFG FOR d USING MAXAPPLS 40 AUTOMATIC", 0, {{0x2e, 1, 3}, {0x1ee, 2, 40}}},
        {"UPDATE DBM CFG USING INSTANCE_MEMORY AUTOMATIC FCM_NUM_RQB 9 AUTOMATIC", 0,
         {{0x144, 1, 7}, {0x13d, 1, 3}, {0x5b0, 4, 9}}},
        {"UPDATE DB CFG FOR d USING LOGRETAIN RECOVERY", 0, {{0x1ea, 2, 1}}},
        {"UPDATE DB CFG FOR d USING LOGRETAIN ON", 0, {{0x1ea, 2, 1}}},
        {"UPDATE DB CFG FOR d USING LOGRETAIN CAPTURE", 0, {{0x1ea, 2, 2}}},
        {"UPDATE DBM CFG USING AUTHENTICATION SERVER TRUST_CLNTAUTH SERVER", 0, {{0x180, 2, 0}, {0x16f, 1, 1}, {0xb28, 2, 1}}},
        {"UPDATE DB CFG FOR d USING NEWLOGPATH default", 0, {{0x34, 1, 1}}, "", 0x2eb},
        {"UPDATE DB CFG FOR d USING NEWLOGPATH NULL", 0, {}, "", 0x2eb},
        {"UPDATE DB CFG FOR d USING MIRRORLOGPATH DeFaUlT", 0, {}, "", 0x1f8},
        {"UPDATE DB CFG FOR d USING DFT_DEGREE ANY", 0, {{0x160, 4, -1}}},
        {"UPDATE DBM CFG USING MAX_QUERYDEGREE NONE", 0, {{0x7ec, 4, 0}}},
        {"UPDATE DBM CFG USING MAX_QUERYDEGREE ANY", 0, {{0x7ec, 4, -1}}},
        {"UPDATE DBM CFG USING AGENTPRI SYSTEM", 0, {{0x172, 2, -1}, {0x174, 2, 0}}},
        {"UPDATE DB CFG FOR d USING APPLHEAPSZ 70000", -104, {{0x7, 1, 1}}},
        {"UPDATE DB CFG FOR d USING LOGFILSIZ -5", -104, {{0x2a, 1, 1}}},
        {"UPDATE DBM CFG USING KEEPDARI YES", 0, {{0x147, 1, 1}, {0x7d2, 2, 1}}},
        {"UPDATE DBM CFG USING KEEPFENCED YES", 0, {{0x147, 1, 1}, {0x7d2, 2, 1}}},
        {"UPDATE DB CFG FOR d USING LOGPRIMARY 10 LOGSECOND 20", 0,
         {{0x1e8, 2, 10}, {0x1ec, 2, 20}, {kClpDbCfgLastKeyword, 4, clp_kw_LOGSECOND}}},
        {"UPDATE DB CFG FOR d USING INDEXREC RESTART", 0, {{0x25, 1, 1}, {0x1d2, 2, 2}}},
        {"UPDATE DBM CFG USING INDEXREC RESTART", 0, {{0x142, 1, 1}, {0x5be, 2, 2}}},
        {"UPDATE DBM CFG USING INDEXREC SYSTEM", -104, {}},
        {"UPDATE DB CFG FOR d USING LOGFILSIZ 2000 IMMEDIATE", 0, {{kClpDbCfgImmediate, 4, 1}, {kClpDbCfgDeferred, 4, 0}}},
        {"UPDATE DBM CFG USING NUMDB 3 DEFERRED", 0, {{kClpDbmCfgImmediate, 4, 0}, {kClpDbmCfgDeferred, 4, 1}}},
        {"UPDATE DB CFG FOR d USING", -104, {}},
        {"UPDATE DB CFG FOR d USING NUMDB 3", -104, {}},
    };
    // A parameter belongs to its list: NUMDB is refused for a database, though the database
    // manager list takes it.
    for (const Case& c : cases) check(parse(c.statement), c);
    // 243 characters, one more than NEWLOGPATH takes; the last check of this test shows that 242
    // are stored whole.
    const Parsed refused = parse("UPDATE DB CFG FOR d USING NEWLOGPATH " + path242 + "p");
    EXPECT_EQ(refused.ca.sqlcode, -104);
    EXPECT_EQ(expected(refused), firstLine(kClpCatalogue, 440));
    EXPECT_EQ(parse("UPDATE DB CFG FOR d USING NEWLOGPATH " + path242).text(0x2eb), path242);
}

// A database manager text of its full limit has no room for a terminator:
// it fills its field and the next field keeps its own value.
TEST_F(ClpConfig, AFullWidthDatabaseManagerTextNeverReachesTheNextField) {
    // 430 is 0x1ae and the path field starts at 0x1b2, so it ends exactly at 0x360, where the
    // account text begins.
    const std::string full(430, 'd');
    // The account goes in first, so that a terminator written after the path would wipe out its
    // first letter.
    const Parsed p = parse("UPDATE DBM CFG USING DFT_ACCOUNT_STR acct DFTDBPATH " + full);
    ASSERT_EQ(p.ca.sqlcode, 0);
    // Built with a fixed length: reading up to a terminator would run on into the account text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.parms + 0x1b2), 430), full);
    EXPECT_EQ(p.text(0x360), "acct");
    // The other order: the path is in place first, and NULL must leave an empty account text right
    // behind it. The marker at 0x129 is set, so NULL counts as a value given.
    const Parsed after = parse("UPDATE DBM CFG USING DFTDBPATH " + full + " DFT_ACCOUNT_STR NULL");
    ASSERT_EQ(after.ca.sqlcode, 0);
    EXPECT_EQ(after.number(0x129, 1), 1u);
    EXPECT_EQ(after.text(0x360), "");
    EXPECT_EQ(parse("UPDATE DBM CFG USING DFTDBPATH " + full + "d").ca.sqlcode, -104);
}

TEST_F(ClpConfig, TheCommandsRecordsAndDefaults) {
    // Many rows differ in one optional clause, to show its default. For GET CLI CFG the level at
    // 0x2c is 0 without AT, 1 for USER and 3 for GLOBAL. The administration commands keep 2 at 0x0
    // without a node and 1 with one, and a node name of nine letters is refused. UPDATE DB CFG may
    // leave out FOR, which gives an empty name at 0x620, but RESET DB CFG may not. For a routine,
    // 0x208 is 1 for a function, 2 for a method and 3 for a procedure.
    const Case cases[] = {
        {"GET DB CFG", 0, {{0x14, 4, 0}}, "", 0x0},
        {"GET DATABASE CONFIGURATION FOR A1 SHOW DETAIL", 0, {{0x14, 4, 1}}, "A1", 0x0},
        {"GET DBM CFG SHOW DETAIL", 0, {{0x14, 4, 1}}},
        {"GET DATABASE MANAGER CONFIG", 0, {{0x14, 4, 0}}},
        {"RESET DB CFG FOR A1", 0, {}, "A1", 0x0},
        {"RESET DBM CONFIGURATION", 0, {}},
        {"RESET DB CFG", -104, {}},
        {"UPDATE DB CFG USING LOGFILSIZ 1", 0, {{0x2a, 1, 1}}, "", 0x620},
        {"UPDATE DATABASE CONFIGURATION FOR A1 USING LOGFILSIZ 1", 0, {}, "A1", 0x620},
        {"GET ADMIN CFG", 0, {{0x0, 4, 2}, {0x421, 8, 0}}, "", 0x4},
        {"GET ADMIN CFG FOR NODE NODEA", 0, {{0x0, 4, 1}}, "NODEA", 0x4},
        {"GET ADMIN CFG FOR NODE NODEABCDE", -104, {}},
        {"RESET ADMIN CONFIGURATION FOR NODE N1", 0, {{0x0, 4, 1}}, "N1", 0x4},
        {"GET ADMIN CFG FOR NODE NODEA USER u USING NULL", 0, {{0x0, 4, 1}, {0x40e, 1, 0}}, "u", 0xd},
        {"UPDATE ADMIN CFG USING DAS_CODEPAGE 1 FOR NODE N2 USER admin USING pw", 0, {{0x0, 4, 1}, {0x42e, 1, 1}},
         "admin", 0xd},
        {"UPDATE ADMIN CFG USING SCHED_ENABLE ON TOOLSCAT_DB TOOLSDB FOR NODE N2", 0,
         {{0x0, 4, 1}, {0x434, 1, 1}, {0x857, 1, 1}, {0x436, 1, 1}}, "TOOLSDB", 0x958},
        {"UPDATE ADMIN CFG USING DAS_CODEPAGE 1208 IMMEDIATE", -104, {}},
        {"GET CLI CFG", 0, {{0x2c, 4, 0}}, "", 0x0},
        {"GET CLI CFG AT GLOBAL LEVEL FOR SECTION s", 0, {{0x2c, 4, 3}}, "s", 0x0},
        {"GET CLI CONFIGURATION AT USER LEVEL", 0, {{0x2c, 4, 1}}},
        {"GET ROUTINE INTO f FROM SPECIFIC PROCEDURE p HIDE BODY", 0, {{0x206, 2, 1}, {0x208, 4, 3}, {0x314, 4, 1}},
         "f", 0x0},
        {"GET ROUTINE INTO f FROM FUNCTION fn", 0, {{0x206, 2, 0}, {0x208, 4, 1}, {0x314, 4, 0}}, "fn", 0x105},
        {"GET ROUTINE INTO f FROM METHOD m", 0, {{0x208, 4, 2}}},
    };
    for (const Case& c : cases) check(parse(c.statement), c);
    // A routine name of 256 characters ends before the SPECIFIC word; a
    // longer one is refused rather than written over it.
    const Parsed name = parse("GET ROUTINE INTO f FROM SPECIFIC FUNCTION " + std::string(256, 'r'));
    ASSERT_EQ(name.ca.sqlcode, 0);
    EXPECT_EQ(name.text(0x105), std::string(256, 'r'));
    EXPECT_EQ(name.number(0x206, 2), 1u);
    EXPECT_EQ(name.number(0x208, 4), 1u);
    const Parsed longer = parse("GET ROUTINE INTO f FROM SPECIFIC FUNCTION " + std::string(257, 'r'));
    EXPECT_EQ(longer.ca.sqlcode, -104);
    EXPECT_EQ(expected(longer), firstLine(kClpCatalogue, 210));
    EXPECT_EQ(parse("GET DB CFG").rc, 0);
    // clp_cmd_id() and cmd_name speak of the last parse, so nothing may be parsed between this
    // line and the checks of them. The short words DBM CFG must come out as the full name.
    const Parsed named = parse("UPDATE DBM CFG USING NUMDB 3");
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_UPDATE_DBM_CFG);
    EXPECT_STREQ(cmd_name, "UPDATE DATABASE MANAGER CONFIGURATION");
    EXPECT_EQ(named.ca.sqlcode, 0);
}

// The first action of UPDATE DATABASE and DATABASE MANAGER CONFIGURATION
// clears its whole record: nothing of an earlier statement stays.
TEST_F(ClpConfig, TheUpdatesStartFromZeroBytes) {
    struct Row {
        // A statement that leaves a file name at 0x0, a routine name at 0x105 and a 1 at 0x314, so
        // that bytes kept from it would be seen in the update's record.
        const char* filler;
        const char* update;
        uint32_t size;
    } rows[] = {
        {"GET ROUTINE INTO f FROM FUNCTION fn HIDE BODY", "UPDATE DB CFG USING", kClpDbCfgRecordSize},
        {"GET ROUTINE INTO f FROM FUNCTION fn HIDE BODY", "UPDATE DBM CFG USING", kClpDbmCfgRecordSize},
    };
    for (const Row& r : rows) {
        // A failing list item leaves the record as the first action made it,
        // beside the item's marker and cfg_last_keyword.
        parse(r.filler);
        // NOSUCHWORD is in neither list, so the item fails before it stores a value and the
        // cleared record can be read as it is.
        const Parsed p = parse(std::string(r.update) + " NOSUCHWORD 1");
        ASSERT_EQ(p.ca.sqlcode, -104);
        // Stops at the first byte that is not zero and names its offset.
        for (uint32_t i = 0; i < r.size; ++i) ASSERT_EQ(p.parms[i], 0) << r.update << " byte " << i;
    }
}

// Takes expected() from ClpConfig and adds nothing; the separate name groups the CLI tests.
class ClpCliConfig : public ClpConfig {};

TEST_F(ClpCliConfig, TheSectionLevelAndPairsOfTheUpdate) {
    // Without an AT clause the level is 2; the rows further down get 1 for USER and 3 for GLOBAL.
    const Parsed p = parse("UPDATE CLI CFG FOR SECTION s USING ka va kb NULL");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.text(kClpCliSection), "s");
    EXPECT_EQ(p.number(kClpCliLevel, 4), 2u);
    EXPECT_EQ(p.number(kClpCliPairCount, 4), 2u);
    EXPECT_EQ(p.text(kClpCliPairs), "ka");
    // A pair starts with a keyword slot of 41 bytes, which is 40 characters and a terminator, and
    // the value follows it.
    EXPECT_EQ(p.text(kClpCliPairs + 41), "va");
    EXPECT_EQ(p.text(kClpCliPairs + kClpCliPairSize), "kb");
    // NULL stores an empty value, yet the pair is counted.
    EXPECT_EQ(p.text(kClpCliPairs + kClpCliPairSize + 41), "");
    // DATABASE is a word of other commands but must pass as a plain keyword here. Quotes keep the
    // blank inside a value and are not stored. A keyword without its value, an empty list and a
    // statement without FOR SECTION are refused.
    const Case cases[] = {
        {"UPDATE CLI CFG AT USER LEVEL FOR SECTION s USING DATABASE sample", 0, {{kClpCliLevel, 4, 1}, {kClpCliPairCount, 4, 1}},
         "DATABASE", kClpCliPairs},
        {"UPDATE CLI CONFIGURATION AT GLOBAL LEVEL FOR SECTION s USING k 'quoted value'", 0, {{kClpCliLevel, 4, 3}},
         "quoted value", kClpCliPairs + 41},
        {"UPDATE CLI CFG FOR SECTION s USING k", -104, {}},
        {"UPDATE CLI CFG FOR SECTION s USING", -104, {}},
        {"UPDATE CLI CFG USING k v", -104, {}},
    };
    for (const Case& c : cases) check(parse(c.statement), c);
    // The three texts from here on are too long, and the message tells which one was refused: 43
    // for the section, 41 for the keyword and 42 for the value.
    const std::string longSection(41, 's');
    const Parsed section = parse("UPDATE CLI CFG FOR SECTION " + longSection + " USING k v");
    EXPECT_EQ(section.ca.sqlcode, -104);
    EXPECT_EQ(expected(section), firstLine(kClpCatalogue, 43));
    const Parsed keyword = parse("UPDATE CLI CFG FOR SECTION s USING " + std::string(41, 'k') + " v");
    EXPECT_EQ(expected(keyword), firstLine(kClpCatalogue, 41));
    const Parsed value = parse("UPDATE CLI CFG FOR SECTION s USING k " + std::string(257, 'v'));
    EXPECT_EQ(expected(value), firstLine(kClpCatalogue, 42));
    // 256 characters are the longest value that is taken.
    EXPECT_EQ(parse("UPDATE CLI CFG FOR SECTION s USING k " + std::string(256, 'v')).ca.sqlcode, 0);
}

// A hundred pairs fill the record; the 101st ends the parse with 1 before
// anything of it is stored.
TEST_F(ClpCliConfig, AHundredAndFirstPairEndsTheParse) {
    std::string statement = "UPDATE CLI CFG FOR SECTION s USING";
    // Makes k0 v0 up to k99 v99, so the last pair is at index 99.
    for (int i = 0; i < 100; ++i) statement += " k" + std::to_string(i) + " v" + std::to_string(i);
    const Parsed full = parse(statement);
    ASSERT_EQ(full.ca.sqlcode, 0);
    EXPECT_EQ(full.number(kClpCliPairCount, 4), 100u);
    EXPECT_EQ(full.text(kClpCliPairs + 99 * kClpCliPairSize + 41), "v99");
    const Parsed over = parse(statement + " k100 v100");
    EXPECT_NE(over.ca.sqlcode, 0);
    // The count stays at 100 and so never speaks of a pair that the record does not hold.
    EXPECT_EQ(over.number(kClpCliPairCount, 4), 100u);
}

class ClpMonitor : public ClpConfig {};

TEST_F(ClpMonitor, TheMonitorCommandsRecordsAndScopes) {
    // The partition word is -1 without a scope, -2 for GLOBAL and the number itself after AT
    // DBPARTITIONNUM; 32768 does not fit two signed bytes and is refused. In UPDATE MONITOR
    // SWITCHES the switches lie 0x10 apart from 0x8 to 0x68 and hold 2 when not named, 1 for ON
    // and 0 for OFF. With LOCK ON LOCK OFF the later word wins, so 0x48 ends at 0. GET SNAPSHOT
    // puts the kind of request in 0xc, such as 2 for a database and 5 for its tables.
    const Case cases[] = {
        {"GET MONITOR SWITCHES", 0, {{0x0, 2, -1}}},
        {"GET MONITOR SWITCHES GLOBAL", 0, {{0x0, 2, -2}}},
        {"GET MONITOR SWITCHES AT DBPARTITIONNUM 3", 0, {{0x0, 2, 3}}},
        {"GET MONITOR SWITCHES AT DBPARTITIONNUM 32768", -104, {}},
        {"GET DBM MONITOR SWITCHES", 0, {{0x4, 4, 1}, {0xc, 4, 1}, {0x34, 2, -1}}},
        {"GET DATABASE MANAGER MONITOR SWITCHES AT DBPARTITIONNUM 2", 0, {{0x34, 2, 2}}},
        {"LIST ACTIVE DATABASES", 0, {{0x4, 4, 1}, {0xc, 4, 9}, {0x13c, 2, 0}, {0x140, 2, 0}, {0x142, 2, -1}}},
        {"LIST ACTIVE DATABASES GLOBAL", 0, {{0x142, 2, -2}}},
        {"UPDATE MONITOR SWITCHES USING LOCK ON SORT OFF", 0,
         {{0x8, 4, 2}, {0x18, 4, 2}, {0x28, 4, 2}, {0x38, 4, 2}, {0x48, 4, 1}, {0x58, 4, 0}, {0x68, 4, 2}, {0x78, 2, -1}}},
        {"UPDATE MONITOR SWITCHES USING LOCK ON LOCK OFF", 0, {{0x48, 4, 0}}},
        {"UPDATE MONITOR SWITCHES USING UOW ON STATEMENT ON TABLE ON BUFFERPOOL OFF TIMESTAMP ON GLOBAL", 0,
         {{0x8, 4, 1}, {0x18, 4, 1}, {0x28, 4, 1}, {0x38, 4, 0}, {0x68, 4, 1}, {0x78, 2, -2}}},
        {"UPDATE MONITOR SWITCHES USING LOCK", -104, {}},
        {"RESET MONITOR ALL", 0, {{0x4, 4, 1}, {0x8, 2, 0}, {0x1e, 2, -1}}, "", 0xa},
        {"RESET MONITOR ALL DCS AT DBPARTITIONNUM 4", 0, {{0x4, 4, 1}, {0x8, 2, 1}, {0x1e, 2, 4}}},
        {"RESET MONITOR FOR DCS DATABASE SAMPLE", 0, {{0x4, 4, 0}, {0x8, 2, 1}}, "SAMPLE", 0xa},
        {"RESET MONITOR FOR DB SAMPLE GLOBAL", 0, {{0x4, 4, 0}, {0x8, 2, 0}, {0x1e, 2, -2}}, "SAMPLE", 0xa},
        {"GET SNAPSHOT FOR DATABASE MANAGER", 0, {{0x4, 4, 1}, {0xc, 4, 1}, {0x13c, 2, 0}, {0x13e, 2, 0}, {0x140, 2, 0},
                                                  {0x142, 2, -1}}},
        {"GET SNAPSHOT FOR DBM AT DBPARTITIONNUM 1", 0, {{0x4, 4, 1}, {0xc, 4, 1}, {0x142, 2, 1}}},
        {"GET SNAPSHOT FOR DATABASE ON SAMPLE GLOBAL", 0, {{0x4, 4, 1}, {0xc, 4, 2}, {0x142, 2, -2}}},
        {"GET SNAPSHOT FOR TABLES ON SAMPLE AT DBPARTITIONNUM 2", 0, {{0x4, 4, 1}, {0xc, 4, 5}, {0x142, 2, 2}}},
        {"GET SNAPSHOT FOR DATABASE MANAGER ON SAMPLE", -104, {}},
        {"LIST APPLICATIONS", 0, {{0x4, 4, 1}, {0xc, 4, 11}, {0x36, 2, 0}, {0x34, 2, -1}}},
        {"LIST APPLICATIONS FOR DATABASE SAMPLE SHOW DETAIL GLOBAL", 0, {{0xc, 4, 7}, {0x36, 2, 1}, {0x34, 2, -2}},
         "SAMPLE", 0x10},
        {"LIST DCS APPLICATIONS", 0, {{0x4, 4, 1}, {0xc, 4, 12}, {0x34, 2, 0}, {0x140, 2, 0}}},
        {"LIST DCS APPLICATIONS SHOW DETAIL", 0, {{0x34, 2, 1}}},
        {"LIST DCS APPLICATIONS EXTENDED", 0, {{0x34, 2, 2}}},
        {"LIST DCS APPLICATIONS GLOBAL", -104, {}},
        {"SET UTIL_IMPACT_PRIORITY FOR 12 TO 50", 0, {{0x0, 4, 12}, {0x4, 4, 50}}},
        // The unsigned 32-bit routine takes leading zeros.
        {"SET UTIL_IMPACT_PRIORITY FOR 007 TO 1", 0, {{0x0, 4, 7}, {0x4, 4, 1}}},
        {"SET UTIL_IMPACT_PRIORITY FOR -1 TO 1", -104, {}},
        {"SET UTIL_IMPACT_PRIORITY FOR 1 TO 4294967296", -104, {}},
    };
    for (const Case& c : cases) check(parse(c.statement), c);
    // Letters stand where a number belongs, and text 700 names what was expected there.
    const Parsed p = parse("SET UTIL_IMPACT_PRIORITY FOR ab TO 1");
    EXPECT_EQ(expected(p), firstLine(kClpCatalogue, 700));
}

TEST_F(ClpMonitor, EachCommandIsNamedAsItsRow) {
    // The statements use short words such as DBM CFG, while the name compared is the one in the
    // command table, so cmd_name must not depend on how the command was typed.
    const std::pair<const char*, int32_t> rows[] = {
        {"GET MONITOR SWITCHES", CLP_CMD_GET_MONITOR_SWITCHES}, {"GET DBM MONITOR SWITCHES", CLP_CMD_GET_DBM_MONITOR_SWITCHES},
        {"UPDATE MONITOR SWITCHES USING UOW ON", CLP_CMD_UPDATE_MONITOR_SWITCHES}, {"RESET MONITOR ALL", CLP_CMD_RESET_MONITOR},
        {"GET SNAPSHOT FOR DBM", CLP_CMD_GET_SNAPSHOT}, {"LIST ACTIVE DATABASES", CLP_CMD_LIST_ACTIVE_DATABASES},
        {"LIST APPLICATIONS", CLP_CMD_LIST_APPLICATIONS}, {"LIST DCS APPLICATIONS", CLP_CMD_LIST_DCS_APPLICATIONS},
        {"SET UTIL_IMPACT_PRIORITY FOR 1 TO 2", CLP_CMD_SET_UTIL_IMPACT_PRIORITY},
        {"GET DB CFG", CLP_CMD_GET_DB_CFG}, {"GET DBM CFG", CLP_CMD_GET_DBM_CFG}, {"RESET DB CFG FOR A", CLP_CMD_RESET_DB_CFG},
        {"RESET DBM CFG", CLP_CMD_RESET_DBM_CFG}, {"UPDATE DB CFG USING LOGFILSIZ 1", CLP_CMD_UPDATE_DB_CFG},
        {"RESET ADMIN CFG", CLP_CMD_RESET_ADMIN_CFG}, {"UPDATE ADMIN CFG USING DAS_CODEPAGE 1", CLP_CMD_UPDATE_ADMIN_CFG},
        {"GET ADMIN CFG", CLP_CMD_GET_ADMIN_CFG}, {"GET CLI CFG", CLP_CMD_GET_CLI_CFG},
        {"UPDATE CLI CFG FOR SECTION s USING a b", CLP_CMD_UPDATE_CLI_CFG}, {"GET ROUTINE INTO f FROM FUNCTION g", CLP_CMD_GET_ROUTINE},
    };
    for (const auto& [statement, id] : rows) {
        // The id and name checked next are those of this parse, so a statement that fails ends the
        // test here.
        ASSERT_EQ(parse(statement).ca.sqlcode, 0) << statement;
        EXPECT_EQ(clp_cmd_id(), id) << statement;
        EXPECT_STREQ(cmd_name, clp_command_info(id).name) << statement;
    }
}

}  // namespace
