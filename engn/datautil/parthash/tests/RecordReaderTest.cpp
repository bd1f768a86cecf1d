// The record readers over formatted data blocks held in memory: fixed
// positional records with a partial one, positional lines with their line
// end and refusals, delimited records with quoted keys, defaults and nulls,
// records longer than a block, the dates without a format; and delimited
// keys of every type whose text path gives the bytes of the engine's
// conversion of the same text, hashed by the row hasher.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "buffertagcheck.h"
#include "partloadtestsupport.h"
#include "parthashtestsupport.h"
#include "sqluFileTMod.h"
#include "sqld.h"
#include "sqlk.h"
#include "sqlr.h"
#include "sqluHashRow.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqlusKeyForms.h"
#include "sqlusRecordReaders.h"
#include "sqlz.h"

namespace {

using parthashtest::TestPool;
using partloadtest::block;
using partloadtest::records;

// A key without an address is null, one with an address and length 0 is an empty value; the marker
// keeps the two apart in the checks.
std::string text(const sqlusPartCacheEntry& k) {
    return k.fieldAddress ? std::string(reinterpret_cast<const char*>(k.fieldAddress), size_t(k.fieldLength))
                          : std::string("<null>");
}

// Positions count from 1: field numbers for delimited input, byte columns for positional input,
// where width is needed as well. Position 0 is a column the input doesn't have. The type class has
// to agree with the type, so it is derived here and not left to the tests.
sqlusPartCacheEntry keyAt(int32_t type, int32_t position, int32_t width = 0, int32_t length = 20) {
    sqlusPartCacheEntry k;
    k.sqlType = type;
    k.typeClass = sqlusTypeClass(type);
    k.position = position;
    k.fieldWidth = width;
    k.length = length;
    k.flags = SQLUS_PCF_SET;
    return k;
}

// A reader with what it works on. The delimited reader is handed the address of the key entries at
// init, so the vector must keep its size afterwards, and it is declared before the reader and
// filled before init runs.
template <class Reader>
struct Rig {
    Rig(std::vector<std::string> blocks, std::vector<sqlusPartCacheEntry> k, sqlusReaderSettings s = {})
        : media(std::move(blocks)), keys(std::move(k)) {
        // The two kinds of reader take different init arguments. The branch has to be decided at
        // compile time, since the other call would not compile for the given Reader.
        if constexpr (std::is_same_v<Reader, sqlusDelimitedReader>)
            EXPECT_EQ(reader.init(1, 4096, uint32_t(keys.size()), keys.data(), s, pool.pool), 0);
        else
            EXPECT_EQ(reader.init(1, 4096, uint32_t(keys.size()), s, pool.pool), 0);
    }
    // Runs before the members are destroyed, so the reader can still use the pool.
    ~Rig() { EXPECT_EQ(reader.term(), 0); }
    int next() {
        const uint8_t* r = nullptr;
        uint32_t n = 0;
        const int rc = reader.nextRecord(&media, keys.data(), &r, &n, nullptr, 0);
        // The record is copied because the address points into the reader's data, which the next
        // call may replace. A call that gives no record leaves an empty string.
        record = r ? std::string(reinterpret_cast<const char*>(r), n) : "";
        return rc;
    }
    TestPool pool;
    BufferTagMedia media;
    std::vector<sqlusPartCacheEntry> keys;
    Reader reader;
    std::string record;
};

sqlusReaderSettings delimitedSettings() {
    sqlusReaderSettings s;
    s.recordLength = 200;
    s.chars.delimited = 1;
    s.chars.doubledDelimiter = 1;
    return s;
}

// The keys are listed as fields 3, 1, 2: results belong to the key entry, not to the order in the
// record, so keys[2] is field 2. The record itself comes back raw, with its quotes and line end.
// In the second line the blanks around "q,r" are dropped and the comma inside it separates
// nothing.
TEST(RecordReader, DelimitedKeysAreFoundInTheirFields) {
    datautiltest::DiagCapture diag;
    Rig<sqlusDelimitedReader> r({records(0, "1,\"a\"\"b\",x  \n7, \"q,r\" ,\"\" \n") + partloadtest::endMark(0)},
                                {keyAt(256, 3), keyAt(1, 1), keyAt(256, 2)}, delimitedSettings());
    ASSERT_EQ(r.next(), 0);
    EXPECT_EQ(r.record, "1,\"a\"\"b\",x  \n");
    EXPECT_EQ(text(r.keys[2]), "a\"b") << "a doubled delimiter counts once";
    EXPECT_EQ(text(r.keys[1]), "1");
    EXPECT_EQ(text(r.keys[0]), "x") << "an unquoted field loses its trailing blanks";
    ASSERT_EQ(r.next(), 0);
    EXPECT_EQ(text(r.keys[2]), "q,r");
    EXPECT_EQ(text(r.keys[0]), "") << "an empty quoted field is a value";
    EXPECT_NE(r.keys[0].fieldAddress, nullptr);
    EXPECT_EQ(r.next(), SQLUS_RR_END_OF_DATA);
}

TEST(RecordReader, DelimitedMissingFieldsTakeTheirDefaultOrNull) {
    datautiltest::DiagCapture diag;
    std::vector<sqlusPartCacheEntry> keys = {keyAt(1, 1), keyAt(1, 4), keyAt(1, 0)};
    uint8_t defaultBytes[4] = {0, 0, 0, 9};
    keys[2].flags |= SQLUS_PCF_HAS_DEFAULT;
    keys[2].defaultBytes = defaultBytes;
    keys[2].defaultLength = 4;
    // The Rig gets its own copy of the keys, so the flag set further down affects the second
    // reader only.
    Rig<sqlusDelimitedReader> r({records(0, ",2\n5,6,7,8\n") + partloadtest::endMark(0)}, keys, delimitedSettings());
    ASSERT_EQ(r.next(), 0);
    EXPECT_EQ(text(r.keys[0]), "<null>") << "an empty unquoted field";
    EXPECT_EQ(text(r.keys[1]), "<null>") << "a field the record lacks";
    // The key points at the default's own bytes instead of a copy, so they have to outlive the
    // reader. The raw flag tells the conversion that these are bytes of the value and not text to
    // be read.
    EXPECT_EQ(r.keys[2].fieldAddress, defaultBytes);
    EXPECT_TRUE(r.keys[2].workingFlags & SQLUS_PCF_DEFAULT_RAW);
    ASSERT_EQ(r.next(), 0);
    // The same key was null for the first record; its state must be set anew for each one.
    EXPECT_EQ(text(r.keys[1]), "8");
    // A default the column may not take.
    keys[2].flags |= SQLUS_PCF_DEFAULT_KIND;
    // No end mark is needed here, since the first call is the last.
    Rig<sqlusDelimitedReader> refused({records(0, "1\n")}, keys, delimitedSettings());
    EXPECT_EQ(refused.next(), SQLUS_RR_BAD_DEFAULT);
}

TEST(RecordReader, ARecordLongerThanABlockComesInPieces) {
    datautiltest::DiagCapture diag;
    // The first block ends behind the comma after "abc", so fields 1 and 2 are complete in it,
    // while "def" and "ghi" come with the second.
    const std::string head = "1,abc,", tail = "def,ghi\n";
    const auto longBlocks = [&] {
        return std::vector<std::string>{
            block(0, SQLUS_TAG_NO_RECORD_END, int32_t(head.size()), int32_t(head.size()), 0, 0, head) +
            records(0, tail) + partloadtest::endMark(0)};
    };
    {
        Rig<sqlusDelimitedReader> r(longBlocks(), {keyAt(1, 1), keyAt(256, 2)}, delimitedSettings());
        // The return code tells the caller to fetch the rest with continueRecord before asking for
        // another record.
        ASSERT_EQ(r.next(), SQLUS_RR_MORE_PIECES) << "every key lies in the first piece";
        EXPECT_EQ(text(r.keys[1]), "abc");
        const uint8_t* piece = nullptr;
        uint32_t n = 0;
        EXPECT_EQ(r.reader.continueRecord(&r.media, &piece, &n), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), n), tail);
        // Reading the second piece replaces the block that held these fields, so the reader must
        // have kept the key bytes elsewhere.
        EXPECT_EQ(text(r.keys[0]), "1") << "the key fields outlive the block they came in";
        EXPECT_EQ(text(r.keys[1]), "abc");
        EXPECT_EQ(r.next(), SQLUS_RR_END_OF_DATA);
    }
    // Field 4 is "ghi", in the second block. Keys are looked for in the first piece only, so this
    // record can't be hashed and is refused.
    Rig<sqlusDelimitedReader> r(longBlocks(), {keyAt(1, 1), keyAt(256, 4)}, delimitedSettings());
    EXPECT_EQ(r.next(), SQLUS_RR_INCOMPLETE) << "a key beyond the first piece";
    // A field cut by a block that is not flagged: the record is incomplete.
    Rig<sqlusDelimitedReader> cut({records(0, "1,ab")}, {keyAt(256, 2)}, delimitedSettings());
    EXPECT_EQ(cut.next(), SQLUS_RR_INCOMPLETE);
}

