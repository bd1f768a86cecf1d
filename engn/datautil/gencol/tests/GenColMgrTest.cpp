// The generated column manager: its set-up from the catalog information
// and the modifiers, the decisions per column and row as one table of
// cases, the identity placeholders, and the gendata records and caches
// (the spill path, blocks above the cache refused).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalogdb.h"
#include "catalogtestutil.h"
#include "sqluCGenColSection.h"
#include "sqluFileTMod.h"
#include "sqluGenColMgr.h"
#include "sqluTableInfo.h"
#include "sqld.h"
#include "sqluident.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlulfrm.h"
#include "sqlv.h"

namespace {

using cattest::Pool;

// Column kinds of the fixture's table.
enum Kind { kPlain, kNullable, kIdentity, kIdentityAlways, kGenerated, kGeneratedAlways };

// A table of the columns asked and a section that computes its generated
// ones (each reading column 0 and, with `overIdentity`, the identity column).
struct Table {
    // Columns past the end of types stay INTEGER of length 4, so a test names types just as far as
    // it needs them. Nothing reaches the manager yet: a test can still change info between this
    // constructor and init, which is how catalog flags that no Kind stands for are set.
    Table(Pool& pool, std::vector<Kind> kinds, std::vector<std::pair<int16_t, uint16_t>> types = {},
          bool overIdentity = false)
        : p(pool) {
        info = p.make<sqluTableInfo>();
        const int32_t n = int32_t(kinds.size());
        EXPECT_EQ(info->allocColumns(n), 0);
        info->numColumns = n;
        std::vector<int32_t> generated;
        int32_t identity = -1;
        for (int32_t i = 0; i < n; ++i) {
            // Indexed by the Kind value, so this list has to keep the order of the enum:
            // kGeneratedAlways is 5 and picks the sixth entry.
            const int32_t flags[] = {0,
                                     SQLR_COLUMN_NULLABLE,
                                     SQLR_COLUMN_IDENTITY,
                                     SQLR_COLUMN_IDENTITY | SQLR_COLUMN_ALWAYS,
                                     SQLR_COLUMN_GENERATED,
                                     SQLR_COLUMN_GENERATED | SQLR_COLUMN_ALWAYS};
            info->columnFlags[i] = flags[kinds[size_t(i)]];
            info->columnTypes[i] = SQLV_TYPE_INTEGER;
            info->columnLengths[i] = 4;
            if (size_t(i) < types.size()) {
                info->columnTypes[i] = types[size_t(i)].first;
                info->columnLengths[i] = types[size_t(i)].second;
            }
            if (kinds[size_t(i)] == kGenerated || kinds[size_t(i)] == kGeneratedAlways) generated.push_back(i);
            // One identity column per table is assumed; with two, the later index would win.
            if (kinds[size_t(i)] == kIdentity || kinds[size_t(i)] == kIdentityAlways) identity = i;
        }
        // Taken from the kinds alone. Carried puts it back to 0 before it calls init.
        info->identityRef = identity >= 0 ? 1 : 0;
        // Without a generated column the section stays null and init passes that null on; an
        // identity column alone does not bring a section.
        if (!generated.empty()) {
            section = p.make<sqluCGenColSection>();
            // The second reference needs both the request and an identity column. For kPlain,
            // kIdentityAlways, kGeneratedAlways with overIdentity, the section gets one column,
            // index 2, and two references, columns 0 and 1.
            const int32_t refs = overIdentity && identity >= 0 ? 2 : 1;
            EXPECT_EQ(section->setCounts(int32_t(generated.size()), refs), 0);
            for (size_t g = 0; g < generated.size(); ++g) section->defs.columns[g].columnIndex = generated[g];
            section->defs.refs[0].columnIndex = 0;
            if (refs == 2) {
                section->defs.refs[1].columnIndex = identity;
                section->defs.refs[1].flags = SQLR_COLUMN_IDENTITY;
            }
        }
    }
    // Takes down in the reverse order of init: each formatter, then the manager, then its memory
    // block, and last the section and the table information that init was given. The pool is held
    // by reference, so it must be declared before the Table in a test.
    ~Table() {
        // After a failed init m is still null, and just the section and the information remain to
        // be dropped.
        if (m) {
            for (int32_t f = 0; f < m->formatterCount; ++f) EXPECT_EQ(sqluGenColFormatterTerm(m, nullptr, f), 0);
            EXPECT_EQ(sqluGenColTerm(m), 0);
            (void)sqlofmblkEx(m);
        }
        p.drop(section);
        p.drop(info);
    }
    // Sets up the manager and then its formatters, numbered from 0. A failure of the manager's
    // set-up is returned for the test to judge, while a failure of a formatter's set-up is
    // reported here and leaves the return value 0.
    int init(const sqluFileTModOptions& mods, int32_t mode = SQLU_GENCOL_MODE_LOAD, int32_t formatters = 1,
             sqlca* ca = nullptr) {
        sqlca local{};
        // A caller that wants to look at the sqlcode and tokens passes its own sqlca; otherwise a
        // local one takes them and is lost on return.
        sqlca* c = ca ? ca : &local;
        const int rc = sqluGenColInit(nullptr, nullptr, p.pool, info, nullptr, section, &mods, mode, formatters, &m, c);
        if (rc == 0) {
            for (int32_t f = 0; f < formatters; ++f)
                EXPECT_EQ(sqluGenColFormatterInit(m, nullptr, p.pool, f, nullptr, info, &mods, nullptr, 2, c), 0);
        }
        return rc;
    }
    Pool& p;
    sqluTableInfo* info = nullptr;
    sqluCGenColSection* section = nullptr;
    sqluGenColMgr* m = nullptr;
};

// One row's values: each column an INTEGER i + 10, or null where asked.
struct Row {
    // The values point into ints, so ints must not grow once the row is built. In a copy of a Row
    // the pointers still lead to the first row's integers.
    explicit Row(size_t n, std::vector<size_t> nulls = {}) : ints(n), values(n) {
        for (size_t i = 0; i < n; ++i) {
            ints[i] = int32_t(i + 10);
            values[i] = {SQLV_TYPE_INTEGER, 4, 0, 0, &ints[i]};
        }
        // A null is the flag alone: the data pointer still leads to the integer, so a test can
        // tell whether a call replaced the pointer or left it.
        for (size_t i : nulls) values[i].flags = SQLZ_VALUE_NULL;
    }
    std::vector<int32_t> ints;
    std::vector<sqlz_value> values;
};

// What one call of sqluGenColCompute reported. A rejected row and a failed call are separate
// results: a rejection sets reject and a positive sqlcode while rc stays 0.
struct Outcome {
    int rc = 0;
    int32_t reject = 0;
    int32_t identityNeeded = 0;
    int32_t sqlcode = 0;
    std::vector<std::string> tokens;
};

// Runs one row through the manager's computation. The manager may redirect the words in r, so the
// caller inspects r afterwards as well as the Outcome.
Outcome compute(Table& t, Row& r, uint64_t rowCounter, std::vector<int32_t>* generated = nullptr) {
    Outcome o;
    sqlca ca{};
    // Starting at -1 separates a column the call never wrote from one it set to 0 (value kept) or
    // 1 (value generated).
    std::vector<int32_t> flags(r.values.size(), -1);
    o.rc = sqluGenColCompute(t.m, nullptr, t.info, nullptr, nullptr, r.values.data(), rowCounter, 0, &ca, &o.reject,
                             &o.identityNeeded, flags.data());
    o.sqlcode = ca.sqlcode;
    o.tokens = cattest::tokens(ca);
    if (generated) *generated = flags;
    return o;
}

TEST(GenColMgr, ATableWithoutGeneratedColumnsAllocatesNothingAndComputeDoesNothing) {
    Pool p;
    Table t(p, {kPlain, kNullable});
    sqluFileTModOptions mods{};
    // Four formatters, so that the null infoList below holds for a manager with several of them
    // and not just for the smallest set-up.
    ASSERT_EQ(t.init(mods, SQLU_GENCOL_MODE_LOAD, 4), 0);
    EXPECT_EQ(t.m->generatedCount, 0);
    EXPECT_EQ(t.m->GenColPos, nullptr);
    EXPECT_EQ(t.m->infoList, nullptr);
    EXPECT_EQ(t.m->identityColumn, -1);
    EXPECT_EQ(t.m->identityManager->active, 0);
    EXPECT_EQ(t.m->GenColFlags[1], SQLU_GENCOL_NULLABLE);
    Row r(2, {1});
    // Copied for the flags and data pointers. The copy's pointers lead into r.ints too, which is
    // why the check below compares with the address of r.ints.
    const Row before = r;
    const Outcome o = compute(t, r, 5);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.reject, 0);
    EXPECT_EQ(o.sqlcode, 0);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(r.values[i].flags, before.values[i].flags);
        EXPECT_EQ(r.values[i].data, &r.ints[i]);
    }
}

