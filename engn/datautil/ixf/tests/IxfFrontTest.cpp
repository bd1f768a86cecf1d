// The header, table and column record readers and the file front, case by
// case on files of kvtgen's writer with single fields patched.
#include <gtest/gtest.h>

#include "ixftestsupport.h"
#include "sqluixfmt.h"

namespace {

using ixftest::Front;
using ixftest::patch;

TEST(IxfHeader, NumericFieldsAsTheFormatReadsThem) {
    // Blanks may stand before the digits or after a plus sign, but not behind or between digits,
    // and a minus is refused. An all-blank field is valid and gives 0. The value is compared just
    // for valid fields.
    struct Case {
        const char* text;
        bool valid;
        int32_t value;
    } cases[] = {{"   12", true, 12}, {"12   ", false, 0}, {"     ", true, 0}, {"+  12", true, 12},
                 {"-0012", false, 0}, {"00012", true, 12}, {"1 2  ", false, 0}};
    for (const Case& c : cases) {
        int32_t v = -1;
        EXPECT_EQ(ixf::readNumber(reinterpret_cast<const uint8_t*>(c.text), 5, &v), c.valid) << c.text;
        if (c.valid) { EXPECT_EQ(v, c.value) << c.text; }
    }
    // Positions are read more loosely: the digits end at the first other character, so 12ab gives
    // 12, and trailing blanks do no harm.
    EXPECT_EQ(ixf::readPosition(reinterpret_cast<const uint8_t*>("  12ab"), 6), 12);
    EXPECT_EQ(ixf::readPosition(reinterpret_cast<const uint8_t*>("+7    "), 6), 7);
}

TEST(IxfHeader, LengthFiftyOneIsAcceptedAndFiftyIsNot) {
    const auto spec = ixftest::threeColumns();
    Front good;
    EXPECT_EQ(good.read(ixftest::front(spec)), 0);
    EXPECT_EQ(good.wa->version, 2);
    // One header, one table and three column records make the five.
    EXPECT_EQ(good.wa->headingRecordCount, 5);
    EXPECT_TRUE(good.wrote(3150));
    std::string bytes = ixftest::front(spec);
    // The length does not count its own six digits: 51 stands for a header of 57 bytes, and 50 is
    // one short.
    patch(bytes, 0, "000050");
    Front bad;
    EXPECT_EQ(bad.read(bytes), -3056);
    // The error is the sole message; 3150, which names the product, is not written for a refused
    // header.
    EXPECT_EQ(bad.codes(), std::vector<int32_t>{-3056});
}

TEST(IxfHeader, WrongFieldsReportEachAndReturnTheLast) {
    const auto spec = ixftest::threeColumns();
    // Offsets are those of the header record. The IXG9999 patch runs over two fields, so two
    // errors are written and the second is returned. An all-blank count at 40 gives -3060,
    // although readNumber itself takes blanks as 0. Codes are compared as a whole list, so an
    // additional message fails the case too.
    struct Case {
        size_t offset;
        const char* text;
        int32_t result;
        std::vector<int32_t> written;
    } cases[] = {
        {6, "X", -3057, {-3057}},
        {0, "00a051", -3055, {-3055}},
        {7, "IXG9999", -3059, {-3058, -3059}},
        {40, "     ", -3060, {-3060}},
        {40, "12   ", -3060, {-3060}},
        {45, "12x45", -3061, {-3061}},
        {50, "-0001", -3062, {-3062}},
    };
    for (const Case& c : cases) {
        std::string bytes = ixftest::front(spec);
        patch(bytes, c.offset, c.text);
        Front f;
        EXPECT_EQ(f.read(bytes), c.result) << c.text;
        EXPECT_EQ(f.codes(), c.written) << c.text;
    }
}

TEST(IxfHeader, ProductFamilyAndTheThreeTokens) {
    // The product name at the start decides the family, whatever follows it: KVT with the odd
    // version 9.9.9z still counts, OTHER does not. The first token keeps the product's inner
    // blanks.
    struct Case {
        const char* product;
        int32_t family;
    } cases[] = {{"DBM    01.00", 1}, {"KVT   9.9.9z", 1}, {"KVT    02.00", 1}, {"OTHER  01.00", 0}};
    for (const Case& c : cases) {
        auto spec = ixftest::threeColumns();
        spec.product = c.product;
        Front f;
        ASSERT_EQ(f.read(ixftest::front(spec)), 0) << c.product;
        EXPECT_EQ(f.wa->writtenByProduct, c.family) << c.product;
        const auto tokens = f.tokens(3150);
        ASSERT_EQ(tokens.size(), 3u);
        EXPECT_EQ(tokens[0], c.product);
        EXPECT_EQ(tokens[1], "20261229");
        EXPECT_EQ(tokens[2], "120000");
    }
}

TEST(IxfHeader, ProductBytesAreTokensNeverFormatText) {
    auto spec = ixftest::threeColumns();
    // These percent sequences would come out changed if the product were used as a format; the
    // first token must show them as they were written.
    spec.product = "%s%n%x\xFF%d%";
    Front f;
    ASSERT_EQ(f.read(ixftest::front(spec)), 0);
    // The 0xFF inside the product splits it like a separator would; nothing
    // is expanded.
    const auto tokens = f.tokens(3150);
    ASSERT_GE(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], "%s%n%x");
}