// The step adds dashes to eight digits and leaves other lengths alone; it is no calendar check.
// Month 13 passes through as "2024-13-29" while month 20 and day 40 are refused.
TEST(RecordReader, DatesWithoutAFormatGetTheirDashes) {
    datautiltest::DiagCapture diag;
    const struct {
        const char* field;
        int rc;
        const char* out;
    } cases[] = {{"20240229", 0, "2024-02-29"}, {"20241329", 0, "2024-13-29"}, {"20242001", SQLUS_RR_BAD_DATE, ""},
                 {"20240140", SQLUS_RR_BAD_DATE, ""}, {"2024-02-29", 0, "2024-02-29"}, {"2024022", 0, "2024022"}};
    for (const auto& c : cases) {
        Rig<sqlusDelimitedReader> r({records(0, std::string(c.field) + "\n")}, {keyAt(261, 1)}, delimitedSettings());
        ASSERT_EQ(r.next(), 0) << c.field;
        // convertDate rewrites the key entry in place, and the text is compared only where the
        // conversion succeeded.
        EXPECT_EQ(r.reader.convertDate(&r.keys[0], nullptr), c.rc) << c.field;
        if (c.rc == 0) EXPECT_EQ(text(r.keys[0]), c.out) << c.field;
    }
}

TEST(RecordReader, DatesWithAFormatAreConvertedToTheStandardForm) {
    datautiltest::DiagCapture diag;
    sqluDateTimeFormat format{};
    const int32_t codes[3] = {SQLU_ELEMENT_DAY, SQLU_ELEMENT_MONTH, SQLU_ELEMENT_YEAR}, lengths[3] = {2, 2, 4};
    for (int i = 0; i < 3; ++i) {
        format.elementCode[i] = codes[i];
        // Two digits, two digits and four, with two separators between them, make the total length
        // of 10 set below.
        format.elementLength[i] = format.elementWidth[i] = lengths[i];
    }
    format.separators[0] = format.separators[1] = '.';
    format.elementCount = 3;
    format.totalLength = 10;
    sqlusReaderSettings s = delimitedSettings();
    // The settings hold a pointer, so format has to live as long as the readers made from s.
    s.dateFormat = &format;
    Rig<sqlusDelimitedReader> r({records(0, "29.02.2024,x\n")}, {keyAt(261, 1)}, s);
    ASSERT_EQ(r.next(), 0);
    ASSERT_EQ(r.reader.convertDate(&r.keys[0], nullptr), 0);
    EXPECT_EQ(text(r.keys[0]), "2024-02-29");
    // Its key bytes are those of the date.
    static uint8_t work[64];
    sqlusKeyContext c;
    c.work = work;
    c.workRoom = sizeof work;
    // A second reader is needed because convertDate has already changed the key of the first. This
    // time sqlusKeyBytes gets the field as read and converts it through the reader in the context.
    Rig<sqlusDelimitedReader> again({records(0, "29.02.2024\n")}, {keyAt(261, 1)}, s);
    c.reader = &again.reader;
    ASSERT_EQ(again.next(), 0);
    uint8_t out[16];
    uint32_t n = 0;
    ASSERT_EQ(sqlusKeyBytes(&c, &again.keys[0], out, &n, nullptr), 0);
    // Two digits to a byte, year first: 2024-02-29 becomes four bytes.
    EXPECT_EQ(parthashtest::hex(std::string(reinterpret_cast<char*>(out), n)), "20 24 02 29");
}

