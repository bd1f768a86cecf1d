// The record boundary finder as one table of cases (non-delimited and
// delimited data, strings, doubled delimiters, carriage returns, the
// end-of-file character, the end of data, a scan state kept across
// calls), the record format section's characters, and the raw reader over
// media in memory: fixed-length records, a last record without its
// delimiter, the partial record kept for the next block, the drain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "buffertagcheck.h"
#include "partloadtestsupport.h"
#include "recordmasks.h"
#include "sectiontestclasses.h"
#include "sqluRecordFormat.h"
#include "sqlusRawUserDataBuffer.h"

namespace {

using partloadtest::TestPool;

struct BoundaryCase {
    const char* name;
    std::string data;
    uint32_t delimited, doubled, ignoreEof, endOfData;
    uint32_t complete, partial, noBoundary;
};

sqlusRecordBoundary stateFor(const BoundaryCase& c) {
    sqlusRecordBoundary s;
    s.chars.delimited = c.delimited;
    s.chars.doubledDelimiter = c.doubled;
    s.chars.ignoreEof = c.ignoreEof;
    s.endOfData = c.endOfData;
    s.set(reinterpret_cast<const uint8_t*>(c.data.data()), uint32_t(c.data.size()), 0);
    return s;
}

TEST(RecordBoundary, CasesAsOneTable) {
    const BoundaryCase cases[] = {
        {"fixed: the last record delimiter", "abc\ndef\ngh", 0, 0, 0, 0, 8, 2, 0},
        {"fixed: none", "abcdef", 0, 0, 0, 0, 6, 0, 1},
        {"delimited records", "a,b\nc,d\nee", 1, 0, 0, 0, 8, 2, 0},
        {"a line feed inside a string", "\"x\ny\",1\nz", 1, 0, 0, 0, 8, 1, 0},
        {"doubled delimiters keep the string open", "\"a\"\"\n\"\nq", 1, 1, 0, 0, 7, 1, 0},
        {"without them the string closes", "\"a\"\"\n\"\nq", 1, 0, 0, 0, 5, 3, 0},
        {"a carriage return ends the field's meaning", "a\r junk,\nb", 1, 0, 0, 0, 9, 1, 0},
        {"leading blanks, then a string", "  \"p\nq\"\nr", 1, 0, 0, 0, 8, 1, 0},
        {"the end-of-file character ends the record", std::string("a\n\x1Axyz"), 1, 0, 0, 0, 3, 3, 0},
        {"... unless it is ignored", std::string("a\n\x1Axyz"), 1, 0, 1, 0, 2, 4, 0},
        {"the end of data makes everything complete", "a\nb", 1, 0, 0, 1, 3, 0, 0},
        {"no record end in a string", "\"abc\nd", 1, 0, 0, 0, 6, 0, 1},
        {"empty data", "", 1, 0, 0, 0, 0, 0, 1},
    };
    for (const BoundaryCase& c : cases) {
        sqlusRecordBoundary s = stateFor(c);
        EXPECT_EQ(sqlusFindRecordBoundary(&s), 0) << c.name;
        EXPECT_EQ(s.complete, c.complete) << c.name;
        EXPECT_EQ(s.partial, c.partial) << c.name;
        EXPECT_EQ(s.noBoundary, c.noBoundary) << c.name;
        EXPECT_EQ(s.complete + s.partial, s.total) << c.name;
    }
}

TEST(RecordBoundary, TheScanStateCarriesOverAndScannedBytesAreNotScannedAgain) {
    sqlusRecordBoundary s;
    s.chars.delimited = 1;
    const std::string first = "\"ab\ncd";
    s.set(reinterpret_cast<const uint8_t*>(first.data()), uint32_t(first.size()), 0);
    ASSERT_EQ(sqlusFindRecordBoundary(&s), 0);
    EXPECT_EQ(s.noBoundary, 1u);
    EXPECT_EQ(s.state, SQLUS_SCAN_IN_STRING);
    // The same bytes and more: the six already scanned are inside a string.
    const std::string more = first + "\",\nx";
    s.set(reinterpret_cast<const uint8_t*>(more.data()), uint32_t(more.size()), uint32_t(first.size()));
    ASSERT_EQ(sqlusFindRecordBoundary(&s), 0);
    EXPECT_EQ(s.complete, 9u);
    EXPECT_EQ(s.partial, 1u);
    EXPECT_EQ(s.state, SQLUS_SCAN_UNQUOTED);
}

// Delimited runs of every length up to several mask blocks, from an
// alphabet of the bytes that matter (with the blank and a plain byte),
// split at every kind of point, under each switch: the finder must agree
// with a scan a byte at a time in record end and state after each call.
TEST(RecordBoundary, RunsOfManyBlocksAgreeWithAScanAByteAtATime) {
    const char alphabet[] = {'a', '7', ' ', ' ', ',', ',', '"', '"', '\n', '\r', '\x1A', 'z'};
    uint32_t seed = 12345;
    const auto random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 4000; ++round) {
        partload::useNarrowMasks(round % 2 == 1);  // both widths of mask, where the processor has both
        const uint32_t length = random() % 400;
        const uint8_t flags = uint8_t(1 | (random() & 0x26));  // delimited; doubled, ignore EOF, shared byte
        std::vector<uint8_t> input = {flags, 0, uint8_t(random()), 0};
        const uint32_t weights = random() % 3;  // more strings, more fields, or even
        for (uint32_t i = 0; i < length; ++i) {
            uint32_t pick = random() % sizeof alphabet;
            if (weights == 0 && pick < 4) pick = 6;
            if (weights == 1 && pick >= 8) pick = 4;
            input.push_back(uint8_t(alphabet[pick]));
        }
        const BufferTagCheck check = checkRecordBoundaryInput(input.data(), input.size());
        ASSERT_TRUE(check.failure.empty()) << check.failure << " in round " << round;
    }
    partload::useNarrowMasks(false);
}

