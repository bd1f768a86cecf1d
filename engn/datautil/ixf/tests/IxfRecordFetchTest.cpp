// The record fetch across buffers and the application records it hands on.
#include <gtest/gtest.h>

#include "ixftestsupport.h"
#include "sqluixfmt.h"

namespace {

using ixftest::Front;

// A front, then `rest`; the front read with buffers of `size`.
struct Fetch {
    Front f;
    std::string file;
    // Initialized before the constructor's body runs, which needs it to build the front.
    kvtgen::IxfFileSpec spec = ixftest::threeColumns();

    explicit Fetch(const std::string& restOf) { file = ixftest::front(spec) + restOf; }
    // Cuts are offsets into the whole file, front included, so tests add the size of the front to
    // reach a place in the records. An empty list asks for no cut.
    int start(const std::vector<size_t>& cuts) {
        f.feed.addInputCuts(file, cuts);
        f.feed.end();
        return f.run();
    }
    // Fetches data records to the end: their numbers, and the last code.
    int drain(std::vector<std::string>* records = nullptr) {
        uint8_t* record = nullptr;
        for (;;) {
            // On success the fetch has consumed the first 14 bytes of a data record: six length
            // digits and the eight fixed bytes behind them.
            const int rc = sqluiign(f.wa, &record, ixf::kDataFixedPart);
            if (rc != 0) return rc;
            // Copied at once, because the pointer leads into memory that belongs to the reader.
            if (records) records->push_back(std::string(reinterpret_cast<char*>(record), 14));
            // The data record reader takes the rest of the record.
            int32_t length = 0;
            EXPECT_TRUE(ixf::readRecordLength(record, &length));
            // The record's length does not count its own six digits. A length of 30 means 36
            // bytes, of which 14 are fetched and 30 - 8 = 22 remain. Without passing over them the
            // next fetch would start inside this record. A null destination discards the bytes,
            // and a nonzero code goes back to the caller.
            if (int skip = sqluIxfReadPart(f.wa, nullptr, size_t(length - ixf::kDataFixedPart))) return skip;
        }
    }
};

// Each row has its number as a little-endian integer, ten fixed characters, and a varying value
// whose two-byte prefix counts 3. The result lists records, so rows[n] is row n only while a row
// fits in one data record.
std::vector<std::string> rowRecords(const kvtgen::IxfFileSpec& spec, int rows) {
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r) {
        std::vector<kvtgen::IxfValue> row = {{false, kvtgen::le32(uint32_t(r))}, {false, "abcdefghij"},
                                             {false, kvtgen::le16(3) + "xyz"}};
        for (const auto& rec : kvtgen::dataRecords(spec, row)) out.push_back(rec);
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts) s += p;
    return s;
}

TEST(IxfRecordFetch, PrefixSplitThreeAndFourIsReturnedWhole) {
    const auto spec = ixftest::threeColumns();
    const auto rows = rowRecords(spec, 2);
    Fetch fetch(joined(rows));
    const size_t firstData = ixftest::front(spec).size();
    // The first cut leaves 3 bytes of the seven-byte prefix (six digits and the type letter) in
    // one buffer and 4 in the next. The second cut does the same to the following record, 5 bytes
    // in.
    ASSERT_EQ(fetch.start({firstData + 3, firstData + rows[0].size() + 5}), 0);
    std::vector<std::string> got;
    EXPECT_EQ(fetch.drain(&got), SQLU_IXF_END_OF_DATA);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], rows[0].substr(0, 14));
    EXPECT_EQ(got[1], rows[1].substr(0, 14));
    EXPECT_EQ(fetch.f.wa->endOfInput, 1);
}

TEST(IxfRecordFetch, EveryCutPointAndBufferSize) {
    const auto spec = ixftest::threeColumns();
    const auto rows = rowRecords(spec, 3);
    // The record of another application stands before the rows and must be passed over wherever
    // the cut falls in it, so three records are still expected.
    const std::string rest = kvtgen::appRecord("OTHER  01.00", 'X', spec, std::string(20, 'q')) + joined(rows);
    const size_t firstData = ixftest::front(spec).size();
    // The cut visits every offset behind the front, and a second cut nine bytes on makes a very
    // short middle buffer. For the last nine offsets that second cut lies at or beyond the end of
    // the file.
    for (size_t cut = firstData; cut < firstData + rest.size(); ++cut) {
        Fetch fetch(rest);
        ASSERT_EQ(fetch.start({cut, cut + 9}), 0) << cut;
        std::vector<std::string> got;
        EXPECT_EQ(fetch.drain(&got), SQLU_IXF_END_OF_DATA) << cut;
        ASSERT_EQ(got.size(), 3u) << cut;
        for (size_t r = 0; r < 3; ++r) EXPECT_EQ(got[r], rows[r].substr(0, 14)) << cut;
    }
}

