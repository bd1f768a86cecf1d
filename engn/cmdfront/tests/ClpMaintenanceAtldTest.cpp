// The records of CREATE DATABASE (with its table-space descriptors),
// AUTOCONFIGURE, the table maintenance commands, QUIESCE, PUT ROUTINE, SET
// TABLESPACE CONTAINERS and the catalog listings, through the parse-only
// entry: each statement's id, name text, record fields and attached blocks,
// and the refusals with their text numbers.
#include <cstring>

#include "ClpParseRig.h"
#include "clpactions.h"
#include "clpapi.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::tokensOf;

// A field that a parse must leave: a number of 1, 2, 4 or 8 bytes, a text,
// or bytes without a terminator.
struct Field {
    // Counted from the start of the parameter record.
    uint32_t offset;
    uint32_t width;  // 0: a text; kBytes: raw bytes
    // Holds the bits of the field at its own width: a two-byte -1 is written 0xffff, a four-byte
    // one 0xffffffff.
    uint64_t number = 0;
    std::string text = {};
};
// Cannot clash with a real width, which is 0, 1, 2, 4 or 8.
constexpr uint32_t kBytes = UINT32_MAX;
Field num(uint32_t offset, uint32_t width, uint64_t value) { return {offset, width, value}; }
Field txt(uint32_t offset, std::string value) { return {offset, 0, 0, std::move(value)}; }
// For eye-catchers such as SQLDBD02, where a read up to a terminator could run into the next
// field.
Field raw(uint32_t offset, std::string value) { return {offset, kBytes, 0, std::move(value)}; }
// Lets a floating-point field be compared as an eight-byte integer, so the match is exact to the
// bit.
uint64_t bitsOf(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A statement that must parse. Only the listed fields are compared; the rest of the record is not
// looked at.
struct Case {
    std::string statement;
    int32_t id;
    std::string name;
    std::vector<Field> fields;
};

// A statement that must give -104. With text -1 the code alone is checked, not the expected item.
struct Refusal {
    std::string statement;
    int32_t text;  // -1: no text named
};

// Puts a number together from its lowest byte up, without needing an aligned address: the bytes 10
// 27 (hex) give 0x2710, which is 10000.
uint64_t little(const uint8_t* at, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}

// Shared by all suites below. The parse leaves its result in the returned record and in global
// state (command number, name, attached blocks), so every check has to come before the next parse.
class ClpMaintenanceParse : public clptest::ClpParseTest {
protected:
    void expectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const Parsed p = parse(c.statement);
            // Ends this function at the first refused statement, so later cases of the same list
            // are not run.
            ASSERT_EQ(p.ca.sqlcode, 0) << c.statement << " " << tokensOf(p.ca).at(0);
            EXPECT_EQ(clp_cmd_id(), c.id) << c.statement;
            EXPECT_STREQ(cmd_name, c.name.c_str()) << c.statement;
            for (const Field& f : c.fields) {
                if (f.width == kBytes) {
                    // The length compared is that of the expected text; what follows it in the
                    // record is not checked.
                    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.parms + f.offset), f.text.size()), f.text)
                        << c.statement;
                } else if (f.width == 0) {
                    EXPECT_EQ(p.text(f.offset), f.text) << c.statement << " +" << std::hex << f.offset;
                } else {
                    EXPECT_EQ(p.number(f.offset, f.width), f.number) << c.statement << " +" << std::hex << f.offset;
                }
            }
        }
    }
    void expectRefusals(const std::vector<Refusal>& refusals) {
        for (const Refusal& r : refusals) {
            const Parsed p = parse(r.statement);
            // An EXPECT, so the remaining refusals are still tried after a failure.
            EXPECT_EQ(p.ca.sqlcode, -104) << r.statement;
            if (r.text >= 0) {
                // Index 2 holds the expected item, which must equal the first line of the numbered
                // catalogue text.
                EXPECT_EQ(tokensOf(p.ca).at(2), firstLine(kClpCatalogue, r.text)) << r.statement;
            }
        }
    }
    // The attached block of `slot` and its data size.
    static const uint8_t* block(int slot) { return static_cast<const uint8_t*>(clp_block_data(slot)); }
};

class ClpCreateDbRecords : public ClpMaintenanceParse {
protected:
    // A table-space descriptor's container `index`: kind, size and name.
    static void expectContainer(const uint8_t* d, uint32_t index, char kind, int32_t size, const std::string& name) {
        // A descriptor is a 36-byte header followed by places of 268 bytes, so container 1 starts
        // at 36 + 268 = 304.
        const uint8_t* c = d + 36 + 268 * index;
        EXPECT_EQ(static_cast<char>(c[0]), kind) << index;
        EXPECT_EQ(static_cast<int32_t>(little(c + 4, 4)), size) << index;
        // The name has its own two-byte length and is compared by it, so no terminator is relied
        // on.
        EXPECT_EQ(little(c + 8, 2), name.size()) << index;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c + 10), name.size()), name) << index;
    }
};
// These empty classes give each group of commands its own suite name and add no state.
class ClpAutoconfigureRecords : public ClpMaintenanceParse {};
class ClpReorgRecords : public ClpMaintenanceParse {};
class ClpQuiesceRecords : public ClpMaintenanceParse {};
class ClpListingRecords : public ClpMaintenanceParse {};
class ClpInspectRecords : public ClpMaintenanceParse {};

// Marks a field that refers to an attached block. The low bits count from 1 while block() counts
// from 0, so kSlot | 2 belongs to block(1).
constexpr uint32_t kSlot = 0x80000000u;

// ---------------------------------------------------------------- CREATE DATABASE

TEST_F(ClpCreateDbRecords, TheRecordHoldsItsDefaultsAndTheClauses) {
    // In the bare statement the segment count and extent size are all ones, meaning not given, and
    // the three table-space fields at 0x650, 0x654 and 0x658 are 0. Negative values are accepted
    // and cut to the field's width: NUMSEGS -32768 is 0x8000 in two bytes, DFT_EXTENT_SZ -5 is
    // 0xfffffffb in four. AT DBPARTITIONNUM changes the name text as well as the field at 0x7a0.
    expectCases({
        {"CREATE DATABASE d",
         9,
         "CREATE DATABASE",
         {txt(0x3e8, "d"), txt(0x3fb, ""), txt(0x40e, ""), raw(0x514, "SQLDBD02"), num(0x648, 2, 0xffff),
          num(0x64c, 4, 0xffffffff), num(0x650, 4, 0), num(0x654, 4, 0), num(0x658, 4, 0), num(0x7a0, 2, 0),
          num(0x7a2, 1, 0)}},
        {"create db sample on /data/kvt alias smp using codeset UTF-8 territory us collate using identity "
         "authentication server numsegs 2 segpages 8 dft_extent_sz 32 with \"a comment\"",
         9,
         "CREATE DATABASE",
         {txt(0x3e8, "sample"), txt(0x3fb, "smp"), txt(0x40e, "/data/kvt"), num(0x520, 4, 0xfffffffe),
          txt(0x624, "a comment"), num(0x648, 2, 2), num(0x64c, 4, 32), num(0x690, 4, 0x40000000u | 0x65c),
          txt(0x66e, "us")}},
        {"CREATE DATABASE d IN x WITH 'c'", 9, "CREATE DATABASE", {txt(0x624, "c")}},
        {"CREATE DATABASE d AT DBPARTITIONNUM", 9, "CREATE DATABASE AT NODE", {num(0x7a0, 2, 1)}},
        {"CREATE DATABASE d AT DBPARTITIONNUM AUTOCONFIGURE APPLY NONE", 9, "CREATE DATABASE AT NODE",
         {num(0x7a0, 2, 1), num(0x7a2, 1, 1), num(0x7d8, 4, 0)}},
        {"CREATE DATABASE d NUMSEGS -32768 DFT_EXTENT_SZ -5", 9, "CREATE DATABASE",
         {num(0x648, 2, 0x8000), num(0x64c, 4, 0xfffffffb)}},
    });
    // The statement parsed last has no table space, so no block may be attached, not even one left
    // from before.
    EXPECT_EQ(clp_blocks_held(), 0);
}