TEST(IxfHeader, CodePageDecision) {
    // Equal pages need no message. Different ones give 3050, or 3151 when the FORCEIN setting is
    // on; both are positive, so the read goes on. With equal pages that setting changes nothing.
    struct Case {
        uint32_t fileSingle;
        uint32_t target;
        bool forceIn;
        int32_t result;
        int32_t written;  // 0: no code-page message
    } cases[] = {
        {1208, 1208, false, 0, 0},
        {850, 1252, false, 3050, 3050},
        {850, 1252, true, 3151, 3151},
        {1252, 1252, true, 0, 0},
    };
    for (const Case& c : cases) {
        auto spec = ixftest::threeColumns();
        spec.singleByteCp = c.fileSingle;
        // Without a double-byte page the single-byte pair alone decides the outcome.
        if (c.fileSingle != 1208) spec.doubleByteCp = 0;
        // The columns carry code pages of their own and must agree with the header; those with 0
        // have none and stay so.
        for (auto& col : spec.columns)
            if (col.singleByteCp) col.singleByteCp = c.fileSingle;
        Front f;
        f.feed.setTarget(c.target, c.target, 0);
        f.feed.setForceIn(c.forceIn);
        EXPECT_EQ(f.read(ixftest::front(spec)), c.result) << c.fileSingle << " " << c.target;
        // Each of the five code-page messages must appear exactly when it is the expected one; a
        // written value of 0 matches none, so none may appear.
        for (int32_t code : {3050, 3151, 3152, -3063, -3064}) EXPECT_EQ(f.wrote(code), code == c.written) << code;
        if (c.written == 3050) { EXPECT_EQ(f.tokens(3050), (std::vector<std::string>{"850", "1252"})); }
        // 3151 shows the file's page with its leading zeros, 00850, where 3050 shows 850.
        if (c.written == 3151) { EXPECT_EQ(f.tokens(3151), (std::vector<std::string>{"00850", "1252"})); }
    }
}

TEST(IxfHeader, UnconvertibleCodePagesEndTheRead) {
    auto spec = ixftest::threeColumns();
    spec.singleByteCp = 1252;
    spec.doubleByteCp = 0;
    Front f;
    f.feed.setTarget(99999, 99999, 0);  // a code page without a conversion
    // Unlike 3050 and 3151 this code is negative, so no table or columns can be expected
    // afterwards.
    EXPECT_EQ(f.read(ixftest::front(spec)), -3063);
    EXPECT_TRUE(f.wrote(-3063));
}

TEST(IxfHeader, ShortInputAndALongerHeaderAcrossBuffers) {
    const auto spec = ixftest::threeColumns();
    Front tiny;
    // 40 bytes are less than the 57 of the shortest header accepted.
    EXPECT_EQ(tiny.read(ixftest::front(spec).substr(0, 40)), -3054);
    EXPECT_EQ(tiny.codes(), std::vector<int32_t>{-3054});
    // A 60-byte header whose last 3 bytes open the next buffer.
    auto longer = spec;
    longer.extraHeader = 3;
    const std::string bytes = ixftest::front(longer);
    Front split;
    split.feed.addInputCuts(bytes, {57, 200});
    split.feed.end();
    EXPECT_EQ(split.run(), 0);
    EXPECT_EQ(split.wa->ixfColumnCount, 3);
    // The header's tail ends the input.
    Front cut;
    // 58 bytes hold the 57 fixed ones and one of the three additional bytes, so the input ends
    // while the tail is being passed over.
    EXPECT_EQ(cut.read(bytes.substr(0, 58)), -3054);
    EXPECT_EQ(cut.wa->endOfInput, 1);
}

TEST(IxfTable, MarkersCountAndNames) {
    const auto spec = ixftest::threeColumns();
    // The table record starts where the header ends, so the offsets below are t plus the place
    // within the table record.
    const size_t t = kvtgen::headerRecord(spec).size();
    // 3150 comes first in each list because the header was accepted. The patch at t + 537 covers
    // several markers: four errors are written and the last is returned. 257 at t + 7 and 300 at t
    // + 266 both give -3076, but after the second 3153 is still written.
    struct Case {
        size_t offset;
        const char* text;
        int32_t result;
        std::vector<int32_t> written;
    } cases[] = {
        {t + 6, "X", -3069, {3150, -3069}},
        {t + 0, "0016x4", -3067, {3150, -3067}},
        {t + 0, "001603", -3068, {3150, -3068}},
        {t + 537, "XNQQQQQJ", -3074, {3150, -3071, -3072, -3073, -3074}},
        {t + 545, "00000", -3075, {3150, -3075}},
        {t + 7, "257", -3076, {3150, -3076}},
        {t + 266, "300", -3076, {3150, -3076, 3153}},
    };
    for (const Case& c : cases) {
        std::string bytes = ixftest::front(spec);
        patch(bytes, c.offset, c.text);
        Front f;
        EXPECT_EQ(f.read(bytes), c.result) << c.text;
        EXPECT_EQ(f.codes(), c.written) << c.text;
    }
    Front good;
    ASSERT_EQ(good.read(ixftest::front(spec)), 0);
    EXPECT_EQ(good.tokens(3153), (std::vector<std::string>{"T1", "APP", "kvtgen      "}));
}