// Well-formed DEL text (strings at field starts, doubled delimiters and
// line ends inside them), where whole 64-byte blocks are read from their
// string delimiters alone, now and then broken by what sends a block back
// to the scan (a delimiter inside unquoted text, blanks before a string, a
// carriage return, the end-of-file character): the finder must agree with
// a scan a byte at a time, for records crossing blocks in every state.
TEST(RecordBoundary, WellFormedTextReadAWholeBlockAtATimeAgreesWithAScanAByteAtATime) {
    uint32_t seed = 777;
    const auto random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 3000; ++round) {
        partload::useNarrowMasks(round % 2 == 1);
        const bool doubled = random() % 4 != 0;
        const uint8_t flags = uint8_t(1 | (doubled ? 2 : 0) | (random() % 2 ? 4 : 0));
        std::vector<uint8_t> input = {flags, 0, uint8_t(random()), 0};
        const uint32_t length = 64 + random() % 1200;
        const uint32_t breakRate = 1 + random() % 400;  // 1 in breakRate fields is broken
        const auto put = [&](const std::string& t) { input.insert(input.end(), t.begin(), t.end()); };
        while (input.size() < length + 4) {
            const uint32_t fields = 1 + random() % 5;
            for (uint32_t f = 0; f < fields; ++f) {
                if (f) put(",");
                if (random() % breakRate == 0) {
                    const char* broken[] = {"ab\"c", "  \"x\"", "q\r", "\x1A", "\"s\"t\"u", "\"s\" \"t\"", "\"s\"\r\"t"};
                    put(broken[random() % 7]);
                } else if (random() % 2) {
                    put("\"");
                    for (uint32_t k = random() % 40; k > 0; --k) {
                        const uint32_t pick = random() % 10;
                        put(pick == 0 ? "\n" : pick == 1 ? "," : pick == 2 ? " " : pick == 3 && doubled ? "\"\"" : "a");
                    }
                    put("\"");
                } else {
                    for (uint32_t k = random() % 12; k > 0; --k) put(random() % 5 ? "7" : " ");
                }
            }
            put("\n");
        }
        // Half the runs end on a block's end: the last block is read whole too.
        if (round % 2) input.resize(4 + (input.size() - 4) / 64 * 64);
        const BufferTagCheck check = checkRecordBoundaryInput(input.data(), input.size());
        ASSERT_TRUE(check.failure.empty()) << check.failure << " in round " << round;
    }
    partload::useNarrowMasks(false);
}

TEST(RecordBoundary, DataAfterAnEndOfFileCharacterAreLogged) {
    datautiltest::DiagCapture diag;
    sqlusRecordBoundary s;
    s.chars.delimited = 1;
    const std::string data = std::string("r1\n\x1A") + std::string(20, 'z');
    s.set(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), 0);
    ASSERT_EQ(sqlusFindRecordBoundary(&s), 0);
    EXPECT_EQ(s.complete, 4u);
    const std::string log = diag.all();
    size_t lines = 0;
    for (size_t at = log.find("!noeofchar, bGotAnEOFChar, more data"); at != std::string::npos;
         at = log.find("!noeofchar, bGotAnEOFChar, more data", at + 1))
        ++lines;
    EXPECT_EQ(lines, 9u) << "eight bytes, then the count of all 20:\n" << log;
    EXPECT_NE(log.find("20 bytes in all"), std::string::npos);
}