TEST_F(ClpCreateDbRecords, AUserTableSpaceOfTwoContainersAndAutoconfigure) {
    // Combines one attached descriptor with fields that AUTOCONFIGURE writes into the record
    // itself.
    const Parsed p = parse(
        "CREATE DATABASE d USER TABLESPACE MANAGED BY DATABASE USING (FILE 'f1' 1000, DEVICE 'd2' 2000) "
        "EXTENTSIZE 16 AUTOCONFIGURE USING TPM 100 APPLY DB AND DBM");
    ASSERT_EQ(p.ca.sqlcode, 0) << tokensOf(p.ca).at(0);
    EXPECT_EQ(clp_cmd_id(), 9);
    EXPECT_EQ(p.number(0x650, 4), 0u);
    // Only the user table space was given, so the catalog field before it and the temporary field
    // after it stay 0.
    EXPECT_EQ(p.number(0x654, 4), kSlot | 2);
    EXPECT_EQ(p.number(0x658, 4), 0u);
    EXPECT_EQ(p.number(0x79e, 2), 850u);
    EXPECT_EQ(p.number(0x7a2, 1), 1u);
    // TPM has a byte that says it was given and a separate word for its value, 100 at 0x7d0.
    EXPECT_EQ(p.number(0x7ab, 1), 1u);
    EXPECT_EQ(p.number(0x7d0, 4), 100u);
    // The APPLY choice: 0 is NONE, 1 is DB AND DBM, 2 is DB ONLY.
    EXPECT_EQ(p.number(0x7d8, 4), 1u);
    // Ten bytes, one for each AUTOCONFIGURE item. All but TPM's must be 0, or an item that was
    // never typed would count as given.
    for (uint32_t given = 0x7a3; given <= 0x7ac; ++given) {
        if (given != 0x7ab) {
            EXPECT_EQ(p.number(given, 1), 0u) << std::hex << given;
        }
    }
    EXPECT_EQ(clp_blocks_held(), 1);
    const uint8_t* d = block(1);
    ASSERT_NE(d, nullptr);
    // Room is made for five containers at once: 36 + 1340 = 1376 bytes, though only two are used.
    EXPECT_EQ(clp_block_size(1), 36u + 268u * 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 8), "SQLTS001");
    // EXTENTSIZE was given; the prefetch size in the next word was not and reads as all ones.
    EXPECT_EQ(little(d + 8, 4), 16u);
    EXPECT_EQ(little(d + 12, 4), 0xffffffffu);
    // Overhead and transfer rate, both absent here, hold -1.0 as their mark for not given.
    EXPECT_EQ(little(d + 16, 8), bitsOf(-1.0));
    EXPECT_EQ(little(d + 24, 8), bitsOf(-1.0));
    // D stands for MANAGED BY DATABASE, S for MANAGED BY SYSTEM.
    EXPECT_EQ(static_cast<char>(d[32]), 'D');
    // The number of containers in use, not the number of places allocated.
    EXPECT_EQ(little(d + 34, 2), 2u);
    expectContainer(d, 0, 'F', 1000, "f1");
    expectContainer(d, 1, 'D', 2000, "d2");
}

TEST_F(ClpCreateDbRecords, EachKindHasItsSlotAndTheHeaderTakesItsSizes) {
    // Catalog and temporary are given without user, to show that a kind keeps its own slot and
    // does not move up into a free one.
    const Parsed p = parse(
        "CREATE DATABASE d CATALOG TABLESPACE MANAGED BY SYSTEM USING ('/c1', '/c2') PREFETCHSIZE 32 "
        "OVERHEAD 12.5 TRANSFERRATE 0.25 TEMPORARY TABLESPACE MANAGED BY SYSTEM USING ('/t')");
    ASSERT_EQ(p.ca.sqlcode, 0) << tokensOf(p.ca).at(0);
    // The catalog kind takes slot 1, user 2 and temporary 3, whatever else is in the statement.
    EXPECT_EQ(p.number(0x650, 4), kSlot | 1);
    EXPECT_EQ(p.number(0x654, 4), 0u);
    EXPECT_EQ(p.number(0x658, 4), kSlot | 3);
    EXPECT_EQ(p.number(0x79e, 2), 802u);
    const uint8_t* catalog = block(0);
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(static_cast<char>(catalog[32]), 'S');
    // This time EXTENTSIZE is the one left out, so its word is all ones and the prefetch size is
    // 32.
    EXPECT_EQ(little(catalog + 8, 4), 0xffffffffu);
    EXPECT_EQ(little(catalog + 12, 4), 32u);
    // Both 12.5 and 0.25 are exact in binary, so comparing bits leaves no room for rounding.
    EXPECT_EQ(little(catalog + 16, 8), bitsOf(12.5));
    EXPECT_EQ(little(catalog + 24, 8), bitsOf(0.25));
    EXPECT_EQ(little(catalog + 34, 2), 2u);
    // Paths of a system-managed space have kind P and no size of their own, so the size is 0.
    expectContainer(catalog, 0, 'P', 0, "/c1");
    expectContainer(catalog, 1, 'P', 0, "/c2");
    const uint8_t* temporary = block(2);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(little(temporary + 34, 2), 1u);
    expectContainer(temporary, 0, 'P', 0, "/t");
    // Counts the blocks present, not the highest slot: slots 1 and 3 are filled and 2 is empty.
    EXPECT_EQ(clp_blocks_held(), 2);
}