TEST(IxfTable, HeadingCountDiffersAndTheRecordIsReadToItsEnd) {
    auto spec = ixftest::threeColumns();
    spec.extraTable = 40;
    std::string bytes = ixftest::front(spec);
    // The heading now claims six records where five are present. That is the warning 3154, and all
    // three columns are still read.
    patch(bytes, 40, "00006");
    Front f;
    EXPECT_EQ(f.read(bytes, 100), 3154);
    EXPECT_TRUE(f.wrote(3154));
    EXPECT_EQ(f.wa->ixfColumnCount, 3);
    // The right name in the third column shows that the 40 additional table bytes were passed over
    // exactly, across buffers of 100 bytes.
    EXPECT_EQ(std::string(f.wa->columns[2].name, 1), "C");
}

TEST(IxfTable, VersionOneIsWidenedAndItsQualifierNotShown) {
    const auto spec = ixftest::threeColumns(1);
    Front f;
    ASSERT_EQ(f.read(ixftest::front(spec), 61), 0);
    EXPECT_EQ(f.wa->version, 1);
    // The qualifier's token stays in place but empty, so the creator is still the third one.
    EXPECT_EQ(f.tokens(3153), (std::vector<std::string>{"T1", "", "kvtgen      "}));
    EXPECT_EQ(f.wa->columns[1].length, 10);
    EXPECT_EQ(f.wa->columns[2].typeCode, 448);
}

TEST(IxfTable, InputEndingBeforeTheTable) {
    const auto spec = ixftest::threeColumns();
    Front f;
    // The header is whole and the table record breaks off after 100 bytes.
    EXPECT_EQ(f.read(kvtgen::headerRecord(spec) + kvtgen::tableRecord(spec).substr(0, 100)), -3066);
    EXPECT_TRUE(f.wrote(-3066));
}

TEST(IxfTable, TheBufferSourceAsksForAnotherCallAndTheReadResumes) {
    const auto spec = ixftest::threeColumns();
    const std::string bytes = ixftest::front(spec);
    const size_t tableStart = kvtgen::headerRecord(spec).size();
    Front f;
    // The input stops 800 bytes into the table record, with a buffer change at 100. The failure
    // queued behind it stands for a source that has no more data for now.
    f.feed.addInputCuts(bytes.substr(0, tableStart + 800), {tableStart + 100}, false);
    f.feed.addFailure(SQLU_IXF_CALL_AGAIN);
    f.feed.addInput(bytes.substr(tableStart + 800), 300);
    f.feed.end();
    // The first call returns the step to resume at, and the caller passes that value back in. What
    // was read of the table record must be kept in the work area between the two calls.
    EXPECT_EQ(f.run(), SQLU_IXF_RESUME_TABLE);
    EXPECT_EQ(f.run(SQLU_IXF_RESUME_TABLE), 0);
    EXPECT_EQ(f.wa->ixfColumnCount, 3);
    EXPECT_EQ(f.wa->columns[2].length, 20);
}

TEST(IxfColumnRecord, TheBufferSourceAsksForAnotherCallAndTheReadResumes) {
    const auto spec = ixftest::threeColumns();
    const std::string bytes = ixftest::front(spec);
    // The failure comes inside the second column record.
    const size_t cut = ixftest::columnOffset(spec, 1) + 300;
    Front f;
    f.feed.addInput(bytes.substr(0, cut), cut, false);
    f.feed.addFailure(SQLU_IXF_CALL_AGAIN);
    f.feed.addInput(bytes.substr(cut), 500);
    f.feed.end();
    EXPECT_EQ(f.run(), SQLU_IXF_RESUME_COLUMNS);
    // The placement goes on from the columns read before: no -3085.
    EXPECT_EQ(f.run(SQLU_IXF_RESUME_COLUMNS), 0);
    // The nullable integer takes bytes 1 to 6 and the CHAR(10) bytes 7 to 16, which puts the third
    // column at 17. Restarting the placement at the resumed column would lose these positions.
    EXPECT_EQ(f.wa->dataRecordCount, 1);
    EXPECT_EQ(f.wa->columns[1].position, 7u);
    EXPECT_EQ(f.wa->columns[2].position, 17u);
    EXPECT_FALSE(f.wrote(-3085));
}

}  // namespace
