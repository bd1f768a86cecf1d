// The partition cache entries: their flags, widths and positions by input
// kind and modifiers as one table of cases; a default kept in its value
// form with generated columns and as canonical key bytes without; an entry
// through the flat form and back, and a received default length that no
// column holds refused before anything is allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "parthashtestsupport.h"
#include "sectiontestclasses.h"
#include "sqld.h"
#include "sqlusPartCache.h"
#include "sqlz.h"

namespace {

using parthashtest::TestPool;

// A table of two columns whose missing values are the defaults.
struct Table {
    // The parameter hides the member of the same name, so missing[0] takes the address through
    // this->value; a plain &value would point at the argument, which is gone once the constructor
    // returns. Since missing, columns and tcb all point into the object itself, a Table has to
    // stay where it was built: a copy would still point into the first one.
    Table(uint16_t type, int16_t length, sqlz_value value) : value(value) {
        columns[0] = {type, length, 0, 0};
        columns[1] = {SQLV_TYPE_INTEGER, 4, 0, 8};
        missing[0] = &this->value;
        missing[1] = nullptr;
        tcb.columnCount = 2;
        tcb.columns = columns;
        tcb.missingValues = missing;
    }
    // The tcb holds pointers to these arrays, not copies, so a Table has to outlive each entry
    // init that is handed its tcb.
    SQLD_COLUMN columns[2];
    sqlz_value value;
    const sqlz_value* missing[2];
    SQLD_TCB tcb{};
};

// Whatever is not set here keeps the defaults of sqlusCacheColumn, so a test sets only the members
// its case is about.
sqlusCacheColumn column(int32_t type, int32_t length) {
    sqlusCacheColumn c;
    c.type = type;
    c.length = length;
    return c;
}

TEST(PartCache, EntriesTakeTheirInputKindsAndModifiers) {
    TestPool p;
    Table t(SQLV_TYPE_INTEGER, 4, {SQLV_TYPE_INTEGER, 4, 0, 0, nullptr});
    struct Case {
        const char* what;
        sqlusCacheColumn c;
        uint32_t kind, modifiers;
        int32_t text;
        int32_t typeClass, binary, flags, width, position, nullIndicator;
    };
    // The expected width comes from the two ends, both counted: 12 - 5 + 1 = 8, not the column's
    // length of 10. Start and null indicator come through unchanged as 5 and 30.
    sqlusCacheColumn positional = column(256, 10);
    positional.start = 5, positional.end = 12, positional.nullIndicator = 30;
    // With no start and end the width falls back to the column: 10 double-byte characters give 20
    // bytes, at position 0.
    sqlusCacheColumn absent = column(512, 10);
    sqlusCacheColumn delimited = column(257, 10);
    // Fields count from 0 here and from 1 in the entry, so field 2 is expected at position 3. This
    // is the one nullable column of the table, and its flags carry 0x20 on top of the 0x06 of the
    // other text cases.
    delimited.field = 2;
    delimited.nullable = 1;
    // The same column runs twice: modifier 0x8 makes the entry binary and takes 0x02 out of its
    // flags, without it the decimal is text and the flag stays.
    sqlusCacheColumn dec = column(2, 9);
    dec.scale = 2, dec.field = 0;
    sqlusCacheColumn date = column(261, 4);
    date.field = 1;
    const Case cases[] = {
        {"positional CHAR", positional, SQLUS_PCACHE_POSITIONAL, 0, 1, 3, 0, 0x06, 8, 5, 30},
        {"positional GRAPHIC without a field", absent, SQLUS_PCACHE_POSITIONAL, 0, 1, 3, 0, 0x06, 20, 0, -1},
        {"delimited nullable VARCHAR", delimited, SQLUS_PCACHE_DELIMITED, 0, 1, 3, 0, 0x26, 10, 3, -1},
        {"packed DECIMAL", dec, SQLUS_PCACHE_DELIMITED, 0x8, 1, 4, 1, 0x04, 0, 1, -1},
        {"text DECIMAL", dec, SQLUS_PCACHE_DELIMITED, 0, 1, 4, 0, 0x06, 0, 1, -1},
        {"DATE without text conversion", date, SQLUS_PCACHE_DELIMITED, 0, 0, 2, 0, 0x04, 0, 2, -1},
        {"binary numerics", column(1, 4), SQLUS_PCACHE_CURSOR, 0x4, 1, 1, 1, 0x04, 0, 0, -1},
    };
    for (const Case& k : cases) {
        sqlusPartCacheEntry e;
        sqlca ca{};
        ASSERT_EQ(e.init(nullptr, p.pool, k.c, k.kind, k.modifiers, k.text, &t.tcb, 0, &ca), 0) << k.what;
        EXPECT_EQ(e.typeClass, k.typeClass) << k.what;
        EXPECT_EQ(e.binary, k.binary) << k.what;
        EXPECT_EQ(e.flags, k.flags) << k.what;
        // The working flags start as a copy of the flags; a difference here would mean that init
        // touched only one of the two.
        EXPECT_EQ(e.workingFlags, k.flags) << k.what;
        EXPECT_EQ(e.fieldWidth, k.width) << k.what;
        EXPECT_EQ(e.position, k.position) << k.what;
        EXPECT_EQ(e.nullIndicatorPosition, k.nullIndicator) << k.what;
        EXPECT_EQ(e.scale, k.c.type == 2 ? 2 : 0) << k.what;
        (void)e.term();
    }
}

TEST(PartCache, DefaultsAreKeptInTheirValueFormOrAsKeyBytes) {
    TestPool p;
    int16_t seven = 7;
    // The value keeps only a pointer to seven, so the variable has to live as long as the table is
    // used.
    Table small(SQLV_TYPE_SMALLINT, 2, {SQLV_TYPE_SMALLINT, 2, 0, 0, &seven});
    sqlusCacheColumn c = column(0, 2);
    c.defaultKind = 0x4;
    c.field = 0;
    sqlca ca{};
    {
        // The argument before the sqlca selects the form of the default: 1 here for the value
        // form, 0 in the next block for the key bytes. Each block has its own entry because init
        // allocates and term gives back.
        sqlusPartCacheEntry e;
        ASSERT_EQ(e.init(nullptr, p.pool, c, SQLUS_PCACHE_DELIMITED, 0, 1, &small.tcb, 1, &ca), 0);
        ASSERT_EQ(e.defaultLength, 4) << "a SMALLINT default in value form takes 4 bytes";
        // The bytes are read as a native int32_t; on a little-endian machine they are 07 00 00 00,
        // while the key form below is 00 00 00 07 on every machine.
        int32_t v = 0;
        std::memcpy(&v, e.defaultBytes, 4);
        EXPECT_EQ(v, 7);
        EXPECT_TRUE(e.flags & SQLUS_PCF_HAS_DEFAULT);
        (void)e.term();
    }
    {
        sqlusPartCacheEntry e;
        ASSERT_EQ(e.init(nullptr, p.pool, c, SQLUS_PCACHE_DELIMITED, 0, 1, &small.tcb, 0, &ca), 0);
        EXPECT_EQ(parthashtest::hex(std::string(reinterpret_cast<char*>(e.defaultBytes), size_t(e.defaultLength))),
                  "00 00 00 07")
            << "without generated columns: the key bytes";
        (void)e.term();
    }
    // The value has length 0 but a real data pointer, which makes it an empty string and not a
    // missing value.
    char empty[1] = {0};
    Table text(SQLV_TYPE_VARCHAR, 10, {SQLV_TYPE_VARCHAR, 0, 0, 0, empty});
    sqlusCacheColumn v = column(257, 10);
    v.defaultKind = 0x8;
    v.listKind = 4;
    sqlusPartCacheEntry e;
    ASSERT_EQ(e.init(nullptr, p.pool, v, SQLUS_PCACHE_DELIMITED, 0, 1, &text.tcb, 1, &ca), 0);
    EXPECT_EQ(e.defaultLength, 0);
    EXPECT_NE(e.defaultBytes, nullptr) << "an empty default takes a 1-byte block";
    EXPECT_TRUE(e.flags & SQLUS_PCF_DEFAULT_KIND);
    (void)e.term();
}

TEST(PartCache, AnEntryTravelsWithItsDefault) {
    TestPool p;
    int16_t seven = 7;
    Table small(SQLV_TYPE_SMALLINT, 2, {SQLV_TYPE_SMALLINT, 2, 0, 0, &seven});
    sqlusCacheColumn c = column(0, 2);
    c.defaultKind = 0x4;
    c.field = 3;
    sqlca ca{};
    sqlusPartCacheEntry sender;
    ASSERT_EQ(sender.init(nullptr, p.pool, c, SQLUS_PCACHE_DELIMITED, 0, 1, &small.tcb, 0, &ca), 0);
    // The channel keeps what was sent as separate messages; handing out's messages to in plays the
    // other side of the connection.
    sectiontest::MemoryChannel out, in;
    ASSERT_EQ(sender.transfer(&out, SQLU_TRANSFER_SEND_DATA), 0);
    in.toReceive = out.dataSent();
    sqlusPartCacheEntry receiver;
    // The receiving entry gets nothing but its pool beforehand, so position 4 (field 3 counted
    // from 1), the flags and the default can only have come over the channel.
    ASSERT_EQ(receiver.init(p.pool), 0);
    ASSERT_EQ(receiver.transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), 0);
    EXPECT_EQ(receiver.position, 4);
    EXPECT_EQ(receiver.flags, sender.flags);
    ASSERT_EQ(receiver.defaultLength, 4);
    EXPECT_EQ(std::memcmp(receiver.defaultBytes, sender.defaultBytes, 4), 0);
    // A sender that announces a default longer than a column holds.
    sectiontest::MemoryChannel forged;
    forged.toReceive = out.dataSent();
    int32_t words[12];
    // The message is found by its size, 12 x 4 = 48 bytes, and changed in this channel's own list.
    auto part1 = std::find_if(forged.toReceive.begin(), forged.toReceive.end(),
                              [&](const auto& m) { return m.size() == sizeof words; });
    ASSERT_NE(part1, forged.toReceive.end()) << "the twelve words travel together";
    std::memcpy(words, part1->data(), sizeof words);
    // Confirms that word 10 is the default length before it is overwritten; if the layout moved,
    // the test would otherwise change some other word.
    EXPECT_EQ(words[10], 4);
    // 2 to the power of 30 is still positive in an int32_t, so a test for negative lengths alone
    // would let it through.
    words[10] = 1 << 30;
    std::memcpy(part1->data(), words, sizeof words);
    sqlusPartCacheEntry hostile;
    ASSERT_EQ(hostile.init(p.pool), 0);
    EXPECT_NE(hostile.transfer(&forged, SQLU_TRANSFER_RECEIVE_DATA), 0);
    // A null pointer after the failure shows that the length was refused before a block was taken
    // for it.
    EXPECT_EQ(hostile.defaultBytes, nullptr);
    (void)hostile.term();
    (void)receiver.term();
    (void)sender.term();
}

}  // namespace