TEST(RecordReader, CharacterDecimalsBecomePacked) {
    sqlusReaderSettings s = delimitedSettings();
    s.decimal = 1;
    // One half byte for each digit and a last one for the sign, C for plus and D for minus. "123"
    // fills two bytes; "1234" needs five halves and gets a leading 0. A last byte of B3 means
    // digit 3 with a minus sign, while a zero marked negative comes out positive. "12a" is not a
    // number and stays as its three text bytes, still with return code 0.
    const struct {
        std::string field;
        std::string packed;
    } cases[] = {{"123", "12 3C"}, {"1234", "01 23 4C"}, {std::string("12") + char(0xB3), "12 3D"},
                 {std::string("00") + char(0xD0), "00 0C"}, {"12a", "31 32 61"}};
    for (const auto& c : cases) {
        Rig<sqlusDelimitedReader> r({records(0, c.field + "\n")}, {keyAt(2, 1)}, s);
        ASSERT_EQ(r.next(), 0);
        ASSERT_EQ(r.reader.convertDecimal(&r.keys[0]), 0);
        EXPECT_EQ(parthashtest::hex(text(r.keys[0])), c.packed) << c.field;
    }
}

TEST(RecordReader, PositionalRecordsOfAFixedLength) {
    datautiltest::DiagCapture diag;
    sqlusReaderSettings s;
    s.recordLength = 6;
    std::vector<sqlusPartCacheEntry> keys = {keyAt(1, 1, 3), keyAt(256, 4, 3)};
    // Byte 6 is also the last byte of the key field itself: the 'c' of the first record means not
    // null, the 'Y' of the second means null.
    keys[1].nullIndicatorPosition = 6;
    // The first block has 14 bytes, two records of 6 and the "00" of a third. The reader reports
    // the partial record once, and the following call joins "00" with the "3xyz" of the next
    // block.
    Rig<sqlusPositionalReader> r({records(0, "001abc002deY00") + records(0, "3xyz") + partloadtest::endMark(0)}, keys,
                                 s);
    ASSERT_EQ(r.next(), 0);
    EXPECT_EQ(text(r.keys[0]), "001");
    EXPECT_EQ(text(r.keys[1]), "abc");
    ASSERT_EQ(r.next(), 0);
    EXPECT_EQ(text(r.keys[1]), "<null>") << "its null indicator";
    EXPECT_EQ(r.next(), SQLUS_RR_PARTIAL_POSITIONAL);
    ASSERT_EQ(r.next(), 0) << "the partial bytes lead the next block";
    EXPECT_EQ(r.record, "003xyz");
    EXPECT_EQ(r.next(), SQLUS_RR_END_OF_DATA);
}

