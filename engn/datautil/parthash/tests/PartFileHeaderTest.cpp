// The partition file header: a header the writer renders reads back and
// passes its checks; the refusals of the reader and of the checks as one
// table of cases; the detector on headers and on rows; the step over a
// header inside a buffer and back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "DatautilTestSupport.h"
#include "parthashtestsupport.h"
#include "sqlu_header.h"
#include "sqluint.h"
#include "utilqueues.h"

namespace {

using parthashtest::TestPool;

// A key and the partitioning information the writer renders.
struct Key {
    std::string name;
    int16_t type;
    uint16_t length;
    // For a delimited file the field number counted from 1, and 0; for a positional one the start
    // and the width, as 5 and 10 in the CODE test.
    int16_t first, second;
};

// The map is either one node throughout, with mapNode of 0 or more, or the pattern 0 1 2 0 1 2
// that Expect builds as well; the two have to stay alike for the checks to pass.
std::string render(TestPool& p, const std::vector<Key>& keys, int16_t node = 0, int mapNode = -1) {
    auto info = std::make_unique<sqlusPartInfo>();
    info->pool = p.pool;
    info->node = node;
    for (int i = 0; i < SQLUS_PINFO_MAP_ENTRIES; ++i) info->map[i] = int16_t(mapNode >= 0 ? mapNode : i % 3);
    info->keyCount = uint16_t(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        info->keys[i] = {keys[i].type, keys[i].length};
        // A name longer than the room is cut and still ends in a zero byte.
        std::snprintf(info->names[i], SQLUS_PINFO_NAME_BYTES, "%s", keys[i].name.c_str());
        info->positions[i][0] = keys[i].first;
        info->positions[i][1] = keys[i].second;
    }
    EXPECT_EQ(info->writeHeaderText(), 0);
    // The text is copied by its used length before freeText gives the block back.
    std::string text(info->text, info->used);
    info->freeText();
    return text;
}

// In memory a DECIMAL length has the precision in the low byte and the scale in the high one: 10 +
// 2 x 256 = 522. The header's text has them the other way round, 10 x 256 + 2 = 2562, which is the
// number the first test looks for.
const std::vector<Key> kKeys = {{"ID", 496, 4, 1, 0}, {"amount", 485, uint16_t(10 | (2 << 8)), 3, 0}};

// What the loaded table expects of kKeys's header.
struct Expect {
    int16_t map[SQLUS_PINFO_MAP_ENTRIES];
    sqlusKeyDescriptor keys[2] = {{496, 4}, {485, uint16_t(10 | (2 << 8))}};
    // The case differs from kKeys on purpose: "id" has to match "ID" and "AMOUNT" has to match
    // "amount", so the name check must ignore case.
    char names[2][SQLUS_PINFO_NAME_BYTES] = {"id", "AMOUNT"};
    // Counted from 0, where the header has 1 and 3.
    int16_t fields[2] = {0, 2};
    sqluHeaderExpect e{};
    Expect() {
        for (int i = 0; i < SQLUS_PINFO_MAP_ENTRIES; ++i) map[i] = int16_t(i % 3);
        // The expectation points at this object's own arrays. An edit to map, keys, names or
        // fields therefore reaches the checks without touching e, and an Expect must not be
        // copied, because the copy's e would still point at the first one.
        e = {0, map, SQLUS_PINFO_MAP_ENTRIES, 2, keys, names, 'D', fields, nullptr};
    }
};

// A null expectation reads the header without checking it. The length and tokens are optional for
// the caller: results nobody asked for go into locals, so the reader is handed a place for both
// each time.
int readHeader(const std::string& text, const sqluHeaderExpect* e, uint32_t* length = nullptr,
               sqluHeaderTokens* tokens = nullptr) {
    uint32_t n = 0;
    sqluHeaderTokens t{};
    const int rc = sqlu_header_read(text.data(), uint32_t(text.size()), 1208, e, e ? 1 : 0, length ? length : &n,
                                    tokens ? tokens : &t);
    return rc;
}

TEST(PartFileHeader, TheWritersTextReadsBackAndPassesItsChecks) {
    TestPool p;
    const std::string text = render(p, kKeys);
    EXPECT_EQ(text.substr(0, 2), "0\n");
    EXPECT_NE(text.find("\"amount\" 485 2562 3 0\n"), std::string::npos) << "DECIMAL(10,2) as 2562";
    EXPECT_EQ(text.substr(text.size() - 10), "===PDB===\n");
    // The search finds the map at offset 2, right behind "0\n". The twentieth number is entry 19,
    // 19 % 3 = 1, and the next line opens with entry 20, 20 % 3 = 2.
    EXPECT_EQ(text.find("0 1 2 0 1 2 0 1 2 0 1 2 0 1 2 0 1 2 0 1 \n2 0 1"), 2u) << "twenty numbers a line";
    Expect x;
    uint32_t length = 0;
    // A data row follows the header here, and the length has to stop before it.
    EXPECT_EQ(readHeader(text + "1,2,3\n", &x.e, &length), 0);
    EXPECT_EQ(length, text.size());
    EXPECT_EQ(sqlu_header_detect(text.data(), uint32_t(text.size())), SQLU_SQLCODE_UNEXPECTED_HEADER);
    const std::string rows = "1,\"abc\",12.5\n2,\"def\",13.5\n";
    EXPECT_EQ(sqlu_header_detect(rows.data(), uint32_t(rows.size())), 0);
    // CR LF line ends read the same.
    std::string crlf;
    // One byte is added for each line, so the length expected below is that of the longer text.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(readHeader(crlf, &x.e, &length), 0);
    EXPECT_EQ(length, crlf.size());
}

TEST(PartFileHeader, AOneEntryMapMatchesAHeaderOfOneNode) {
    datautiltest::DiagCapture diag;
    TestPool p;
    // All entries of the rendered map are node 5, which a map of a single entry can stand for.
    const std::string text = render(p, kKeys, 0, 5);
    Expect x;
    const int16_t one = 5;
    x.e.map = &one;
    x.e.mapCount = 1;
    EXPECT_EQ(readHeader(text, &x.e), 0);
    const int16_t other = 4;
    // The header stays the same and only the expected node changes, so the refusal can come from
    // nothing but the map comparison.
    x.e.map = &other;
    EXPECT_EQ(readHeader(text, &x.e), SQLU_HEADER_BAD_MAP);
}

// Replaces the first match only. When the pattern is not found the test fails here, as otherwise a
// case would run on unedited text and report a puzzling result.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

TEST(PartFileHeader, RefusalsNameTheirCauses) {
    TestPool p;
    const std::string good = render(p, kKeys);
    // The key count is a bare number, and a 2 occurs all over the map; with the marker in front
    // the pattern can only match the count line.
    const std::string mapEnd = "\n===PDB===\n2\n";
    struct Case {
        const char* what;
        // Changes the header's text; expect changes what the table wants of it. A null one leaves
        // its side as it is, and each case sets one of the two.
        std::function<std::string(std::string)> edit;
        std::function<void(Expect&)> expect;
        int rc;
        const char* diag;
        std::vector<std::string> tokens;
    };
    const std::string name31(31, 'N'), name33(33, 'N');
    // Where a case lists two tokens, the header's value comes first and the expected one second: a
    // header of node 0 against a wanted node 2 gives "0", "2". The names of 31 and 33 characters
    // share a return code and differ in the message, which is why the table compares both. The
    // changed map differs in its last entry only, 7 in place of 4095 % 3 = 0, so a comparison that
    // stopped early would miss it.
    const Case cases[] = {
        {"4095 map numbers", [&](std::string s) { return replaced(s, "0 1 2 0 1 \n2 0 1", "0 1 2 0 \n2 0 1"); },
         nullptr, SQLU_HEADER_BAD_MAP, "Read Header Info Failed", {}},
        {"a 31-character name", [&](std::string s) { return replaced(s, "\"ID\"", "\"" + name31 + "\""); }, nullptr,
         SQLU_HEADER_BAD_KEY, "Read Header Info Failed", {}},
        {"a 33-character token", [&](std::string s) { return replaced(s, "\"ID\"", "\"" + name33 + "\""); }, nullptr,
         SQLU_HEADER_BAD_KEY, "header entry too long", {}},
        {"a control character", [&](std::string s) { return replaced(s, "Key: \"ID\"", "Key: \"I\x01\""); }, nullptr,
         SQLU_HEADER_BAD_KEY, "header entry invalid", {}},
        {"a key count of 501", [&](std::string s) { return replaced(s, mapEnd, "\n===PDB===\n501\n"); }, nullptr,
         SQLU_HEADER_BAD_KEY, "Read Header Info Failed", {}},
        {"a key count of 0", [&](std::string s) { return replaced(s, mapEnd, "\n===PDB===\n0\n"); }, nullptr,
         SQLU_HEADER_BAD_KEY, "Read Header Info Failed", {}},
        {"a node of another", nullptr, [](Expect& x) { x.e.node = 2; }, SQLU_HEADER_BAD_NODE,
         "Node Number Match Failed: file:exp", {"0", "2"}},
        {"another map", nullptr, [](Expect& x) { x.map[4095] = 7; }, SQLU_HEADER_BAD_MAP, "Invalid Part. Map", {}},
        {"another key count", nullptr, [](Expect& x) { x.e.keyCount = 1; }, SQLU_HEADER_KEY_COUNT,
         "Incorrect Part Key Count", {"2", "1"}},
        {"another key name", nullptr, [](Expect& x) { std::snprintf(x.names[1], 10, "TOTAL"); }, SQLU_HEADER_KEY_NAME,
         "Incorrect Part Key name", {"TOTAL"}},
        {"another DECIMAL scale", nullptr, [](Expect& x) { x.keys[1].length = uint16_t(10 | (3 << 8)); },
         SQLU_HEADER_KEY_TYPE, "Incorrect Part Key type", {"NULLABLE-DECIMAL(10,2)", "NULLABLE-DECIMAL(10,3)"}},
        {"another type", nullptr, [](Expect& x) { x.keys[0].type = 500; }, SQLU_HEADER_KEY_TYPE,
         "Incorrect Part Key type", {"INTEGER(4)", "SMALLINT(4)"}},
        {"another field", nullptr, [](Expect& x) { x.fields[0] = 4; }, SQLU_HEADER_BAD_KEY,
         "Part Map_Key Verf. Failed", {}},
        {"a positional reader of a delimited file", nullptr, [](Expect& x) { x.e.method = 'P'; },
         SQLU_HEADER_BAD_KEY, "Part Map_Key Verf. Failed", {}},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that a message left by an earlier case cannot satisfy
        // the search below.
        datautiltest::DiagCapture diag;
        Expect x;
        if (c.expect) c.expect(x);
        const std::string text = c.edit ? c.edit(good) : good;
        sqluHeaderTokens tokens{};
        // Starts at a value other than 0, so the check below proves that a refusal clears the
        // length.
        uint32_t length = 99;
        EXPECT_EQ(readHeader(text, &x.e, &length, &tokens), c.rc) << c.what;
        EXPECT_EQ(length, 0u) << c.what;
        EXPECT_NE(diag.all().find(c.diag), std::string::npos) << c.what << "\n" << diag.all();
        // Has to end the test on a mismatch, since the loop below indexes the tokens by the
        // expected count.
        ASSERT_EQ(tokens.count, int(c.tokens.size())) << c.what;
        for (size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(tokens.text[i], c.tokens[i]) << c.what;
        // The detector asks only for the shape: a long name is still a header.
        const bool shaped = !c.edit || std::string(c.what) == "a 31-character name";
        // Cases that change only the expectation leave a good header, which the detector must
        // still report. Of the edited texts, the key counts of 0 and 501 already break the shape,
        // the 31-character name does not.
        EXPECT_EQ(sqlu_header_detect(text.data(), uint32_t(text.size())), shaped ? SQLU_SQLCODE_UNEXPECTED_HEADER : 0)
            << c.what;
    }
}

TEST(PartFileHeader, APositionalHeaderChecksStartsAndWidths) {
    datautiltest::DiagCapture diag;
    TestPool p;
    // CHAR(20) read from positions 5 to 14: its length is the field's width.
    const std::string text = render(p, {{"CODE", 452, 10, 5, 10}});
    int16_t map[SQLUS_PINFO_MAP_ENTRIES];
    for (int i = 0; i < SQLUS_PINFO_MAP_ENTRIES; ++i) map[i] = int16_t(i % 3);
    // The column is 20 bytes long while the header says 10; the check passes because the field's
    // width, 14 - 5 + 1 = 10, is what gets compared.
    const sqlusKeyDescriptor keys[1] = {{452, 20}};
    const char names[1][SQLUS_PINFO_NAME_BYTES] = {"CODE"};
    const int16_t starts[1] = {5}, ends[1] = {14};
    sqluHeaderExpect e{0, map, SQLUS_PINFO_MAP_ENTRIES, 1, keys, names, 'P', starts, ends};
    EXPECT_EQ(readHeader(text, &e), 0);
    // Positions 6 to 15 are again 10 wide, so the start is the only difference left to refuse.
    const int16_t later[1] = {6}, laterEnds[1] = {15};
    e.fields = later;
    e.ends = laterEnds;
    EXPECT_EQ(readHeader(text, &e), SQLU_HEADER_BAD_KEY);
}

TEST(PartFileHeader, ABufferStepsOverAWholeHeaderOnly) {
    TestPool p;
    const std::string text = render(p, kKeys);
    std::string data = text + "1,2\n";
    SQLU_XFER_BUFFER b{};
    // The buffer points into the string, which therefore must not change size while the buffer is
    // in use.
    b.data = reinterpret_cast<uint8_t*>(data.data());
    b.used = uint32_t(data.size());
    uint32_t skipped = 0;
    ASSERT_EQ(sqlu_header_skip(&b, &skipped), 0);
    EXPECT_EQ(skipped, text.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.used), "1,2\n");
    // Takes the step back: given the skipped count, data returns to the very start of the string
    // and used to its full length.
    ASSERT_EQ(sqlu_header_alloc(&b, skipped), 0);
    EXPECT_EQ(b.used, data.size());
    EXPECT_EQ(reinterpret_cast<char*>(b.data), data.data());
    // The closing marker's line end not in the buffer: nothing moves.
    std::string cut = text.substr(0, text.size() - 1);
    b.data = reinterpret_cast<uint8_t*>(cut.data());
    b.used = uint32_t(cut.size());
    // An incomplete header is no error: the call returns 0 and only the skipped count of 0 tells
    // the caller that nothing moved.
    ASSERT_EQ(sqlu_header_skip(&b, &skipped), 0);
    EXPECT_EQ(skipped, 0u);
    EXPECT_EQ(b.used, cut.size());
    // Text after the marker on its line goes with the header.
    std::string tail = text.substr(0, text.size() - 1) + " end\nrow\n";
    b.data = reinterpret_cast<uint8_t*>(tail.data());
    b.used = uint32_t(tail.size());
    ASSERT_EQ(sqlu_header_skip(&b, &skipped), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.used), "row\n");
}

TEST(PartFileHeader, TruncatedHeadersAreRefusedWithoutReadingPastTheData) {
    datautiltest::DiagCapture diag;
    TestPool p;
    const std::string text = render(p, kKeys);
    Expect x;
    // Steps of 97 bytes cut the text in the node, the map and further on, and the loop ends before
    // the full length, so each prefix is an incomplete header.
    for (size_t n = 0; n < text.size(); n += 97) {
        // A block of exactly n bytes lets a memory checker catch a read of even one byte past the
        // data, which the longer string would hide. For n = 0 one byte is allocated, but the
        // length passed on is still 0.
        const std::unique_ptr<char[]> exact(new char[n ? n : 1]);
        std::memcpy(exact.get(), text.data(), n);
        uint32_t length = 0;
        sqluHeaderTokens t{};
        // Which code comes back depends on where the cut falls, so any negative one is accepted.
        EXPECT_LT(sqlu_header_read(exact.get(), uint32_t(n), 1208, &x.e, 1, &length, &t), 0) << n;
        EXPECT_EQ(sqlu_header_detect(exact.get(), uint32_t(n)), 0) << n;
    }
}

}  // namespace