TEST(RecordBoundary, RecordFormatSectionDefaultsFamiliesAndWire) {
    TestPool pool;
    sqluRecordFormat format;
    ASSERT_EQ(format.init(pool.pool), 0);
    const sqluRecordChars& c = format.boundary.chars;
    EXPECT_EQ(std::vector<int>({c.blank, c.carriageReturn, c.recordDelimiter, c.columnDelimiter, c.stringDelimiter,
                                c.ignoreEof, int(c.doubledDelimiter), int(c.delimited)}),
              std::vector<int>({32, 13, 10, 44, 34, 0, 0, 0}));
    format.setFamily(6);
    EXPECT_EQ(std::vector<int>({c.blank, c.carriageReturn, c.recordDelimiter, c.columnDelimiter, c.stringDelimiter}),
              std::vector<int>({64, 13, 37, 107, 127}));
    const uint8_t modifiers[5] = {'\n', '\r', ' ', ';', '\''};
    format.setFromLoad(true, true, false, modifiers);
    sectiontest::MemoryChannel memory;
    ASSERT_EQ(format.transfer(&memory, SQLU_TRANSFER_SEND_DATA), 0);
    const std::vector<unsigned char> flat = memory.flat();
    ASSERT_GE(flat.size(), 14u);
    // The members' 14 bytes close the flat form, after the shape's words.
    const std::vector<unsigned char> members(flat.end() - 14, flat.end());
    EXPECT_EQ(members, std::vector<unsigned char>({' ', '\r', '\n', ';', '\'', 1, 1, 0, 0, 0, 1, 0, 0, 0}));
    sqluRecordFormat back;
    ASSERT_EQ(back.init(pool.pool), 0);
    memory.toReceive = memory.dataSent();
    ASSERT_EQ(back.transfer(&memory, SQLU_TRANSFER_RECEIVE_DATA), 0);
    EXPECT_EQ(back.boundary.chars.columnDelimiter, ';');
    EXPECT_EQ(back.boundary.chars.delimited, 1u);
    (void)format.term();
    (void)back.term();
}

// ------------------------------------------------------------ raw reader

TEST(RawUserBuffer, FixedRecordsOf300GiveA32700ByteBufferOf109Records) {
    TestPool pool;
    std::string input;
    for (int i = 0; i < 250; ++i) input += std::string(299, char('A' + i % 26)) + "\n";
    input += "tail";  // not a whole record
    BufferTagMedia media({input});
    media.current = 0;
    sqlusCRawUserDataBuffer raw;
    ASSERT_EQ(raw.init(nullptr, 300, pool.pool), 0);
    EXPECT_EQ(raw.buffer().size, 32700u);
    uint32_t got = 0;
    ASSERT_EQ(raw.iFill(&media, &got), 0);
    EXPECT_EQ(got, 32700u);
    EXPECT_EQ(raw.completeBytes(), 32700u) << "109 records of 300";
    EXPECT_EQ(raw.buffer().tag[SQLUS_TAG_FLAGS], SQLUS_TAG_COMPLETE_RECORD);
    datautiltest::DiagCapture diag;
    std::string delivered;
    int rc = 0;
    for (int round = 0; round < 10 && rc == 0; ++round) {
        ASSERT_EQ(raw.sendComplete(&media), 0);
        rc = raw.iFill(&media, &got);
    }
    EXPECT_EQ(rc, SQLU_MEDIA_END_OF_DATA);
    EXPECT_NE(diag.all().find("Warning, Bytes left over > 0!"), std::string::npos);
    EXPECT_EQ(raw.buffer().length() % 300, 4u) << "the bytes left over stay as data";
    EXPECT_EQ(raw.completeBytes(), raw.buffer().length()) << "at the end the whole buffer goes";
}

// The blocks the raw reader sends, read back: whole records only, in order,
// a last record given its delimiter.
TEST(RawUserBuffer, DelimitedBlocksCarryWholeRecordsAndTheLastGetsItsDelimiter) {
    TestPool pool;
    std::string input;
    for (int i = 0; i < 3000; ++i) input += "row" + std::to_string(i) + ",\"a\nb\"," + std::to_string(i) + "\n";
    input += "last,\"no delimiter\"";
    BufferTagMedia source({input});
    source.current = 0;
    sqluRecordFormat format;
    ASSERT_EQ(format.init(pool.pool), 0);
    format.boundary.chars.delimited = 1;
    sqlusCRawUserDataBuffer raw;
    ASSERT_EQ(raw.init(&format, 0, pool.pool), 0);
    BufferTagMedia sink({""});
    sink.current = 0;
    uint32_t got = 0;
    int rc = 0;
    while ((rc = raw.iFill(&source, &got)) == 0) {
        ASSERT_EQ(raw.buffer().tag[SQLUS_TAG_FLAGS], SQLUS_TAG_COMPLETE_RECORD);
        ASSERT_EQ(raw.sendComplete(&sink), 0);
    }
    ASSERT_EQ(rc, SQLU_MEDIA_END_OF_DATA);
    ASSERT_EQ(raw.drain(&sink), 0);
    // Every block ends with a whole record; together they are the input.
    BufferTagMedia back({sink.sent});
    FormattedDataBuffer in;
    ASSERT_EQ(in.alloc(1, SQLUS_RAW_BUFFER_SIZE, pool.pool), 0);
    std::string all;
    uint32_t n = 0;
    while ((rc = in.read(&back, &n)) == 0) {
        sqlusDataBuffer* b = in.slot(0);
        const std::string block(reinterpret_cast<const char*>(b->data()), b->length());
        EXPECT_EQ(block.back(), '\n');
        all += block;
        b->start = b->end;
    }
    EXPECT_EQ(rc, SQLU_MEDIA_ALL_DONE);
    EXPECT_EQ(all, input + "\n");
    EXPECT_EQ(in.cleanup(), 0);
    (void)format.term();
}

}  // namespace