TEST(RecordReader, PositionalLinesKeepTheirRules) {
    datautiltest::DiagCapture diag;
    sqlusReaderSettings s;
    // The second key asks for bytes 4 to 8. "001ab" has only 5 bytes, so the key is "ab"; "002"
    // ends before byte 4, so the key is null.
    std::vector<sqlusPartCacheEntry> keys = {keyAt(1, 1, 3), keyAt(256, 4, 5)};
    const std::string tooLong = "123456789";
    Rig<sqlusPositionalNewlineReader> r(
        {records(0, "001ab\r\n   \r\n002\r\n") +
         block(0, SQLUS_TAG_NO_RECORD_END, int32_t(tooLong.size()), int32_t(tooLong.size()), 0, 0, tooLong) +
             records(0, "rest\r\n003cd\r\n") + partloadtest::endMark(0)},
        keys, s);
    ASSERT_EQ(r.next(), 0);
    EXPECT_EQ(text(r.keys[1]), "ab") << "a key field cut to the record";
    EXPECT_EQ(r.next(), SQLUS_RR_EMPTY);
    ASSERT_EQ(r.next(), 0);
    EXPECT_EQ(text(r.keys[1]), "<null>") << "a field past the record";
    ASSERT_EQ(r.next(), 0) << "the long record's blocks and its rest skipped";
    EXPECT_EQ(text(r.keys[0]), "003");
    EXPECT_EQ(r.next(), SQLUS_RR_END_OF_DATA);
    // With the length given, each line must have exactly that many bytes: "001ab" has 5 and
    // passes, "01" has 2 and is refused. The first reader has its own copy of the settings and
    // does not see the change.
    s.lengthGiven = 1;
    s.recordLength = 5;
    Rig<sqlusPositionalNewlineReader> given({records(0, "001ab\n01\n")}, keys, s);
    ASSERT_EQ(given.next(), 0);
    EXPECT_EQ(given.next(), SQLUS_RR_LENGTH_NOT_GIVEN);
}

// ------------------------------------------- text path against value path