TEST(IxfRecordFetch, AnotherInputInsideARecordEndsTheData) {
    const auto spec = ixftest::threeColumns();
    const auto rows = rowRecords(spec, 1);
    Front f;
    const std::string first = ixftest::front(spec) + rows[0].substr(0, 5);
    f.feed.addInput(first, 4096);
    // The second input starts with exactly the bytes the first one lacks. A fetch that joined the
    // two would return a whole record here, where the end of the data is expected.
    f.feed.addInput(rows[0].substr(5), 4096);
    f.feed.end();
    ASSERT_EQ(f.run(), 0);
    uint8_t* record = nullptr;
    EXPECT_EQ(sqluiign(f.wa, &record, ixf::kDataFixedPart), SQLU_IXF_END_OF_DATA);
    EXPECT_EQ(f.wa->endOfInput, 1);
    // The next input's buffer stays with the reader.
    ASSERT_NE(f.wa->buffer, nullptr);
    // Inputs are numbered from 0 here, so 1 is the second one.
    EXPECT_EQ(f.wa->buffer->inputNumber, 1u);
}

TEST(IxfRecordFetch, BuffersAreHandedBack) {
    const auto spec = ixftest::threeColumns();
    Fetch fetch(joined(rowRecords(spec, 40)));
    // The input is added directly and not through start, to have it split evenly into 61-byte
    // buffers.
    fetch.f.feed.addInput(fetch.file, 61);
    fetch.f.feed.end();
    ASSERT_EQ(fetch.f.run(), 0);
    EXPECT_EQ(fetch.drain(), SQLU_IXF_END_OF_DATA);
    // The two counts agree only if every buffer filled for the reader has come back, the last one
    // included.
    EXPECT_EQ(fetch.f.feed.takeReturned(), fetch.f.feed.buffersWritten());
}

TEST(IxfAppRecord, KindsAndChecks) {
    const auto spec = ixftest::threeColumns();
    const std::string data = joined(rowRecords(spec, 1));
    // Differs from the file's header in its date alone. A KVT record carrying it is refused with
    // -3314, while one from an unknown application is passed over.
    kvtgen::IxfFileSpec otherDate = spec;
    otherDate.date = "19991231";
    // Several cases stand on the two sides of a limit: a 'D' record of 337 is refused and one of
    // 338 accepted. In the 'E' record cut short, the length 27 is the record letter, 12 bytes of
    // application, the 'E', 8 of date and only 5 of time.
    struct Case {
        const char* what;
        std::string records;
        int32_t result;       // of the first fetch
        int32_t written;      // a message of this code (0: none)
        int32_t appFlag;
    } cases[] = {
        {"two records before a data record", kvtgen::appRecord("OTHER  01.00", 'Q', spec, "x") +
                                                 kvtgen::appRecord("KVT    02.00", 'S', spec, "", 111) + data,
         0, 0, 1},
        {"S of 112", kvtgen::appRecord("KVT    02.00", 'S', spec, "", 112) + data, -3070, -3070, 0},
        {"S of 436", kvtgen::appRecord("KVT    02.00", 'S', spec, "", 436) + data, 0, 0, 0},
        {"unknown application", kvtgen::appRecord("ZZZ    01.00", 'E', otherDate, "") + data, 0, 0, 0},
        {"E ends the data", kvtgen::appRecord("DBM    01.00", 'E', spec, "", 28) + data, 100, 0, 0},
        {"E cut inside its time", "000027AKVT    02.00E" + spec.date + spec.time.substr(0, 5) + data, -3314, -3314, 0},
        {"D too short", kvtgen::appRecord("KVT    02.00", 'D', spec, "", 337) + data, -3070, -3070, 0},
        {"D long enough", kvtgen::appRecord("KVT    02.00", 'D', spec, "", 338) + data, 0, 0, 0},
        {"wrong date", kvtgen::appRecord("KVT    02.00", 'D', otherDate, "", 400) + data, -3314, -3314, 0},
        {"I of version 1", kvtgen::appRecord("KVT    01.00", 'I', spec, "", 408) + data, -3070, -3070, 0},
        {"I of version 2", kvtgen::appRecord("KVT    02.00", 'I', spec, "", 1077) + data, 0, 0, 0},
        {"length not digits", "0000x4A" + std::string(40, ' ') + data, -3078, -3078, 0},
        {"length 12", "000012A" + std::string(12, ' ') + data, -3070, -3070, 0},
        {"too short for the date", "000013AKVT    02.00" + data, -3314, -3314, 0},
    };
    for (const Case& c : cases) {
        Fetch fetch(c.records);
        ASSERT_EQ(fetch.start({}), 0) << c.what;
        uint8_t* record = nullptr;
        EXPECT_EQ(sqluiign(fetch.f.wa, &record, ixf::kDataFixedPart), c.result) << c.what;
        if (c.result == 0) { EXPECT_EQ(sqluIxfReadPart(fetch.f.wa, nullptr, rowRecords(spec, 1)[0].size() - 14), 0); }
        // Byte 6 follows the length digits. A 'D' there shows that the fetch went past the
        // application records and stopped at the data record.
        if (c.result == 0) { EXPECT_EQ(record[6], 'D') << c.what; }
        if (c.written) { EXPECT_TRUE(fetch.f.wrote(c.written)) << c.what; }
        EXPECT_EQ(fetch.f.feed.agent.appRecordFlag, c.appFlag) << c.what;
        // The data record behind the 'E' record is never delivered, and no input may be left
        // counted as open.
        if (c.result == 100) { EXPECT_EQ(fetch.f.feed.agent.inputsNotEnded, 0) << c.what; }
    }
}

