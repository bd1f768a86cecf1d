// The columns a load fills: the table's columns without a list (identity
// and generated ones left out by their MISSING modifiers), a list of names
// normalised and matched, and its refusals; then the partitioning key's
// positions in the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LdReqDesc.h"
#include "catalogdb.h"
#include "sqluLoadParms.h"
#include "sqluModifierSection.h"
#include "tableinfofill.h"

namespace {

using cattest::Pool;

// A table of four columns: ID (identity), Q, TWICE (generated), and a
// column whose name has 30 bytes.
const char* const kThirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";

// Only columns 0 and 2 carry flags, so leaving out identity and generated columns keeps 1 and 3.
// The arrays are allocated before `numColumns`, the names and the flags are filled in.
sqluTableInfo* table(Pool& p) {
    auto* t = p.make<sqluTableInfo>();
    EXPECT_EQ(t->allocColumns(4), 0);
    t->numColumns = 4;
    const char* names[] = {"ID", "Q", "TWICE", kThirty};
    for (int i = 0; i < 4; ++i) cattest::setName(t->columnNames[i], names[i]);
    t->columnFlags[0] = SQLR_COLUMN_IDENTITY | SQLR_COLUMN_ALWAYS;
    t->columnFlags[2] = SQLR_COLUMN_GENERATED | SQLR_COLUMN_ALWAYS;
    return t;
}

// A length-prefixed text in a block of length + 4 bytes.
std::vector<uint8_t> text(const std::string& s) {
    // The block holds a 2-byte length, the characters without a NUL, and two zero bytes. `Q, ID`
    // has 5 characters, so it takes 9 bytes, of which the first two say 5.
    std::vector<uint8_t> b(s.size() + 4, 0);
    const uint16_t n = uint16_t(s.size());
    memcpy(b.data(), &n, 2);
    memcpy(b.data() + 2, s.data(), s.size());
    return b;
}

TEST(LoadColumnList, TheListNamesTheColumnsInItsOrderOrRefusesWithItsSqlcode) {
    Pool p;
    auto* mods = p.make<sqluModifierSection>();
    // One byte over the 30-byte limit, while `kThirty` itself is accepted in another case. The
    // refusal names the column and the limit as its two tokens.
    const std::string thirtyOne = std::string(kThirty) + "4";
    const struct Case {
        const char* list;  // null: none
        bool identityMissing, generatedMissing;
        int32_t rc;
        std::vector<int32_t> columns;
        std::vector<std::string> tokens;
    } cases[] = {
        {nullptr, false, false, 0, {0, 1, 2, 3}, {}},
        {nullptr, true, true, 0, {1, 3}, {}},
        {"Q, ID", false, false, 0, {1, 0}, {}},
        {"q, \"TWICE\"", false, false, 0, {1, 2}, {}},
        {"Q, TWICE", false, true, 0, {1}, {}},
        {kThirty, false, false, 0, {3}, {}},
        {"Q, Q", false, false, -121, {}, {"Q"}},
        {"Q, NOPE", false, false, -206, {}, {"NOPE"}},
        {thirtyOne.c_str(), false, false, -107, {}, {thirtyOne, "30"}},
        {"TWICE", false, true, -3526, {}, {"GENERATEDMISSING", "7"}},
        {"ID", true, false, -3526, {}, {"IDENTITYMISSING", "7"}},
    };
    // The results are column numbers in the order of the list, so `Q, ID` gives 1, 0, and an
    // unquoted `q` finds Q. With `generatedMissing`, `Q, TWICE` quietly loses TWICE and gives 1,
    // but `TWICE` alone would leave no column and is refused with -3526.
    for (const Case& c : cases) {
        // A new table for each case, because the resulting list is stored in the table and would
        // otherwise carry over.
        auto* t = table(p);
        // The modifiers are shared by the cases, so both flags are set each time, including back
        // to false.
        mods->options.identityMissing = c.identityMissing;
        mods->options.generatedMissing = c.generatedMissing;
        // The vector owns the bytes that the call reads, so it stays in a variable until the call
        // is done.
        const std::vector<uint8_t> list = c.list ? text(c.list) : std::vector<uint8_t>{};
        sqlca ca{};
        const int rc = t->buildLoadColumnList(nullptr, c.list ? reinterpret_cast<const sqlchar*>(list.data()) : nullptr,
                                              mods, &ca);
        EXPECT_EQ(rc, c.rc) << (c.list ? c.list : "(none)");
        if (rc == 0) {
            EXPECT_EQ(std::vector<int32_t>(t->loadColumns, t->loadColumns + t->numLoadColumns), c.columns)
                << (c.list ? c.list : "(none)");
        } else {
            EXPECT_EQ(ca.sqlcode, c.rc);
            EXPECT_EQ(cattest::tokens(ca), c.tokens) << c.list;
            // `sqlerrp` is eight characters without a NUL, so the length has to be given.
            EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUPTCL");
        }
        p.drop(t);
    }
    p.drop(mods);
}

TEST(LoadColumnList, TheMarkersAreGivenBackOnEveryPath) {
    Pool p;
    auto* t = table(p);
    const uint64_t before = p.used();
    // The three lists end in different ways: success, a name given twice, and a name that the
    // table does not have.
    for (const char* list : {"Q, ID", "Q, Q", "NOPE"}) {
        const std::vector<uint8_t> l = text(list);
        sqlca ca{};
        (void)t->buildLoadColumnList(nullptr, reinterpret_cast<const sqlchar*>(l.data()), nullptr, &ca);
        (void)t->allocLoadColumns(0);
        // `allocLoadColumns(0)` has just given back the list that a successful call leaves in the
        // table, so whatever is still in use here would be the markers.
        EXPECT_EQ(p.used(), before) << list;
    }
    p.drop(t);
}

// A partitioning key column of the table: its column number, whether it
// may be absent, its nullability and flags.
void key(sqluTableInfo* t, int32_t i, int32_t column, int32_t mayBeAbsent, uint16_t nullable, int32_t flags,
         int32_t source) {
    // A key column is a run of bytes with its fields at fixed offsets, so the values are copied in
    // with `memcpy`. The nullability takes 2 bytes and the other fields 4.
    uint8_t* k = t->partKey(i);
    memcpy(k + SQLU_PARTCOL_COLUMN, &column, 4);
    memcpy(k + SQLU_PARTCOL_MAY_BE_ABSENT, &mayBeAbsent, 4);
    memcpy(k + SQLU_PARTCOL_NULLABLE, &nullable, 2);
    memcpy(k + SQLU_PARTCOL_FLAGS, &flags, 4);
    memcpy(k + SQLU_PARTCOL_SOURCE, &source, 4);
}

// Reads one 4-byte field of key column `i`; `at` is one of the byte offsets that `key` writes to.
int32_t positionOf(sqluTableInfo* t, int32_t i, size_t at) {
    int32_t v = 0;
    memcpy(&v, t->partKey(i) + at, 4);
    return v;
}

TEST(PartKeyMap, KeyColumnsTakeTheirLoadPositionsOrAreRefusedWhenMissingAndNotNullable) {
    Pool p;
    auto* d = p.make<LdReqDesc>();
    ASSERT_EQ(d->createLoadParms(), 0);
    struct Case {
        uint16_t nullable;
        int32_t mayBeAbsent, flags;
        int32_t rc;
    } const cases[] = {
        {0, 0, 0, -6109},                       // not loaded, not nullable, not generated
        {0x4, 0, 0, 0},                         // nullable: positions -1
        {0, 1, 0, 0},                           // may be absent
        {0, 0, SQLR_COLUMN_GENERATED, 0},       // generated
    };
    for (const Case& c : cases) {
        auto* t = table(p);
        t->numLoadColumns = 0;
        ASSERT_EQ(t->allocLoadColumns(2), 0);
        t->numLoadColumns = 2;
        // The load fills table columns 3 and 1, in that order. A key on column 1 is therefore at
        // position 1, counted from 0, and a key on column 2 is not loaded at all.
        t->loadColumns[0] = 3;
        t->loadColumns[1] = 1;
        ASSERT_EQ(t->allocPartKeys(2), 0);
        t->numPartKeyColumns = 2;
        key(t, 0, 1, 0, 0, 0, 9);  // loaded at position 1
        // The source starts at 9 for both keys, so the 1 read back for the first key was written
        // by the mapping.
        key(t, 1, 2, c.mayBeAbsent, c.nullable, c.flags, 9);
        sqlca ca{};
        EXPECT_EQ(t->mapPartKeysToSource(d, t->partKeyColumns, 2, &ca), c.rc) << c.nullable << c.mayBeAbsent;
        // Checked in the refused case too: the first key is mapped before the second one is found
        // missing, so a refusal leaves the earlier keys filled in.
        EXPECT_EQ(positionOf(t, 0, SQLU_PARTCOL_POSITION), 1);
        EXPECT_EQ(positionOf(t, 0, SQLU_PARTCOL_SOURCE), 1);
        EXPECT_EQ(positionOf(t, 1, SQLU_PARTCOL_POSITION), -1);
        if (c.rc) {
            EXPECT_EQ(ca.sqlcode, c.rc);
        }
        p.drop(t);
    }
    // A selection method other than D, L and P.
    alignas(8) uint8_t method[sizeof(sqldcol) + 16] = {};
    // The array is larger than the structure, so there is room for the column entry used below,
    // and it is aligned for the cast.
    auto* m = reinterpret_cast<sqldcol*>(method);
    m->dcolmeth = 'X';
    d->loadParms->columnMethod = m;
    auto* t = table(p);
    ASSERT_EQ(t->allocPartKeys(1), 0);
    key(t, 0, 1, 1, 0, 0, 0);
    sqlca ca{};
    EXPECT_EQ(t->mapPartKeysToSource(d, t->partKeyColumns, 1, &ca), -3010);
    EXPECT_EQ(ca.sqlcode, -3010);
    // Method 'P': the entry's 1-based input position, minus 1.
    m->dcolmeth = 'P';
    m->dcolnum = 1;
    // For method P the length field of the entry holds an input position, and not the length of a
    // name. 5 counted from 1 becomes 4 counted from 0.
    m->dcolname[0].dcolnlen = 5;
    ca = {};
    // The key is written again so that the second mapping does not start from what the refused one
    // left.
    key(t, 0, 1, 1, 0, 0, 0);
    EXPECT_EQ(t->mapPartKeysToSource(d, t->partKeyColumns, 1, &ca), 0);
    EXPECT_EQ(positionOf(t, 0, SQLU_PARTCOL_POSITION), 4);
    // The method points at an array on the stack, so it is taken out before the descriptor is
    // dropped and its load parameters with it.
    d->loadParms->columnMethod = nullptr;
    p.drop(t);
    p.drop(d);
}

}  // namespace