struct Typed {
    int32_t type, length, scale;
    std::string field;  // as the delimited file writes it
};

// The form the reader has to undo: a"b is written as "a""b".
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A random field of one of eight kinds, with a type that can hold it. Calls of r() within one
// argument list run in an order the language leaves open, so the same seed may give other fields
// under another compiler; the test does not depend on particular values.
Typed generate(std::mt19937& r, int kind) {
    switch (kind) {
    case 0: return {0, 2, 0, std::to_string(int16_t(r()))};
    case 1: return {1, 4, 0, std::to_string(int32_t(r()))};
    // Half of the values stay within 32 bits. The others use up to 63 bits, 32 shifted by 31, and
    // so never turn negative in the cast.
    case 2: return {5, 8, 0, std::to_string(r() % 2 ? int64_t(int32_t(r())) : int64_t((uint64_t(r()) << 31) | r()))};
    // .125 is an eighth and exact in binary, so rounding can't make the two paths differ. One
    // field in about five is a negative zero, which both paths must treat alike.
    case 3: return {3, 8, 0, r() % 5 ? std::to_string(int32_t(r()) / 8) + ".125" : "-0.0"};
    case 4: {
        std::string whole = std::to_string(r() % 100000000) + std::to_string(r() % 100000000);
        // At most 16 digits before the point and always 5 after it, as the scale says: 21 of the
        // 31 digits allowed.
        return {2, 31, 5, (r() % 2 ? "-" : "") + whole + "." + std::to_string(10000 + r() % 90000)};
    }
    case 5: {
        std::string s;
        // The letters include the delimiter and the separator, the two characters that only a
        // correctly quoted field can carry. With up to two blanks behind them the value has at
        // most 7 characters, within the length of 12.
        for (int i = int(r() % 6); i > 0; --i) s += char("ab\"c,d"[r() % 6]);
        return {256, 12, 0, quoted(s + std::string(size_t(r() % 3), ' '))};
    }
    case 6: {
        char d[16];
        // Days stop at 28, so every combination is a real date in any year.
        std::snprintf(d, sizeof d, "%04u-%02u-%02u", 1 + unsigned(r() % 9999), 1 + unsigned(r() % 12),
                      1 + unsigned(r() % 28));
        return {261, 4, 0, d};
    }
    default: {
        char d[16];
        std::snprintf(d, sizeof d, "%04u%02u%02u", 1 + unsigned(r() % 9999), 1 + unsigned(r() % 12),
                      1 + unsigned(r() % 28));
        return {261, 4, 0, d};  // without a format: the reader adds the dashes
    }
    }
}