// The decisions: per case the table, the modifiers, the row's nulls and
// what the row gets.
TEST(GenColMgr, TheDecisionsPerColumnAndRowAsOneTable) {
    using Set = std::function<void(sqluFileTModOptions&)>;
    const Set none = [](sqluFileTModOptions&) {};
    struct Case {
        const char* what;
        std::vector<Kind> kinds;
        Set set;
        std::vector<size_t> nulls;
        // Goes into noGenColProcessing of the table information: the generated columns are then
        // not computed, and the decision has to come from the modifiers, the nulls and the column
        // flags.
        bool noComputation;
        int32_t reject;
        int32_t sqlcode;
        std::vector<std::string> tokens;
        int32_t identityNeeded;
        // On a rejected row or an error all entries are expected to be -1, even for columns looked
        // at before the refusal.
        std::vector<int32_t> generated;  // per column after the row, -1 not a generated column
    } cases[] = {
        {"an identity by default left null is generated", {kPlain, kIdentity}, none, {1}, true, 0, 0, {}, 1, {-1, 1}},
        {"an identity by default given keeps its value", {kPlain, kIdentity}, none, {}, true, 0, 0, {}, 0, {-1, 0}},
        {"a value for a generated-always identity is +3550", {kPlain, kIdentityAlways}, none, {}, true, 1, 3550,
         {"8", "2"}, 0, {-1, -1}},
        {"a value for a generated-always column is +3550", {kPlain, kNullable, kGeneratedAlways}, none, {}, true, 1,
         3550, {"8", "3"}, 0, {-1, -1, -1}},
        {"IDENTITYOVERRIDE with a null on NOT NULL is +3116", {kPlain, kIdentityAlways},
         [](auto& o) { o.identityOverride = 1; }, {1}, true, 1, 3116, {"8", "2"}, 0, {-1, -1}},
        {"IDENTITYOVERRIDE with a value keeps it", {kPlain, kIdentityAlways}, [](auto& o) { o.identityOverride = 1; },
         {}, true, 0, 0, {}, 0, {-1, 0}},
        {"IDENTITYIGNORE generates over a value", {kPlain, kIdentityAlways}, [](auto& o) { o.identityIgnore = 1; }, {},
         true, 0, 0, {}, 1, {-1, 1}},
        {"IDENTITYMISSING generates", {kPlain, kIdentityAlways}, [](auto& o) { o.identityMissing = 1; }, {}, true, 0, 0,
         {}, 1, {-1, 1}},
        {"GENERATEDMISSING: a nullable column not computed is null", {kPlain, kGeneratedAlways},
         [](auto& o) { o.generatedMissing = 1; }, {}, true, 0, 0, {}, 0, {-1, 1}},
        {"GENERATEDIGNORE with IDENTITYIGNORE", {kPlain, kIdentityAlways, kGeneratedAlways},
         [](auto& o) { o.generatedIgnore = o.identityIgnore = 1; }, {}, true, 0, 0, {}, 1, {-1, 1, 1}},
        {"GENERATEDOVERRIDE with IDENTITYOVERRIDE keeps both values", {kPlain, kIdentityAlways, kGeneratedAlways},
         [](auto& o) { o.generatedOverride = o.identityOverride = 1; }, {}, false, 0, 0, {}, 0, {-1, 0, 0}},
        {"a null over a not-computed NOT NULL column: no load, no default", {kPlain, kGeneratedAlways}, none, {1}, true,
         0, -2038, {"default substitution error"}, 0, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pool p;
        Table t(p, c.kinds);
        // The case is found by its text, so the text here and in the table must change together.
        // The flag is needed because kGeneratedAlways carries no nullable flag, and a column not
        // computed can become null just where nulls are allowed.
        if (c.what == std::string("GENERATEDMISSING: a nullable column not computed is null"))
            t.info->columnFlags[1] |= SQLR_COLUMN_NULLABLE;
        if (c.what == std::string("GENERATEDIGNORE with IDENTITYIGNORE")) t.info->columnFlags[2] |= SQLR_COLUMN_NULLABLE;
        // Has to be set before init, as do the column flags above, because the manager is built
        // from this information.
        t.info->noGenColProcessing = c.noComputation ? 1 : 0;
        sqluFileTModOptions mods{};
        c.set(mods);
        ASSERT_EQ(t.init(mods), 0);
        Row r(c.kinds.size(), c.nulls);
        std::vector<int32_t> generated;
        // The row counter 7 comes back as token "8" and column index 1 as token "2": the messages
        // count rows and columns from one, the interface from zero.
        const Outcome o = compute(t, r, 7, &generated);
        EXPECT_EQ(o.reject, c.reject);
        EXPECT_EQ(o.sqlcode, c.sqlcode);
        EXPECT_EQ(o.tokens, c.tokens);
        EXPECT_EQ(o.identityNeeded, c.identityNeeded);
        EXPECT_EQ(generated, c.generated);
        // Positive codes are warnings about the row, and the call itself succeeds: +3550 gives rc
        // 0 with reject 1. A negative code is also the return value: -2038 gives rc -2038 with
        // reject 0.
        EXPECT_EQ(o.rc, c.sqlcode < 0 ? c.sqlcode : 0);
        const int32_t id = t.m->identityColumn;
        // The row cannot wait for its identity value with a null in place, so the word must be
        // non-null and lead to the placeholder of formatter 0, the one formatter here.
        if (id >= 0 && c.identityNeeded) {
            EXPECT_EQ(r.values[size_t(id)].flags & SQLZ_VALUE_NULL, 0);
            EXPECT_EQ(r.values[size_t(id)].data, t.m->infoList[0].identityPlaceholder) << "the placeholder until the value comes";
            EXPECT_EQ(t.m->infoList[0].identityPlaceholder[0], 1);
        }
        // Applies to the two cases whose last column is generated and ends with 1. In the
        // GENERATEDOVERRIDE case the last entry is 0, since the value given is kept, so it is
        // passed over.
        if (c.kinds.back() == kGeneratedAlways && c.generated.back() == 1 && c.reject == 0) {
            EXPECT_TRUE(r.values.back().flags & SQLZ_VALUE_NULL) << "a nullable column not computed";
        }
    }
}

// The identity value would be generated after the row's own, while the overridden column's
// expression reads it. Init therefore refuses the combination, and the token names the modifier
// concerned.
TEST(GenColMgr, GeneratedOverrideWithoutIdentityOverrideOverAnExpressionOnTheIdentityIsMinus2032) {
    Pool p;
    Table t(p, {kPlain, kIdentityAlways, kGeneratedAlways}, {}, true);
    sqluFileTModOptions mods{};
    mods.generatedOverride = 1;
    sqlca ca{};
    EXPECT_EQ(t.init(mods, SQLU_GENCOL_MODE_LOAD, 1, &ca), -2032);
    EXPECT_EQ(t.m, nullptr) << "no manager on failure";
    EXPECT_EQ(ca.sqlcode, -2032);
    EXPECT_EQ(cattest::tokens(ca), (std::vector<std::string>{"GENERATEDOVERRIDE"}));
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUGENC");
    // With IDENTITYOVERRIDE too the identity value is needed at once.
    Table both(p, {kPlain, kIdentityAlways, kGeneratedAlways}, {}, true);
    // The same mods object is used again, so generatedOverride is still 1 and both modifiers are
    // now in force.
    mods.identityOverride = 1;
    ASSERT_EQ(both.init(mods), 0);
    EXPECT_EQ(both.m->identityImmediate, 1);
    EXPECT_EQ(both.m->noComputation, 1);
    EXPECT_EQ(both.m->GenColFlags[1], SQLU_GENCOL_GENERATED | SQLU_GENCOL_IDENTITY | SQLU_GENCOL_ALWAYS | SQLU_GENCOL_OVERRIDE);
    EXPECT_EQ(both.m->GenColFlags[2], SQLU_GENCOL_GENERATED | SQLU_GENCOL_ALWAYS | SQLU_GENCOL_OVERRIDE);
    // The identity column counts among the generated ones: columns 1 and 2 give a count of 2, and
    // GenColPos lists their zero-based indexes in ascending order.
    EXPECT_EQ(both.m->generatedCount, 2);
    EXPECT_EQ(both.m->GenColPos[0], 1);
    EXPECT_EQ(both.m->GenColPos[1], 2);
}

TEST(GenColMgr, TheIdentityPlaceholderOfEachType) {
    // For DECIMAL the length is the precision, and the value takes (precision + 2) / 2 bytes: 3
    // for 5, so the byte at index 3 must still be zero, and 16 for 31, which fills the whole
    // placeholder.
    const struct {
        int16_t type;
        uint16_t length;
        std::vector<uint8_t> bytes;
    } cases[] = {{SQLV_TYPE_DECIMAL, 5, {0x00, 0x00, 0x1A, 0x00}},
                 {SQLV_TYPE_DECIMAL, 31, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1A}},
                 {SQLV_TYPE_SMALLINT, 2, {0x01, 0x00, 0x00}},
                 {SQLV_TYPE_BIGINT, 8, {0x01, 0x00}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Pool p;
        Table t(p, {kPlain, kIdentityAlways}, {{SQLV_TYPE_INTEGER, 4}, {c.type, c.length}});
        t.info->noGenColProcessing = 1;
        sqluFileTModOptions mods{};
        ASSERT_EQ(t.init(mods), 0);
        const uint8_t* ph = t.m->infoList[0].identityPlaceholder;
        // Compares as many bytes as the case lists, so for BIGINT just the first two of its eight
        // are checked.
        EXPECT_EQ(std::vector<uint8_t>(ph, ph + c.bytes.size()), c.bytes);
        // A partitioning agent's placeholder is zeros.
        Table part(p, {kPlain, kIdentityAlways}, {{SQLV_TYPE_INTEGER, 4}, {c.type, c.length}});
        part.info->noGenColProcessing = 1;
        // The identity column belongs to the partitioning key, so its value is needed before the
        // row can be assigned to a partition; hence identityImmediate below.
        part.info->identityInPartKey = 1;
        ASSERT_EQ(part.init(mods, SQLU_GENCOL_MODE_PARTITION), 0);
        const uint8_t* z = part.m->infoList[0].identityPlaceholder;
        EXPECT_EQ(std::vector<uint8_t>(z, z + 16), std::vector<uint8_t>(16, 0));
        EXPECT_EQ(part.m->identityImmediate, 1);
        EXPECT_EQ(part.m->carriedCount, 1);
        // The record size is the same for SMALLINT and DECIMAL(31): one status byte and room for
        // the widest value, 16 bytes. It is an upper bound, as a record written for a short type
        // is shorter.
        EXPECT_EQ(part.m->carriedRecordSize, 17);
        EXPECT_EQ(part.m->identityManager->waitPost, 0);
    }
}

// A formatter's row: the identity column's placeholder takes the place of
// the word the formatting reads (the reader's, or the descriptor's for a
// column the input does not serve), and after the row the reader has its
// own words back; alike whether the reader serves every column or not and
// whether the input may leave columns without a value.
TEST(GenColMgr, TheRowsGeneratedValuesStandInForTheReadersWordsUntilTheRowEnds) {
    // With 2 input columns the identity column, index 2, lies past what the reader serves and is
    // formatted from its descriptor; with 3 it is formatted from the reader's word.
    const struct {
        int32_t inputColumns;
        int32_t defaultValues;
    } cases[] = {{3, 0}, {3, 1}, {2, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.inputColumns << " input columns, defaults " << k.defaultValues);
        Pool p;
        Table t(p, {kPlain, kPlain, kIdentityAlways});
        t.info->noGenColProcessing = 1;
        sqluFileTModOptions mods{};
        ASSERT_EQ(t.init(mods), 0);
        sqlulacb acb{};
        acb.pGenColMgr = t.m;
        acb.genColCB = t.info;
        SQLD_TCB tcb{};
        tcb.columnCount = 3;
        sqlucacb load{};
        load.pLoadACB = &acb;
        load.tableTCB = &tcb;
        int32_t ints[3] = {10, 11, 12};
        std::vector<sqlz_value> words(3), saved(3);
        for (int i = 0; i < 3; ++i) words[size_t(i)] = {SQLV_TYPE_INTEGER, 4, 0, 0, &ints[i]};
        words[2].flags = SQLZ_VALUE_NULL;  // no identity value in the input
        // Taken after the null flag is set, so the comparison at the end also proves that this
        // flag comes back.
        const std::vector<sqlz_value> reader = words;
        std::vector<SQLD_VALUE> descs(3);
        descs[2].value = {SQLV_TYPE_INTEGER, 4, SQLZ_VALUE_NULL, 0, nullptr};
        std::vector<uint8_t> supplied(3, 1);
        sqlulFRMCB frm{};
        frm.values = words.data();
        // Room for the reader's words while generated ones stand in their place, one entry per
        // column.
        frm.saved = saved.data();
        frm.valueDescs = descs.data();
        frm.inputColumns = k.inputColumns;
        frm.defaultValues = k.defaultValues;
        frm.supplied = supplied.data();
        frm.rowNumber = 1;
        // Starts at -1 so that the 0 expected below must have been written by the call.
        int32_t rejected = -1;
        ASSERT_EQ(sqluGenColFrmRow(&load, &frm, &rejected), 0);
        EXPECT_EQ(rejected, 0);
        const sqlz_value& formatted = k.inputColumns > 2 ? words[2] : descs[2].value;
        EXPECT_EQ(formatted.data, t.m->infoList[0].identityPlaceholder);
        EXPECT_FALSE(formatted.flags & SQLZ_VALUE_NULL);
        EXPECT_EQ(formatted.type, SQLV_TYPE_INTEGER);
        EXPECT_EQ(formatted.length, 4);
        EXPECT_EQ(t.m->infoList[0].rowInProgress, 1) << "the row waits for its identity value";
        // Must follow each sqluGenColFrmRow before the reader's words are used again; until then
        // words[2] may still lead to the placeholder.
        sqluGenColFrmRowEnd(&load, &frm);
        EXPECT_EQ(frm.generatedRow, 0);
        EXPECT_EQ(std::memcmp(words.data(), reader.data(), sizeof(sqlz_value) * 3), 0) << "the reader's words back";
    }
}

// ------------------------------------------------------------------ gendata

// A manager of a loading agent whose identity column (of `type`) arrives
// as gendata, and one formatter.
struct Carried {
    // The three settings are made between the Table's construction and init because the manager's
    // set-up depends on them.
    Carried(Pool& p, int16_t type, uint16_t length) : t(p, {kPlain, kIdentityAlways}, {{SQLV_TYPE_INTEGER, 4}, {type, length}}) {
        t.info->noGenColProcessing = 1;
        t.info->identityInPartKey = 1;
        t.info->identityRef = 0;  // no sequence: the values come from the partitioning agent
        sqluFileTModOptions mods{};
        EXPECT_EQ(t.init(mods), 0);
    }
    // Records of `rows` values (null for a null, else the bytes) written as
    // the partitioning agent writes them below the block's end.
    std::vector<uint8_t> block(const std::vector<std::vector<uint8_t>>& rows, uint16_t type, int16_t length) {
        // 17 bytes is the most one record takes; the part not used stays at the front and is cut
        // off on return.
        std::vector<uint8_t> out(rows.size() * 17 + 1);
        uint8_t* end = out.data() + out.size();
        for (const auto& bytes : rows) {
            std::vector<uint8_t> copy = bytes;
            // Gives the copy the full 16 bytes of the widest carried value. The null test below
            // must look at bytes, since the copy is no longer empty after this.
            copy.resize(16);
            sqlz_value v[2] = {{SQLV_TYPE_INTEGER, 4, 0, 0, nullptr}, {type, length, 0, 0, copy.data()}};
            if (bytes.empty()) v[1].flags = SQLZ_VALUE_NULL;
            // The same per-column flags that compute hands out: column 0 is not generated and is
            // not carried, column 1 is.
            const int32_t flags[2] = {0, 1};
            int32_t n = 0;
            EXPECT_EQ(sqluGenColCopyValues(t.m, t.info, v, end, flags, &n), 0);
            // n is the length of the record just written, which varies: 1 for a null, 3 for a
            // SMALLINT value.
            end -= n;
        }
        return std::vector<uint8_t>(end, out.data() + out.size());
    }
    // The next row's identity bytes (empty for a null), or the refusal.
    int next(std::vector<uint8_t>* bytes, sqlca* ca) {
        uint8_t area[16] = {};
        sqlz_value v[2] = {{SQLV_TYPE_INTEGER, 4, 0, 0, nullptr}, {0, 0, 0, 0, area}};
        const int rc = sqluGenDataCacheNext(t.m, t.info, 0, 0, v, ca);
        if (rc == 0) {
            if (v[1].flags & SQLZ_VALUE_NULL) bytes->clear();
            else bytes->assign(area, area + 16);
        }
        return rc;
    }
    Table t;
};

TEST(GenData, RecordsTravelInEveryCarriedTypeAndTheSpillPathReadsTheLeftRowFirst) {
    Pool p;
    // A SMALLINT column's INTEGER value travels as its low 16 bits.
    Carried c(p, SQLV_TYPE_SMALLINT, 2);
    // 0x00010007 has a bit above the low 16, which must be lost on the way: its bytes are 07 00 01
    // 00 in memory and the column gets 07 00, that is 7.
    int32_t i1 = 0x00010007, i2 = 42;
    std::vector<uint8_t> v1(reinterpret_cast<uint8_t*>(&i1), reinterpret_cast<uint8_t*>(&i1) + 4);
    std::vector<uint8_t> v2(reinterpret_cast<uint8_t*>(&i2), reinterpret_cast<uint8_t*>(&i2) + 4);
    const std::vector<uint8_t> first = c.block({v1, {}}, SQLV_TYPE_INTEGER, 4);
    EXPECT_EQ(first.size(), 3u + 1u) << "status and two bytes, then a null's status";
    const std::vector<uint8_t> second = c.block({v2}, SQLV_TYPE_INTEGER, 4);
    // The first buffer: both rows; one row read.
    std::vector<uint8_t> data(10, 0xEE);
    // The gendata follows the row data in one buffer. The length 10 passed to
    // sqluGenDataCacheAlloc tells where it begins, and the filler 0xEE would show up in the values
    // if that offset were ignored.
    std::vector<uint8_t> buffer = data;
    buffer.insert(buffer.end(), first.begin(), first.end());
    sqlca ca{};
    ASSERT_EQ(sqluGenDataCacheAlloc(c.t.m, nullptr, 0, buffer.data(), 10, int32_t(first.size()), &ca), 0);
    std::vector<uint8_t> got;
    ASSERT_EQ(c.next(&got, &ca), 0);
    EXPECT_EQ(got[0], 0x07);
    EXPECT_EQ(got[1], 0x00);
    // The second buffer arrives with the null row unread: it waits in the spill cache.
    buffer = data;
    buffer.insert(buffer.end(), second.begin(), second.end());
    ASSERT_EQ(sqluGenDataCacheAlloc(c.t.m, nullptr, 0, buffer.data(), 10, int32_t(second.size()), &ca), 0);
    // State 2 means that a row left from the earlier buffer is to be read before the current
    // block. Reading it brings the state to 1, and reading the last row of the current block to 0.
    EXPECT_EQ(c.t.m->infoList[0].cacheState, 2);
    ASSERT_EQ(c.next(&got, &ca), 0);
    EXPECT_TRUE(got.empty()) << "the spilled null row";
    EXPECT_EQ(c.t.m->infoList[0].cacheState, 1);
    ASSERT_EQ(c.next(&got, &ca), 0);
    EXPECT_EQ(got[0], 42);
    EXPECT_EQ(c.t.m->infoList[0].cacheState, 0);
    EXPECT_EQ(ca.sqlcode, 0);
    // Read past the last row: the state is wrong.
    EXPECT_EQ(c.next(&got, &ca), -2038);
    EXPECT_EQ(cattest::tokens(ca), (std::vector<std::string>{"Incorrect gendata cache state."}));

    // DECIMAL(5,0): (5 + 2) / 2 bytes.
    Carried d(p, SQLV_TYPE_DECIMAL, 5);
    const std::vector<uint8_t> dec = d.block({{0x01, 0x23, 0x4C}}, SQLV_TYPE_DECIMAL, 5);
    // Three bytes of value and one of status.
    EXPECT_EQ(dec.size(), 4u);
    sqlca dca{};
    // A data length of 0: the buffer holds gendata alone.
    ASSERT_EQ(sqluGenDataCacheAlloc(d.t.m, nullptr, 0, dec.data(), 0, int32_t(dec.size()), &dca), 0);
    ASSERT_EQ(d.next(&got, &dca), 0);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 3), (std::vector<uint8_t>{0x01, 0x23, 0x4C}));
}

