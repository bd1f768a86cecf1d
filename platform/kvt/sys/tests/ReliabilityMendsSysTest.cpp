// The operating-system layer under hostile input: a code-page call that
// asks for the size (room 0, even with a null target) cannot abort, and a
// letter that a decoder holds back is written or left, never lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqlocp.h"

namespace {

// One pair and a text of both code pages' repertoire (UTF-8 written).
struct SizeCase {
    uint32_t from;
    uint32_t to;
    const char* text;
};

// The bytes of `text` (UTF-8) in code page `page`.
std::string inPage(uint32_t page, const std::string& text) {
    if (page == SQLNLS_CP_UTF8) return text;
    std::vector<char> area(4 * text.size() + 16);
    SQLO_CPCV_OUTPUT out{};
    out.target = area.data();
    out.room = area.size();
    const char* source = text.data();
    EXPECT_EQ(sqlocpcv(&source, text.size(), SQLNLS_CP_UTF8, page, 0, &out, nullptr), 0) << page;
    return std::string(area.data(), area.size() - out.room);
}

TEST(ReliabilityMendsCodePage, RoomZeroAsksTheSizeEvenWithANullTarget) {
    const SizeCase cases[] = {
        {SQLNLS_CP_UTF8, 1252, "Gr\u00FC\u00DFe"},
        {1252, SQLNLS_CP_UTF8, "Gr\u00FC\u00DFe"},
        {SQLNLS_CP_UTF8, 930, "AB\u6F22\u5B57C"},  // shifts around the double-byte run
        {943, SQLNLS_CP_UTF16BE, "\u65E5\u672C x"},
        {SQLNLS_CP_UTF8, SQLNLS_CP_UTF8, "same page"},
    };
    for (const SizeCase& c : cases) {
        const std::string source = inPage(c.from, c.text);
        const std::string whole = inPage(c.to, c.text);
        for (bool nullTarget : {true, false}) {
            char unused = 0;
            SQLO_CPCV_OUTPUT out{};
            out.target = nullTarget ? nullptr : &unused;
            const char* from = source.data();
            uint32_t left = 0;
            EXPECT_EQ(sqlocpcv(&from, source.size(), c.from, c.to, 0, &out, &left), SQLO_CP_TRUNCATED)
                << c.from << " to " << c.to;
            EXPECT_EQ(out.needed, whole.size()) << c.from << " to " << c.to;
            EXPECT_EQ(out.room, 0u);
            EXPECT_EQ(out.count, 0u);
            EXPECT_EQ(left, source.size()) << "nothing is converted";
        }
        // The room it named takes the text whole.
        std::vector<char> area(whole.size());
        SQLO_CPCV_OUTPUT out{};
        out.target = area.data();
        out.room = area.size();
        const char* from = source.data();
        EXPECT_EQ(sqlocpcv(&from, source.size(), c.from, c.to, 0, &out, nullptr),
                  c.from == c.to ? SQLO_CP_SUBSTITUTED : 0);
        EXPECT_EQ(std::string(area.data(), area.size()), whole);
    }
}

TEST(ReliabilityMendsCodePage, ANullTargetWithRoomIsRefusedAndAnEmptySourceNeedsNone) {
    const char* text = "abc";
    SQLO_CPCV_OUTPUT out{};
    out.room = 8;
    EXPECT_EQ(sqlocpcv(&text, 3, SQLNLS_CP_UTF8, 1252, 0, &out, nullptr), SQLO_CALL_FAILED);
    out = SQLO_CPCV_OUTPUT{};
    EXPECT_EQ(sqlocpcv(&text, 0, SQLNLS_CP_UTF8, 1252, 0, &out, nullptr), 0);
    EXPECT_EQ(out.needed, 0u);
}

TEST(ReliabilityMendsCodePage, ALetterTheDecoderHoldsBackIsWrittenOrLeftNeverLost) {
    // Windows Hebrew holds each letter back until it sees whether a
    // combining mark follows: the last one comes only with the flush.
    const std::string hebrew = "\xF9\xEC\xE5\xED";                            // four letters
    const std::string utf8 = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    struct Case {
        size_t room;
        int result;
        size_t written;
        uint32_t left;
    };
    for (const Case& c : {Case{20, 0, 8, 0}, Case{8, 0, 8, 0}, Case{7, SQLO_CP_TRUNCATED, 6, 1}}) {
        std::vector<char> area(c.room);
        SQLO_CPCV_OUTPUT out{};
        out.target = area.data();
        out.room = area.size();
        const char* from = hebrew.data();
        uint32_t left = 0;
        EXPECT_EQ(sqlocpcv(&from, hebrew.size(), 1255, SQLNLS_CP_UTF8, 0, &out, &left), c.result) << c.room;
        EXPECT_EQ(std::string(area.data(), c.room - out.room), utf8.substr(0, c.written)) << c.room;
        EXPECT_EQ(left, c.left) << c.room;
    }
    // Where the letters have no mapping, each one becomes the substitute.
    std::vector<char> area(16);
    SQLO_CPCV_OUTPUT out{};
    out.target = area.data();
    out.room = area.size();
    const char* from = hebrew.data();
    uint32_t left = 9;
    EXPECT_EQ(sqlocpcv(&from, hebrew.size(), 1255, 930, 0, &out, &left), SQLO_CP_SUBSTITUTED);
    EXPECT_EQ(out.substitutions, 4u);
    EXPECT_EQ(left, 0u);
}

}  // namespace