// The same three fields go two ways: straight from the record text to key bytes, and through the
// engine's conversion into a row that the hasher reads. Both must give the same bytes and so the
// same bucket, or rows would be sent to a node that does not look for them there.
TEST(RecordReader, DelimitedKeysOfEveryTypeHashAsTheEnginesConversionOfTheirText) {
    datautiltest::DiagCapture diag;
    std::mt19937 r(247);
    for (int round = 0; round < 300; ++round) {
        // Three key columns of generated types, a field of noise between.
        Typed t[3] = {generate(r, round % 8), generate(r, (round / 8) % 8), generate(r, int(r() % 8))};
        // The second key is null in rounds 0, 11, 22 and so on. In the record it is an empty field
        // without quotes, since a quoted one would be an empty value.
        const bool null = round % 11 == 0;
        std::string line = t[0].field + ",noise," + (null ? "" : t[1].field) + "," + t[2].field + "\n";
        std::vector<sqlusPartCacheEntry> keys;
        // Field 2 is the noise, so the keys are fields 1, 3 and 4.
        const int32_t positions[3] = {1, 3, 4};
        for (int i = 0; i < 3; ++i) {
            sqlusPartCacheEntry k = keyAt(t[i].type, positions[i], 0, t[i].length);
            k.scale = t[i].scale;
            keys.push_back(k);
        }
        Rig<sqlusDelimitedReader> rig({records(0, line)}, keys, delimitedSettings());
        ASSERT_EQ(rig.next(), 0) << line;
        // The text path: each field's canonical bytes.
        static uint8_t work[SQLUS_KEY_MAX_FIELD + 1];
        sqlusKeyContext c;
        c.work = work;
        c.workRoom = sizeof work;
        c.reader = &rig.reader;
        std::string textBytes;
        // The bytes are joined in key order, the order in which the row's columns are hashed. This
        // loop has to run before the value path: converting a date adds the dashes to the key
        // entry, and the text of that entry is the engine's input further down.
        for (auto& k : rig.keys) {
            uint8_t out[64];
            uint32_t n = 0;
            ASSERT_EQ(sqlusKeyBytes(&c, &k, out, &n, nullptr), 0) << line;
            textBytes.append(reinterpret_cast<char*>(out), n);
        }
        // The value path: the engine converts the field text into the
        // column's type, the row hasher hashes the row.
        TestPool pool;
        SQLD_VALUE row[3]{};
        // Each row value points into its own slot here, so the slots must live until the row has
        // been hashed. The longest value is the decimal: 31 digits and a sign take 16 bytes.
        uint8_t storage[3][40] = {};
        sqluGenColInfoRef refs[3]{};
        for (int i = 0; i < 3; ++i) {
            refs[i].type = t[i].type;
            refs[i].maxLength = t[i].length;
            refs[i].scale = t[i].scale;
            refs[i].columnIndex = i;
            const bool isNull = null && i == 1;
            // The field as a user means it: quotes and doubled quotes gone, dashes added.
            std::string value = text(rig.keys[i]);
            // Character fields are taken apart again from the line as written and not from the
            // reader's key, so a mistake of the reader in the quotes can't cancel itself out.
            if (t[i].type == 256 && t[i].field.size() >= 2) {
                value.clear();
                const std::string& f = t[i].field;
                for (size_t j = 1; j + 1 < f.size(); ++j) {
                    value += f[j];
                    // Skips the second of two doubled delimiters: from "a""b" the loop takes a,
                    // one quote and b, and it stops before the closing quote.
                    if (f[j] == '"') ++j;
                }
            }
            sqlz_value source{SQLV_TYPE_VARCHAR, int16_t(value.size()), 0, 0, value.data()};
            // A decimal's length word has the precision in the low byte and the scale above it: 31
            // + 5 * 256 = 1311.
            const uint16_t word = t[i].type == 2 ? uint16_t(t[i].length | (t[i].scale << 8)) : uint16_t(t[i].length);
            row[i].value = {uint16_t(t[i].type), int16_t(word),
                            uint16_t(isNull ? SQLZ_VALUE_NULL : 0), 0, storage[i]};
            // A null column is described by its indicator alone, so there is no text to convert
            // for it.
            if (!isNull) ASSERT_EQ(sqlrxciu(nullptr, &source, &row[i].value), 0) << value << " as " << t[i].type;
        }
        sqluRowHasher h;
        sqlca ca{};
        ASSERT_EQ(sqluHashRowInit(nullptr, pool.pool, refs, 3, row, nullptr, &h, &ca), 0);
        sqluTableInfo* table = nullptr;
        ASSERT_EQ(sqluCreateChild(pool.pool, &table), 0);
        int16_t map[4096];
        // Each bucket is its own node, which turns the node check below into a check that the map
        // was read at the right bucket.
        for (int i = 0; i < 4096; ++i) map[i] = int16_t(i);
        table->partitionMap = map;
        table->partitionMapBytes = sizeof map;
        uint32_t bucket = 0;
        int16_t node = -1;
        ASSERT_EQ(sqluHashRow(nullptr, &h, table, &bucket, &node), 0) << line;
        uint32_t n = 0;
        // Writes the row's key bytes into the hasher's buffer and gives their number in n, for a
        // comparison byte by byte. A difference there says more than two unequal bucket numbers.
        ASSERT_EQ(sqlkbptn(nullptr, 3, h.columns, h.keyBuffer, 1, nullptr, &n), 0);
        EXPECT_EQ(parthashtest::hex(textBytes),
                  parthashtest::hex(std::string(reinterpret_cast<char*>(h.keyBuffer), n)))
            << line;
        EXPECT_EQ(bucket, parthashtest::bucketOf(textBytes)) << line;
        EXPECT_EQ(uint32_t(node), bucket);
        // The map is an array of this test and was only lent to the table, so it is taken back
        // before term() can see it. The table and the hasher are released within the round, while
        // the pool they came from still exists.
        table->partitionMap = nullptr;
        (void)table->term();
        (void)sqlofmblkEx(table);
        (void)sqluHashRowTerm(&h);
    }
}

}  // namespace