TEST(GenData, RefusalsAreMinus2038WithTheirTextsAndCopyNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;  // one buffer's gendata; empty: a block above the cache
        // 0 lets the second buffer come with the whole first block unread.
        int32_t readsBeforeSecond;   // rows read before a second buffer comes (-1: none comes)
        std::string text;
    };
    // The last case has 18 bytes unread, one more than the 17 of a full record, so what is left
    // cannot be a single row and is refused instead of spilled.
    const Case cases[] = {
        {"a block above the cache", {}, -1, "Unexpected gen data size."},
        {"a status byte of 1 whose value runs below the block", {0x01, 0x01}, -1, "Bad gendata cache offset."},
        {"a status byte other than 0, 1 and 3", {0x07}, -1, "Bad gendata status."},
        {"an empty block read", {0x00}, -1, ""},
        {"a buffer arriving with more than a row's record unread", std::vector<uint8_t>(18, 0), 0, "Unexpected gen data size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pool p;
        Carried g(p, SQLV_TYPE_INTEGER, 4);
        sqlca ca{};
        std::vector<uint8_t> block = c.block;
        const bool oversize = block.empty();
        // One byte more than the cache holds.
        if (oversize) block.assign(SQLU_GENDATA_CACHE_SIZE + 1, 0);
        int rc = sqluGenDataCacheAlloc(g.t.m, nullptr, 0, block.data(), 0, int32_t(block.size()), &ca);
        // This refusal comes from the allocation itself, so there is no row to read and the case
        // ends here. State 0 shows that the cache is as it was before the call.
        if (oversize) {
            EXPECT_EQ(rc, -2038);
            EXPECT_EQ(cattest::tokens(ca), std::vector<std::string>{c.text});
            EXPECT_EQ(g.t.m->infoList[0].cacheState, 0) << "nothing taken";
            continue;
        }
        ASSERT_EQ(rc, 0);
        std::vector<uint8_t> got;
        if (c.readsBeforeSecond >= 0) {
            for (int i = 0; i < c.readsBeforeSecond; ++i) ASSERT_EQ(g.next(&got, &ca), 0);
            // The same block is offered again; it was accepted the first time, so the refusal is
            // due to the unread bytes and not to the block.
            rc = sqluGenDataCacheAlloc(g.t.m, nullptr, 0, block.data(), 0, int32_t(block.size()), &ca);
        } else {
            rc = g.next(&got, &ca);
            // An empty text marks the one case that must succeed.
            if (c.text.empty()) {
                // One status byte 0: nothing generated, the cache read out.
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(g.t.m->infoList[0].cacheState, 0);
                continue;
            }
        }
        EXPECT_EQ(rc, -2038);
        EXPECT_EQ(ca.sqlcode, -2038);
        EXPECT_EQ(cattest::tokens(ca), std::vector<std::string>{c.text});
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUGENC");
    }
}