TEST(IxfAppRecord, SplitApplicationRecords) {
    const auto spec = ixftest::threeColumns();
    const std::string data = joined(rowRecords(spec, 1));
    // Longer than the carry-over area: its tail is passed over buffer by buffer.
    const std::string big = kvtgen::appRecord("KVT    02.00", 'D', spec, "", 9000);
    const size_t start = ixftest::front(spec).size();
    // The first cut falls inside the length digits, the second set spreads the record over four
    // buffers, and the last two cut it close to its end.
    for (std::vector<size_t> cuts : {std::vector<size_t>{start + 3}, {start + 100, start + 3000, start + 6000},
                                     {start + 8990}, {start + 9005}}) {
        Fetch fetch(big + data);
        ASSERT_EQ(fetch.start(cuts), 0);
        std::vector<std::string> got;
        EXPECT_EQ(fetch.drain(&got), SQLU_IXF_END_OF_DATA);
        // One record is found only if exactly the length of the big record was passed over; a byte
        // more or less would put the next fetch off the record's start.
        EXPECT_EQ(got.size(), 1u);
    }
    // A split prefix whose length is no number.
    Fetch bad("0000x4A" + std::string(40, ' ') + data);
    ASSERT_EQ(bad.start({start + 2}), 0);
    uint8_t* record = nullptr;
    // The same bytes lying whole in one buffer give -3078 in KindsAndChecks; with the prefix split
    // the code is -3070.
    EXPECT_EQ(sqluiign(bad.f.wa, &record, ixf::kDataFixedPart), -3070);
    EXPECT_TRUE(bad.f.wrote(-3070));
}

TEST(IxfAppRecord, ContinuationIntoTheNextFile) {
    const auto spec = ixftest::threeColumns();
    const auto rows = rowRecords(spec, 2);
    // The first file ends with a 'C' record directly behind its only row, which sends the reader
    // on to the next input.
    const std::string first = ixftest::front(spec) + rows[0] + kvtgen::appRecord("KVT    02.00", 'C', spec, "", 34);
    struct Case {
        const char* what;
        std::string second;
        // Expected from the second fetch, the one that meets the 'C' record.
        int32_t result;
    } cases[] = {
        {"numbers 1, 2, 0", kvtgen::continuationRecord(spec, 1) + rows[1], 0},
        {"numbers 2, 3, 0", kvtgen::continuationRecord(spec, 2) + rows[1], -3521},
        {"another application", "000034AOTHER  01.00C" + std::string(20, ' ') + rows[1], -3521},
        {"longer first record", kvtgen::appRecord("KVT    02.00", 'C', spec, kvtgen::le16(1) + kvtgen::le16(2) +
                                                                                  kvtgen::le16(0) + "more bytes") +
                                    rows[1],
         0},
    };
    for (const Case& c : cases) {
        Front f;
        f.feed.addInput(first, 4096);
        // Buffers of 7 bytes split the continuation record of the second file many times over.
        f.feed.addInput(c.second, 7);
        f.feed.end();
        ASSERT_EQ(f.run(), 0) << c.what;
        uint8_t* record = nullptr;
        ASSERT_EQ(sqluiign(f.wa, &record, ixf::kDataFixedPart), 0) << c.what;
        // The rest of the first row has to be consumed before the next fetch, which starts reading
        // where the last one stopped.
        ASSERT_EQ(sqluIxfReadPart(f.wa, nullptr, rows[0].size() - 14), 0) << c.what;
        EXPECT_EQ(sqluiign(f.wa, &record, ixf::kDataFixedPart), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 14), rows[1].substr(0, 14)) << c.what;
            EXPECT_EQ(f.wa->fileNumber, 2u);
        } else {
            // The message names the refused file by its number in three digits, here the second.
            EXPECT_EQ(f.tokens(-3521), std::vector<std::string>{"002"}) << c.what;
        }
    }
    // Forty bytes or more behind the 'C' record in its block.
    Front f;
    f.feed.addInput(first + std::string(40, ' '), 8192);
    f.feed.end();
    ASSERT_EQ(f.run(), 0);
    uint8_t* record = nullptr;
    ASSERT_EQ(sqluiign(f.wa, &record, ixf::kDataFixedPart), 0);
    ASSERT_EQ(sqluIxfReadPart(f.wa, nullptr, rows[0].size() - 14), 0);
    // Refused with the same code as a wrong second file, although there is no second input at all.
    EXPECT_EQ(sqluiign(f.wa, &record, ixf::kDataFixedPart), -3521);
}

}  // namespace