TEST_F(ClpCreateDbRecords, ASixthContainerGrowsTheDescriptorToTenPlaces) {
    std::string containers;
    // Builds "FILE 'f1' 100, FILE 'f2' 200" and so on up to f6 with 600. Name and size differ in
    // each, so a container in the wrong place shows up.
    for (int i = 1; i <= 6; ++i) containers += (i > 1 ? ", " : "") + std::string("FILE 'f") + std::to_string(i) + "' " +
                                             std::to_string(100 * i);
    const Parsed p = parse("CREATE DATABASE d USER TABLESPACE MANAGED BY DATABASE USING (" + containers + ")");
    ASSERT_EQ(p.ca.sqlcode, 0) << tokensOf(p.ca).at(0);
    // Five places no longer suffice, so the block has ten: 36 + 2680 = 2716 bytes, and still one
    // block in the same slot.
    EXPECT_EQ(clp_block_size(1), 36u + 268u * 10);
    const uint8_t* d = block(1);
    ASSERT_NE(d, nullptr);
    // Header and containers are read after the growth, so anything lost when the block was
    // enlarged is noticed here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 8), "SQLTS001");
    EXPECT_EQ(little(d + 34, 2), 6u);
    for (uint32_t i = 0; i < 6; ++i)
        expectContainer(d, i, 'F', static_cast<int32_t>(100 * (i + 1)), "f" + std::to_string(i + 1));
}