TEST(GenColMgr, HasLongColumnsNamesEachKind) {
    SQLD_COLUMN cols[4] = {{SQLV_TYPE_INTEGER, 4, 0, 0}, {SQLV_TYPE_CLOB, 0, 0, 0}, {SQLV_TYPE_LONG_VARCHAR, 0, 0, 0},
                           {SQLV_TYPE_DATALINK, 0, 0, 0}};
    SQLD_TCB tcb{};
    tcb.columns = cols;
    // Each n exposes one more column of the same array, so the answers add up: n = 1 gives 0, 0, 0
    // and n = 3 gives 1, 1, 0. The TCB's count, not the array's size, limits the search.
    for (uint16_t n : {1, 2, 3, 4}) {
        tcb.columnCount = n;
        // Reset to -1 in each round, so a 0 below proves that the call also writes the answer for
        // a kind it did not find.
        int32_t lob = -1, lng = -1, dl = -1;
        EXPECT_EQ(sqluHasLongColumns(&lob, &lng, &dl, &tcb), 0);
        EXPECT_EQ(lob, n >= 2 ? 1 : 0);
        EXPECT_EQ(lng, n >= 3 ? 1 : 0);
        EXPECT_EQ(dl, n >= 4 ? 1 : 0);
    }
    EXPECT_EQ(sqluGenColNoop(1, 2, nullptr), 0);
}

}  // namespace