// A kind given twice: the second descriptor replaces the first in its slot,
// and the first block is gone (one block per kind is sent).
TEST_F(ClpCreateDbRecords, AKindGivenAgainReplacesItsDescriptor) {
    // The first descriptor has six containers and an extent size, so it differs from its successor
    // in block size, kind and header.
    const Parsed p = parse(
        "CREATE DATABASE d USER TABLESPACE MANAGED BY DATABASE USING (FILE 'a' 1, FILE 'b' 2, FILE 'c' 3, "
        "FILE 'd' 4, FILE 'e' 5, FILE 'f' 6) EXTENTSIZE 8 USER TABLESPACE MANAGED BY SYSTEM USING ('/n')");
    ASSERT_EQ(p.ca.sqlcode, 0) << tokensOf(p.ca).at(0);
    EXPECT_EQ(clp_blocks_held(), 1);
    EXPECT_EQ(p.number(0x654, 4), kSlot | 2);
    // Back to five places: the new descriptor does not take over the enlarged block of the old
    // one.
    EXPECT_EQ(clp_block_size(1), 36u + 268u * 5);
    const uint8_t* d = block(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(static_cast<char>(d[32]), 'S');
    // The extent size of 8 went with the first descriptor; the second gave none.
    EXPECT_EQ(little(d + 8, 4), 0xffffffffu);
    EXPECT_EQ(little(d + 34, 2), 1u);
    expectContainer(d, 0, 'P', 0, "/n");
    // The kind byte of the second place is 0, so nothing of the earlier container b is left there.
    EXPECT_EQ(little(d + 36 + 268, 1), 0u);
}

TEST_F(ClpCreateDbRecords, RefusalsNameTheirTexts) {
    // Most rows go just past a limit: nine characters for an alias, 261 for the path with its
    // slash, 32768 for a 16-bit number. 3000000000 does not fit a signed 32-bit one. IS_POPULATED
    // is taken by the AUTOCONFIGURE command but not by this clause, and a database-managed space
    // needs FILE or DEVICE before the name.
    expectRefusals({
        {"CREATE DATABASE d ALIAS abcdefghi", 100},
        {"CREATE DATABASE d ON /" + std::string(260, 'p'), 440},
        {"CREATE DATABASE d USING CODESET UTF-8 TERRITORY " + std::string(34, 't'), 630},
        {"CREATE DATABASE d NUMSEGS 32768", 540},
        {"CREATE DATABASE d DFT_EXTENT_SZ abc", 360},
        {"CREATE DATABASE d USER TABLESPACE MANAGED BY DATABASE USING (FILE 'f' abc)", 360},
        {"CREATE DATABASE d USER TABLESPACE MANAGED BY DATABASE USING (FILE '" + std::string(256, 'n') + "' 1)", 40},
        {"CREATE DATABASE d USER TABLESPACE MANAGED BY SYSTEM USING ('a') OVERHEAD abc", 180},
        {"CREATE DATABASE d USER TABLESPACE MANAGED BY SYSTEM USING ('a') EXTENTSIZE 3000000000", 360},
        {"CREATE DATABASE d AUTOCONFIGURE USING IS_POPULATED NO APPLY NONE", -1},
        {"CREATE DATABASE d USER TABLESPACE MANAGED BY DATABASE USING ('a')", -1},
    });
    // The longest container name is kept whole.
    const Parsed p =
        parse("CREATE DATABASE d USER TABLESPACE MANAGED BY DATABASE USING (DEVICE '" + std::string(255, 'n') + "' 1)");
    ASSERT_EQ(p.ca.sqlcode, 0);
    // One character less than the refused name above. It fills bytes 10 to 264 of its 268-byte
    // place.
    expectContainer(block(1), 0, 'D', 1, std::string(255, 'n'));
}

TEST_F(ClpCreateDbRecords, OtherCreateStatementsGoOnAsSql) {
    // The last statement shares its first two words with CREATE DATABASE, so the parser has to
    // look further before it treats it as its own command.
    for (const char* statement : {"CREATE TABLE t (c INT)", "CREATE INDEX i ON t (c)", "CREATE VIEW v AS SELECT 1",
                                  "CREATE DATABASE PARTITION GROUP g ON ALL DBPARTITIONNUMS"}) {
        const Parsed p = parse(statement);
        EXPECT_EQ(p.ca.sqlcode, 0) << statement;
        EXPECT_EQ(clp_cmd_id(), CLP_CMD_SQL) << statement;
    }
}

// ---------------------------------------------------------------- AUTOCONFIGURE

TEST_F(ClpAutoconfigureRecords, TheCommandsRecordTakesEachItem) {
    // All 56 bytes of the record one by one, so APPLY NONE alone must leave no item marked and no
    // value set.
    std::vector<Field> none;
    for (uint32_t at = 0; at < 0x38; ++at) none.push_back(num(at, 1, 0));
    // Item i, counted from 0, has its given byte at i and its value at 0xc + 4 * i: MEM_PERCENT is
    // item 4, so byte 0x4 and word 0x1c. The given byte matters because a value may itself be 0,
    // as with BP_RESIZEABLE NO. IS_POPULATED NO is 2 instead. The APPLY choice is at 0x34.
    expectCases({
        {"AUTOCONFIGURE APPLY NONE", 98, "AUTOCONFIGURE", none},
        {"AUTOCONFIGURE USING MEM_PERCENT 60 WORKLOAD_TYPE SIMPLE APPLY DB ONLY",
         98,
         "AUTOCONFIGURE",
         {num(0x4, 1, 1), num(0x1c, 4, 60), num(0x9, 1, 1), num(0x30, 4, 3), num(0x34, 4, 2), num(0x0, 1, 0)}},
        {"AUTOCONFIGURE USING IS_POPULATED NO BP_RESIZEABLE NO APPLY DB AND DBM",
         98,
         "AUTOCONFIGURE",
         {num(0x2, 1, 1), num(0x14, 4, 2), num(0x1, 1, 1), num(0x10, 4, 0), num(0x34, 4, 1)}},
        {"autoconfigure using admin_priority both isolation ur num_local_apps 5 num_remote_apps 7 num_stmts 9 "
         "tpm 11 workload_type complex is_populated yes bp_resizeable yes apply none",
         98,
         "AUTOCONFIGURE",
         {num(0x0, 1, 1), num(0xc, 4, 2), num(0x3, 1, 1), num(0x18, 4, 4), num(0x20, 4, 5), num(0x24, 4, 7),
          num(0x28, 4, 9), num(0x2c, 4, 11), num(0x30, 4, 1), num(0x14, 4, 1), num(0x10, 4, 1), num(0x34, 4, 0)}},
        {"AUTOCONFIGURE USING ADMIN_PRIORITY RECOVERY ISOLATION RS MEM_PERCENT -1 APPLY NONE",
         98,
         "AUTOCONFIGURE",
         {num(0xc, 4, 3), num(0x18, 4, 2), num(0x1c, 4, 0xffffffff)}},
    });
}

TEST_F(ClpAutoconfigureRecords, TheClauseWritesCreateDatabasesFields) {
    // The same items in the same order, but with given bytes from 0x7a3 and values from 0x7b0:
    // TPM, item 8, is at 0x7ab and 0x7d0. IS_POPULATED's byte 0x7a5 stays 0 since the clause
    // cannot set it. The zeros at 0x0 and 0x34 show that the command's own offsets are not
    // written. The byte at 0x7a2 is set even without a USING list.
    expectCases({
        {"CREATE DATABASE d AUTOCONFIGURE USING ADMIN_PRIORITY PERFORMANCE BP_RESIZEABLE YES ISOLATION CS "
         "MEM_PERCENT 40 NUM_LOCAL_APPS 1 NUM_REMOTE_APPS 2 NUM_STMTS 3 TPM 4 WORKLOAD_TYPE MIXED APPLY DB ONLY",
         9,
         "CREATE DATABASE",
         {num(0x7a2, 1, 1), num(0x7a3, 1, 1), num(0x7b0, 4, 1), num(0x7a4, 1, 1), num(0x7b4, 4, 1), num(0x7a5, 1, 0),
          num(0x7a6, 1, 1), num(0x7bc, 4, 3), num(0x7a7, 1, 1), num(0x7c0, 4, 40), num(0x7a8, 1, 1), num(0x7c4, 4, 1),
          num(0x7a9, 1, 1), num(0x7c8, 4, 2), num(0x7aa, 1, 1), num(0x7cc, 4, 3), num(0x7ab, 1, 1), num(0x7d0, 4, 4),
          num(0x7ac, 1, 1), num(0x7d4, 4, 2), num(0x7d8, 4, 2), num(0x0, 4, 0), num(0x34, 4, 0)}},
        {"CREATE DATABASE d WITH 'c' AUTOCONFIGURE APPLY NONE", 9, "CREATE DATABASE",
         {txt(0x624, "c"), num(0x7a2, 1, 1), num(0x7d8, 4, 0)}},
    });
}

TEST_F(ClpAutoconfigureRecords, RefusedValues) {
    // 2147483648 is one more than a signed 32-bit number holds. The last three rows lack a
    // required part: the APPLY clause, the words after DB, and an item after USING.
    expectRefusals({
        {"AUTOCONFIGURE USING MEM_PERCENT abc APPLY NONE", 360},
        {"AUTOCONFIGURE USING TPM 2147483648 APPLY NONE", 360},
        {"AUTOCONFIGURE USING WORKLOAD_TYPE HEAVY APPLY NONE", -1},
        {"AUTOCONFIGURE USING MEM_PERCENT 5", -1},
        {"AUTOCONFIGURE APPLY DB", -1},
        {"AUTOCONFIGURE USING APPLY NONE", -1},
    });
}

// ---------------------------------------------------------------- table maintenance

TEST_F(ClpReorgRecords, ReorgchkTakesItsStatisticsChoiceAndScope) {
    // The first word is 1 for UPDATE STATISTICS, also when nothing is said, and 0 for CURRENT. The
    // second is the scope: 0 USER, 1 SYSTEM, 2 ALL, 3 one table, 4 a schema. Unquoted names are
    // folded to upper case and quoted ones kept, so s1."Tab" becomes S1.Tab, stored whole and
    // again as its two parts.
    expectCases({
        {"REORGCHK", 58, "REORGCHK", {num(0x0, 4, 1), num(0x4, 4, 0), num(0x8, 4, 0), txt(0xc, "")}},
        {"REORGCHK CURRENT STATISTICS", 58, "REORGCHK", {num(0x0, 4, 0), num(0x4, 4, 0)}},
        {"REORGCHK UPDATE STATISTICS ON TABLE SYSTEM", 58, "REORGCHK", {num(0x0, 4, 1), num(0x4, 4, 1)}},
        {"REORGCHK ON TABLE USER", 58, "REORGCHK", {num(0x4, 4, 0)}},
        {"reorgchk on table all", 58, "REORGCHK", {num(0x4, 4, 2)}},
        {"REORGCHK CURRENT STATISTICS ON TABLE s1.\"Tab\"",
         58,
         "REORGCHK",
         {num(0x0, 4, 0), num(0x4, 4, 3), txt(0xc, "S1.Tab"), txt(0x14e, "S1"), txt(0x16d, "Tab")}},
        {"REORGCHK ON SCHEMA \"My\"", 58, "REORGCHK", {num(0x4, 4, 4), txt(0x13, "My")}},
    });
    // REORGCHK wants a table name with its schema, so a plain t is refused with the same text as a
    // table name of 129 characters.
    expectRefusals({{"REORGCHK ON TABLE t", 610},
                    {"REORGCHK ON SCHEMA " + std::string(31, 's'), 485},
                    {"REORGCHK ON TABLE s." + std::string(129, 't'), 610}});
}

TEST_F(ClpReorgRecords, RedistributeTakesItsMethod) {
    // The letter at 0x236 is the method. USING DISTFILE shares U with UNIFORM and is told apart by
    // the file name at 0x27; only TARGETMAP gives T and sets 0x34a.
    expectCases({
        {"REDISTRIBUTE NODEGROUP g USING TARGETMAP f",
         54,
         "REDISTRIBUTE NODEGROUP",
         {txt(0x0, "g"), num(0x236, 1, 'T'), txt(0x27, "f"), num(0x34a, 2, 1), num(0x238, 2, 8), num(0x228, 4, 0)}},
        {"REDISTRIBUTE DATABASE PARTITION GROUP g UNIFORM", 54, "REDISTRIBUTE NODEGROUP",
         {num(0x236, 1, 'U'), num(0x34a, 2, 0), num(0x238, 2, 8)}},
        {"REDISTRIBUTE DB PARTITION GROUP g USING DISTFILE d.txt", 54, "REDISTRIBUTE NODEGROUP",
         {num(0x236, 1, 'U'), txt(0x27, "d.txt"), num(0x34a, 2, 0)}},
        {"REDISTRIBUTE NODEGROUP g CONTINUE", 54, "REDISTRIBUTE NODEGROUP", {num(0x236, 1, 'C')}},
        {"REDISTRIBUTE NODEGROUP g ROLLBACK", 54, "REDISTRIBUTE NODEGROUP", {num(0x236, 1, 'R')}},
    });
    // ADD and DROP fill the two partition lists of blocks 0 and 1.
    const Parsed p = parse("REDISTRIBUTE NODEGROUP g UNIFORM ADD DBPARTITIONNUMS (1, 3 TO 4) DROP NODE (2)");
    ASSERT_EQ(p.ca.sqlcode, 0) << tokensOf(p.ca).at(0);
    // A range is written out in full: 1 and 3 TO 4 make the three numbers 1, 3 and 4.
    EXPECT_EQ(p.number(0x22c, 2), 3u);
    EXPECT_EQ(p.number(0x234, 2), 1u);
    EXPECT_EQ(little(block(0), 2), 1u);
    // Entries are two bytes wide, so offset 4 is the third number, the end of the range.
    EXPECT_EQ(little(block(0) + 4, 2), 4u);
    EXPECT_EQ(little(block(1), 2), 2u);
    // DROP without ADD: the count of added partitions must be 0 again and not the 3 of the
    // statement before.
    const Parsed d = parse("REDISTRIBUTE NODEGROUP g USING DISTFILE f DROP DBPARTITIONNUM (7)");
    ASSERT_EQ(d.ca.sqlcode, 0) << tokensOf(d.ca).at(0);
    EXPECT_EQ(d.number(0x234, 2), 1u);
    EXPECT_EQ(d.number(0x22c, 2), 0u);
    // TARGETMAP takes no ADD list, and a statement without a method is refused.
    expectRefusals({{"REDISTRIBUTE NODEGROUP g USING TARGETMAP " + std::string(256, 'f'), 210},
                    {"REDISTRIBUTE NODEGROUP g USING TARGETMAP f ADD NODE (1)", -1},
                    {"REDISTRIBUTE NODEGROUP g", -1}});
}

TEST_F(ClpReorgRecords, ReconcileTakesItsTablesAndReport) {
    // Table names are folded to upper case while the report's file name keeps its case. Without
    // FOR EXCEPTION the field at 0x142 is an empty text.
    expectCases({
        {"RECONCILE s.t DLREPORT /tmp/r.txt FOR EXCEPTION x.e",
         85,
         "RECONCILE",
         {txt(0x0, "S.T"), txt(0x384, "/tmp/r.txt"), txt(0x142, "X.E"), txt(0x284, "")}},
        {"RECONCILE t DLREPORT r", 85, "RECONCILE", {txt(0x0, "T"), txt(0x384, "r"), txt(0x142, "")}},
    });
    // In the last row the table is missing, and FOR is not taken as its name.
    expectRefusals({{"RECONCILE t DLREPORT " + std::string(256, 'r'), 210},
                    {"RECONCILE t DLREPORT r FOR EXCEPTION s." + std::string(129, 'e'), 375},
                    {"RECONCILE FOR DLREPORT r", -1}});
}

TEST_F(ClpReorgRecords, ReorgTakesItsKindTableAndClauses) {
    // Word 0x0 is 1 for a table and 2 for indexes. Access at 0x27e is 3 for NO, 4 for WRITE, 5 for
    // READ and 0 when not given. INPLACE at 0x29a is 9 for START, 10 STOP, 11 PAUSE and 12 RESUME.
    // Partitions at 0x2a0 are 1 by default, 0 for a list and 2 for all except a list, with the
    // count at 0x2a2. The backward range 5 TO 2 still parses: 0x2a8 becomes 1 and both ends are
    // kept.
    expectCases({
        {"REORG TABLE s.t",
         57,
         "REORG",
         {num(0x0, 2, 1), txt(0x2, "S.T"), txt(0x144, "S"), txt(0x163, "T"), num(0x2a0, 2, 1), num(0x29a, 2, 0),
          num(0x27e, 2, 0), num(0x2a8, 2, 0), txt(0x1e4, "")}},
        {"REORG TABLE t ALLOW READ ACCESS LONGLOBDATA", 57, "REORG",
         {txt(0x2, "T"), num(0x27e, 2, 5), num(0x296, 2, 1)}},
        {"REORG TABLE t ALLOW NO ACCESS", 57, "REORG", {num(0x27e, 2, 3)}},
        {"REORG TABLE t LONGLOBDATA", 57, "REORG", {num(0x296, 2, 1)}},
        {"REORG TABLE t INPLACE ALLOW WRITE ACCESS NOTRUNCATE TABLE START", 57, "REORG",
         {num(0x29a, 2, 9), num(0x27e, 2, 4), num(0x298, 2, 1)}},
        {"REORG TABLE t INPLACE RESUME", 57, "REORG", {num(0x29a, 2, 12)}},
        {"REORG TABLE t INPLACE STOP", 57, "REORG", {num(0x29a, 2, 10)}},
        {"reorg table t inplace pause", 57, "REORG", {num(0x29a, 2, 11)}},
        {"REORG INDEXES ALL FOR TABLE s.t ALLOW WRITE ACCESS", 57, "REORG",
         {num(0x0, 2, 2), txt(0x2, "S.T"), num(0x27e, 2, 4), num(0x2a0, 2, 1)}},
        {"REORG INDEXES ALL FOR TABLE t CLEANUP ONLY PAGES", 57, "REORG", {num(0x29c, 2, 22)}},
        {"REORG INDEXES ALL FOR TABLE t CLEANUP ONLY ALL", 57, "REORG", {num(0x29c, 2, 21)}},
        {"REORG INDEXES ALL FOR TABLE t ALLOW NO ACCESS CLEANUP ONLY", 57, "REORG", {num(0x29c, 2, 21), num(0x27e, 2, 3)}},
        {"REORG INDEXES ALL FOR TABLE t TYPE1", 57, "REORG", {num(0x29e, 2, 28), num(0x29c, 2, 0)}},
        {"REORG TABLE t INPLACE STOP ON DBPARTITIONNUMS (1 TO 3)", 57, "REORG",
         {num(0x2a0, 2, 0), num(0x2a2, 2, 3), num(0x2a4, 4, 0x80000001u)}},
        {"REORG INDEXES ALL FOR TABLE t ON ALL DBPARTITIONNUMS EXCEPT DBPARTITIONNUM (2)", 57, "REORG",
         {num(0x2a0, 2, 2), num(0x2a2, 2, 1)}},
        {"REORG TABLE t ON DBPARTITIONNUMS (5 TO 2)", 57, "REORG", {num(0x2a8, 2, 1), num(0x2aa, 2, 5), num(0x2ac, 2, 2)}},
    });
    // NOTRUNCATE TABLE needs INPLACE before it, and INPLACE itself is not taken for indexes.
    expectRefusals({{"REORG TABLE s." + std::string(129, 't'), 610},
                    {"REORG TABLE t NOTRUNCATE TABLE", -1},
                    {"REORG INDEXES ALL FOR TABLE t INPLACE", -1},
                    {"REORG TABLE", 610}});
}

// ---------------------------------------------------------------- INSPECT

TEST_F(ClpInspectRecords, EachFormLeavesItsFields) {
    // What INSPECT leaves when only the object and the results file are given; the loop below adds
    // the check levels.
    std::vector<Field> defaults = {num(0x2c4, 4, 3), num(0x2e4, 2, 1), num(0x2f8, 4, 0), num(0x2e0, 4, 0),
                                   num(0x2f4, 2, 0xffff), txt(0xb5, "f"), num(0x300, 2, 0), num(0x2d8, 4, 0)};
    // Six two-byte levels from 0x2e8 to 0x2f2, in the order extent map, data, block map, index,
    // long, LOB. NORMAL is 0, NONE 1, LOW 16384 and HIGH 49152.
    for (uint32_t at = 0x2e8; at < 0x2f4; at += 2) defaults.push_back(num(at, 2, 0));
    // The action at 0x2c4 is a small number for CHECK and 65536 plus a number for FORMAT, so
    // FORMAT DATA is 65539. The word at 0x2e0 tells how BEGIN was given: 1 for a table space, 2
    // for an object, 3 for both. It stays 0 when the same two ids name the table itself. LIMIT
    // ERROR is the number typed, 0 for DEFAULT and all ones for ALL. The output form at 0x2d8 is 1
    // HEX, 2 BRIEF, 3 DETAIL, 4 DEL.
    expectCases({
        {"INSPECT CHECK DATABASE RESULTS f", 94, "INSPECT", defaults},
        {"INSPECT CHECK DATABASE BEGIN TBSPACEID 2 OBJECTID 5 RESULTS f", 94, "INSPECT",
         {num(0x2e0, 4, 3), num(0x2c8, 4, 2), num(0x2cc, 4, 5)}},
        {"INSPECT CHECK DB BEGIN TBSPACEID 2 CATALOG TO TABLESPACE CONSISTENCY FOR ERROR STATE ALL "
         "LIMIT ERROR TO ALL RESULTS KEEP out.txt",
         94,
         "INSPECT",
         {num(0x2c4, 4, 3), num(0x2e0, 4, 1), num(0x2fc, 2, 1), num(0x2fe, 2, 1), num(0x2f8, 4, 0xffffffff),
          num(0x300, 2, 1), txt(0xb5, "out.txt")}},
        {"INSPECT CHECK TABLESPACE NAME ts1 BEGIN OBJECTID 7 LIMIT ERROR TO 25 RESULTS r", 94, "INSPECT",
         {num(0x2c4, 4, 4), txt(0x0, "TS1"), num(0x2e0, 4, 2), num(0x2cc, 4, 7), num(0x2f8, 4, 25)}},
        {"INSPECT CHECK TABLESPACE TBSPACEID 4 LIMIT ERROR TO DEFAULT RESULTS r", 94, "INSPECT",
         {num(0x2c4, 4, 4), num(0x2c8, 4, 4), num(0x2f8, 4, 0)}},
        {"INSPECT CHECK TABLE NAME t SCHEMA s INDEX HIGH LOB NONE RESULTS KEEP f",
         94,
         "INSPECT",
         {num(0x2c4, 4, 5), txt(0x13, "T"), txt(0x94, "S"), num(0x2ee, 2, 49152), num(0x2f2, 2, 1), num(0x300, 2, 1),
          num(0x2f4, 2, 5), num(0x2e8, 2, 0)}},
        {"INSPECT CHECK TABLE NAME t EXTENTMAP LOW DATA NONE BLOCKMAP NORMAL LONG HIGH RESULTS f",
         94,
         "INSPECT",
         {num(0x2e8, 2, 16384), num(0x2ea, 2, 1), num(0x2ec, 2, 0), num(0x2ee, 2, 0), num(0x2f0, 2, 49152)}},
        {"INSPECT CHECK TABLE NAME null RESULTS f", 94, "INSPECT", {txt(0x13, "")}},
        {"INSPECT CHECK TABLE TBSPACEID 3 OBJECTID 9 RESULTS f", 94, "INSPECT",
         {num(0x2c8, 4, 3), num(0x2cc, 4, 9), num(0x2e0, 4, 0)}},
        {"INSPECT CHECK RESTART RESULTS f", 94, "INSPECT", {num(0x2c4, 4, 2)}},
        {"INSPECT FORMAT PAGE TBSPACEID 1 PAGES FIRST 10 RESULTS f", 94, "INSPECT",
         {num(0x2c4, 4, 65537), num(0x2d0, 4, 10), num(0x2c8, 4, 1)}},
        {"INSPECT FORMAT EMP NAME t RESULTS f", 94, "INSPECT", {num(0x2c4, 4, 65538), txt(0x13, "T")}},
        {"INSPECT FORMAT DATA IN DEL DELFILE d.del NAME t PHYSICAL PAGES FIRST 2 NUMBER 3 RESULTS f",
         94,
         "INSPECT",
         {num(0x2c4, 4, 65539), num(0x2d8, 4, 4), txt(0x1ba, "d.del"), num(0x2dc, 4, 1), num(0x2d0, 4, 2),
          num(0x2d4, 4, 3)}},
        {"INSPECT FORMAT INDEX IN BRIEF TBSPACEID 1 OBJECTID 2 LOGICAL PAGES FIRST 1 RESULTS f", 94, "INSPECT",
         {num(0x2c4, 4, 65540), num(0x2d8, 4, 2), num(0x2dc, 4, 0)}},
        {"INSPECT FORMAT BLOCKMAP IN HEX NAME t PAGES FIRST 4294967295 RESULTS f", 94, "INSPECT",
         {num(0x2c4, 4, 65541), num(0x2d8, 4, 1), num(0x2d0, 4, 4294967295u)}},
        {"INSPECT FORMAT DATA IN DETAIL NAME t PAGES FIRST 1 RESULTS f", 94, "INSPECT", {num(0x2d8, 4, 3)}},
        {"INSPECT CHECK DATABASE RESULTS f ON ALL DBPARTITIONNUMS", 94, "INSPECT", {num(0x2e4, 2, 1), num(0x2e6, 2, 0)}},
        {"INSPECT CHECK DATABASE RESULTS f ON DBPARTITIONNUM (4, 6)", 94, "INSPECT",
         {num(0x2e4, 2, 0), num(0x2e6, 2, 2), num(0x2c0, 4, 0x80000001u)}},
    });
    // Page numbers are unsigned: 4294967295 is accepted above and -1 is refused here. The levels
    // have a fixed order, so LOB before INDEX is an error although INDEX before LOB is accepted.
    // RESULTS cannot be left out.
    expectRefusals({
        {"INSPECT CHECK DATABASE BEGIN TBSPACEID abc RESULTS f", 360},
        {"INSPECT FORMAT PAGE TBSPACEID 1 PAGES FIRST -1 RESULTS f", 700},
        {"INSPECT CHECK TABLESPACE NAME " + std::string(19, 'n') + " RESULTS f", 600},
        {"INSPECT CHECK TABLE NAME " + std::string(129, 'n') + " RESULTS f", 610},
        {"INSPECT CHECK TABLE NAME t SCHEMA " + std::string(31, 's') + " RESULTS f", 485},
        {"INSPECT CHECK DATABASE RESULTS " + std::string(261, 'f'), 210},
        {"INSPECT CHECK DATABASE", -1},
        {"INSPECT CHECK DATABASE LOB HIGH INDEX HIGH RESULTS f", -1},
    });
}

// ---------------------------------------------------------------- QUIESCE, PUT ROUTINE, containers

TEST_F(ClpQuiesceRecords, TheQuiesceCommandsRecords) {
    // The table-space mode at 0x142 is 0 for SHARE, 1 for INTENT TO UPDATE, 2 for EXCLUSIVE and 9
    // for RESET. In the other two commands 0x80c is 1 for IMMEDIATE and 0 for DEFER, while 0x810
    // is 1 with or without FORCE CONNECTIONS. The group of 1024 characters is the longest one
    // tried and must be kept whole.
    expectCases({
        {"QUIESCE TABLESPACES FOR TABLE t INTENT TO UPDATE", 52, "QUIESCE TABLESPACES",
         {txt(0x0, "T"), num(0x142, 2, 1)}},
        {"QUIESCE TABLESPACES FOR TABLE s.t SHARE", 52, "QUIESCE TABLESPACES", {txt(0x0, "S.T"), num(0x142, 2, 0)}},
        {"QUIESCE TABLESPACES FOR TABLE t EXCLUSIVE", 52, "QUIESCE TABLESPACES", {num(0x142, 2, 2)}},
        {"QUIESCE TABLESPACES FOR TABLE t RESET", 52, "QUIESCE TABLESPACES", {num(0x142, 2, 9)}},
        {"QUIESCE DATABASE IMMEDIATE",
         89,
         "QUIESCE DATABASE",
         {txt(0x0, ""), txt(0x9, ""), txt(0x40a, ""), num(0x80c, 4, 1), num(0x810, 4, 1)}},
        {"QUIESCE DB DEFER FORCE CONNECTIONS", 89, "QUIESCE DATABASE", {num(0x80c, 4, 0), num(0x810, 4, 1)}},
        {"QUIESCE INSTANCE inst1 USER u1 DEFER",
         90,
         "QUIESCE INSTANCE",
         {txt(0x0, "inst1"), txt(0x9, "u1"), txt(0x40a, ""), num(0x80c, 4, 0), num(0x810, 4, 1)}},
        {"QUIESCE INSTANCE i GROUP " + std::string(1024, 'g') + " IMMEDIATE CONNECTIONS",
         90,
         "QUIESCE INSTANCE",
         {txt(0x40a, std::string(1024, 'g')), num(0x80c, 4, 1)}},
    });
    // The instance name has nine characters where its field, from 0x0 to the user at 0x9, has nine
    // bytes in all. SHARE cannot be a table name here, USER and GROUP exclude each other, and
    // IMMEDIATE or DEFER is required.
    expectRefusals({
        {"QUIESCE INSTANCE inst12345 IMMEDIATE", 290},
        {"QUIESCE INSTANCE i USER " + std::string(1025, 'u') + " DEFER", 710},
        {"QUIESCE TABLESPACES FOR TABLE share SHARE", 610},
        {"QUIESCE DATABASE", -1},
        {"QUIESCE INSTANCE i USER u GROUP g DEFER", -1},
    });
}

TEST_F(ClpQuiesceRecords, PutRoutineKeepsTheOwnerAsTyped) {
    // Unlike the table names elsewhere, Joe is not folded to upper case. A missing OWNER leaves an
    // empty text.
    expectCases({
        {"PUT ROUTINE FROM f.sar OWNER Joe USE REGISTERS", 97, "PUT ROUTINE",
         {txt(0x0, "f.sar"), txt(0x105, "Joe"), num(0x188, 4, 1)}},
        {"PUT ROUTINE FROM f.sar", 97, "PUT ROUTINE", {txt(0x105, ""), num(0x188, 4, 0)}},
    });
    // The last row stops after USE, which must be followed by REGISTERS.
    expectRefusals({{"PUT ROUTINE FROM f OWNER " + std::string(129, 'o'), 390},
                    {"PUT ROUTINE FROM " + std::string(261, 'f'), 210},
                    {"PUT ROUTINE FROM f USE", -1}});
}

TEST_F(ClpQuiesceRecords, SetTablespaceContainersBuildsItsEntries) {
    // One container as expected in the attached block. A path has no size, so its size is 0.
    struct Entry {
        uint32_t type;
        std::string name;
        uint32_t size;
    };
    // The ignore member is 1 only for IGNORE ROLLFORWARD CONTAINER OPERATIONS; REPLAY gives 0, the
    // same as saying nothing.
    struct Row {
        std::string statement;
        uint32_t ignore, id;
        std::vector<Entry> entries;
        uint32_t blockSize;
    };
    // Six devices, one more than the first five places, built together with the entries they must
    // leave.
    std::string six, sixEntries;
    std::vector<Entry> sixExpected;
    for (uint32_t i = 1; i <= 6; ++i) {
        six += (i > 1 ? ", " : "") + std::string("DEVICE '/dev/d") + std::to_string(i) + "' " + std::to_string(i);
        sixExpected.push_back({5, "/dev/d" + std::to_string(i), i});
    }
    // Types are 0 for PATH, 5 for DEVICE and 6 for FILE. Leading zeros do not matter, so 007 is 7,
    // and sizes reach the whole unsigned 32-bit range. The block has five entries of 292 bytes,
    // 1460 in all, and ten once a sixth container is added.
    const std::vector<Row> rows = {
        {"SET TABLESPACE CONTAINERS FOR 3 USING (PATH 'a', PATH 'b')", 0, 3, {{0, "a", 0}, {0, "b", 0}}, 292 * 5},
        {"SET TABLESPACE CONTAINERS FOR 3 IGNORE ROLLFORWARD CONTAINER OPERATIONS USING (FILE 'f' 1000)",
         1,
         3,
         {{6, "f", 1000}},
         292 * 5},
        {"SET TABLESPACE CONTAINERS FOR 007 REPLAY ROLLFORWARD CONTAINER OPERATIONS USING (FILE 'f' 007, DEVICE 'd' 4294967295)",
         0,
         7,
         {{6, "f", 7}, {5, "d", 4294967295u}},
         292 * 5},
        {"SET TABLESPACE CONTAINERS FOR 1 USING (" + six + ")", 0, 1, sixExpected, 292 * 10},
        {"SET TABLESPACE CONTAINERS FOR 2 USING (PATH '" + std::string(256, 'p') + "')",
         0,
         2,
         {{0, std::string(256, 'p'), 0}},
         292 * 5},
    };
    for (const Row& row : rows) {
        const Parsed p = parse(row.statement);
        ASSERT_EQ(p.ca.sqlcode, 0) << row.statement << " " << tokensOf(p.ca).at(0);
        EXPECT_EQ(clp_cmd_id(), 72);
        EXPECT_STREQ(cmd_name, "SET TABLESPACE CONTAINERS");
        EXPECT_EQ(p.number(0x0, 4), row.ignore) << row.statement;
        EXPECT_EQ(p.number(0x4, 4), row.id) << row.statement;
        // Slot 1 in the record is block(0) in the checks below.
        EXPECT_EQ(p.number(0x8, 4), kSlot | 1) << row.statement;
        // The containers given, which may be fewer than the places in the block.
        EXPECT_EQ(p.number(0xc, 4), row.entries.size()) << row.statement;
        EXPECT_EQ(p.number(0x10, 4), 0u) << row.statement;
        EXPECT_EQ(clp_block_size(0), row.blockSize) << row.statement;
        const uint8_t* b = block(0);
        ASSERT_NE(b, nullptr);
        for (size_t i = 0; i < row.entries.size(); ++i) {
            // These entries are 292 bytes each with no header before them, unlike the descriptors
            // of CREATE DATABASE.
            const uint8_t* e = b + 292 * i;
            EXPECT_EQ(little(e + 12, 4), row.entries[i].name.size()) << row.statement << " " << i;
            // Read up to its terminator. The name starts at 16 and the type at 276, so 256
            // characters still leave room for the closing zero.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 16)), row.entries[i].name) << i;
            EXPECT_EQ(little(e + 276, 4), row.entries[i].type) << row.statement << " " << i;
            EXPECT_EQ(little(e + 280, 4), row.entries[i].size) << row.statement << " " << i;
        }
    }
    // Sizes and ids are unsigned here, so even a plus sign is refused. Names end at 256
    // characters, the list may not be empty, and PATH cannot be mixed with FILE.
    expectRefusals({
        {"SET TABLESPACE CONTAINERS FOR 3 USING (FILE 'f' +7)", 700},
        {"SET TABLESPACE CONTAINERS FOR 3 USING (FILE 'f' -7)", 700},
        {"SET TABLESPACE CONTAINERS FOR -3 USING (PATH 'a')", 700},
        {"SET TABLESPACE CONTAINERS FOR 3 USING (PATH '" + std::string(257, 'p') + "')", 85},
        {"SET TABLESPACE CONTAINERS FOR 3 USING (PATH 'a', FILE 'f' 1)", -1},
        {"SET TABLESPACE CONTAINERS FOR 3 USING ()", -1},
    });
}

// ---------------------------------------------------------------- catalog listings

TEST_F(ClpListingRecords, TheListingsQueryNumbers) {
    // Builds the five fields that all catalog listings share; the word at 0x8 must be 0 in each of
    // them.
    const auto listing = [](uint32_t base, uint32_t query, uint32_t detail, std::string schema = "") {
        return std::vector<Field>{num(0x0, 4, base), num(0x4, 4, query), num(0x8, 4, 0), num(0xc, 4, detail),
                                  txt(0x10, std::move(schema))};
    };
    // For tables and packages the query is the base plus the scope: 0 ALL, 1 SYSTEM, 2 USER (the
    // default), 3 SCHEMA. Packages have base 4, or 8 with SHOW DETAIL, so a schema with detail is
    // 8 + 3 = 11. Partition groups show detail by query 22 instead of 21 and leave the detail word
    // 0. In the last row -32768 is widened with its sign to 0xffff8000.
    expectCases({
        {"LIST TABLES", 41, "LIST TABLES", listing(0, 2, 0)},
        {"LIST TABLES FOR ALL", 41, "LIST TABLES", listing(0, 0, 0)},
        {"LIST TABLES FOR SYSTEM", 41, "LIST TABLES", listing(0, 1, 0)},
        {"LIST TABLES FOR USER", 41, "LIST TABLES", listing(0, 2, 0)},
        {"list tables for schema kvtadm", 41, "LIST TABLES", listing(0, 3, 0, "KVTADM")},
        {"LIST TABLES SHOW DETAIL", 41, "LIST TABLES", listing(0, 2, 1)},
        {"LIST PACKAGES", 41, "LIST PACKAGES", listing(4, 6, 0)},
        {"LIST PACKAGES FOR SYSTEM SHOW DETAIL", 41, "LIST PACKAGES", listing(8, 9, 1)},
        {"LIST PACKAGES FOR SCHEMA X SHOW DETAIL", 41, "LIST PACKAGES", listing(8, 11, 1, "X")},
        {"LIST PACKAGES FOR SCHEMA \"low\"", 41, "LIST PACKAGES", listing(4, 7, 0, "low")},
        {"LIST DATABASE PARTITION GROUPS", 41, "LIST DATABASE PARTITION GROUPS", listing(21, 21, 0)},
        {"LIST DB PARTITION GROUPS SHOW DETAIL", 41, "LIST DATABASE PARTITION GROUPS", listing(21, 22, 0)},
        {"LIST NODEGROUPS SHOW DETAIL", 41, "LIST DATABASE PARTITION GROUPS", listing(21, 22, 0)},
        {"LIST DBPARTITIONNUMS", 41, "LIST DBPARTITIONNUMS", listing(20, 20, 0)},
        {"LIST NODENUMS", 41, "LIST DBPARTITIONNUMS", listing(20, 20, 0)},
        {"LIST NODES", 41, "LIST DBPARTITIONNUMS", listing(20, 20, 0)},
        {"LIST TABLESPACES", 42, "LIST TABLESPACES", {num(0x0, 2, 0)}},
        {"LIST TABLESPACES SHOW DETAIL", 42, "LIST TABLESPACES", {num(0x0, 2, 1)}},
        {"LIST TABLESPACE CONTAINERS FOR 3", 43, "LIST TABLESPACE CONTAINERS", {num(0x0, 4, 3), num(0x4, 2, 0)}},
        {"LIST TABLESPACE CONTAINERS FOR -32768 SHOW DETAIL", 43, "LIST TABLESPACE CONTAINERS",
         {num(0x0, 4, 0xffff8000u), num(0x4, 2, 1)}},
    });
    // 40000 does not fit a signed 16-bit number and gets the same text as a word that is no
    // number. A missing schema name and one of 31 characters share text 485, and DBPARTITIONNUMS
    // takes no SHOW DETAIL.
    expectRefusals({
        {"LIST TABLESPACE CONTAINERS FOR 40000", 300},
        {"LIST TABLESPACE CONTAINERS FOR abc", 300},
        {"LIST TABLES FOR SCHEMA " + std::string(31, 's'), 485},
        {"LIST TABLES FOR SCHEMA", 485},
        {"LIST TABLES FOR", -1},
        {"LIST DBPARTITIONNUMS SHOW DETAIL", -1},
    });
}

}  // namespace
