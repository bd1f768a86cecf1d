// The delimited field scanner: its cases as one table, each cut into
// buffers of several sizes (so that every field also lies split over two
// buffers), random texts read alike in one-byte buffers (every byte decided
// alone) and in large ones (runs of plain bytes taken whole), the messages
// with their tokens, input files and the end of the
// input, record-keeping mode and a failing buffer source.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "deltestsupport.h"

namespace {

using deltest::DelInput;
using Records = std::vector<std::vector<std::string>>;

struct ScanCase {
    const char* name;
    std::string input;
    bool doubling;
    bool keepBlanks;
    bool stringsHoldLf;
    Records expected;
    std::vector<int32_t> messages;
};

// D is the string delimiter ("), the comma the column delimiter.
const std::vector<ScanCase>& scanCases() {
    static const std::vector<ScanCase> cases = {
        {"QuotedWithBlanksAround", "  \"a,b\"  ,x\n", true, false, false, {{"\"a,b\"", "x"}}, {}},
        {"DoubledDelimiter", "\"a\"\"b\"\n", true, false, false, {{"\"a\"b\""}}, {}},
        {"DoubledWithoutDoubling", "\"a\"\"b\"\n", false, false, false, {{"\"a\""}}, {3114}},
        {"TrailingBlanksDropped", "abc   ,\n", true, false, false, {{"abc", ""}}, {}},
        {"TrailingBlanksKept", "abc   ,\n", true, true, false, {{"abc   ", ""}}, {}},
        {"DelimiterAfterFirstIsData", "ab\"c,\n", true, false, false, {{"ab\"c", ""}}, {}},
        {"LineFeedInStringEndsRecord", "\"a\nb\",c\n", true, false, false, {{"\"a"}, {"b\"", "c"}}, {}},
        {"LineFeedInStringKept", "\"a\nb\",c\n", true, false, true, {{"\"a\nb\"", "c"}}, {}},
        {"CarriageReturnLineFeed", "abc\r\nde\r\n", true, false, false, {{"abc"}, {"de"}}, {}},
        {"CarriageReturnThenData", "ab\rc\n", true, false, false, {{"ab"}}, {3114}},
        {"BlankAfterClosingKept", "\"a\" ,b\n", true, true, false, {{"\"a\"", "b"}}, {3114}},
        {"BlankAfterClosingDropped", "\"a\"   ,b\n", true, false, false, {{"\"a\"", "b"}}, {}},
        {"BlanksInsideKept", " a b ,\" c \"\n", true, false, false, {{"a b", "\" c \""}}, {}},
        {"EmptyFieldsAndLines", ",,\n\nx", true, false, false, {{"", "", ""}, {""}, {"x"}}, {}},
        {"NoFinalLineFeed", "a,b", true, false, false, {{"a", "b"}}, {}},
        {"OnlyBlanksAtEnd", "a\n   ", true, false, false, {{"a"}}, {}},
    };
    return cases;
}

class DelScannerCases : public testing::TestWithParam<size_t> {};

TEST_P(DelScannerCases, GivesTheFieldsWhateverTheBufferCuts) {
    for (const ScanCase& c : scanCases()) {
        SCOPED_TRACE(c.name);
        DelInput in;
        in.feed.options->delPriorityChar = c.stringsHoldLf ? 1 : 0;
        in.feedText(c.input, GetParam());
        in.start();
        EXPECT_EQ(in.all(c.doubling, c.keepBlanks), c.expected);
        EXPECT_EQ(in.codes(), c.messages);
        EXPECT_TRUE(in.s->inputEnded);
    }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, DelScannerCases, testing::Values(1, 2, 3, 5, 61, 65536));

// Random texts of the bytes with a role (and plain ones), with every mix of
// the options and areas down to a few bytes: fields, results and messages
// are the same whether each byte comes in its own buffer or runs of them
// lie in one.
TEST(DelScanner, RandomTextsScanAlikeInOneByteAndInLargeBuffers) {
    std::mt19937 random(7);
    const std::string alphabet = "aab  \",\n\r";
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (int n = int(random() % 120); n > 0; --n) {
            const bool stretch = random() % 4 == 0;  // long plain stretches, so that areas overflow
            text += stretch ? std::string(random() % 40, 'x') : std::string(1, alphabet[random() % alphabet.size()]);
        }
        const bool doubling = random() % 2, keepBlanks = random() % 2, holdLf = random() % 2;
        const size_t room = random() % 2 ? SQLU_DEL_FIELD_BUFFER - 1 : 1 + random() % 12;
        auto scan = [&](size_t size) {
            DelInput in;
            in.feed.options->delPriorityChar = holdLf ? 1 : 0;
            in.feedText(text, size);
            in.start();
            std::vector<std::string> out;
            for (int guard = 0; guard < 10000 && !in.s->inputEnded; ++guard) {
                for (const auto& f : in.record(room, doubling, keepBlanks)) out.push_back(f.text + "|" + std::to_string(f.rc));
                out.push_back("/");
            }
            for (int32_t code : in.codes()) out.push_back(std::to_string(code));
            return out;
        };
        SCOPED_TRACE("text \"" + text + "\" room " + std::to_string(room));
        EXPECT_EQ(scan(65536), scan(1));
        EXPECT_EQ(scan(7), scan(1));
    }
}

TEST(DelScanner, FieldLongerThanTheAreaIsCutWith3115AndItsTokens) {
    DelInput in;
    in.feedText("abcdefghijkl,\"abcdefghijkl\"\n", 4);
    in.start();
    const auto fields = in.record(10);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].text, "abcdefghij");
    EXPECT_EQ(fields[0].rc, 3115);
    // A cut string still ends with its delimiter.
    EXPECT_EQ(fields[1].text, "\"abcdefgh\"");
    EXPECT_EQ(fields[1].rc, 3115);
    EXPECT_EQ(in.codes(), (std::vector<int32_t>{3115, 3115}));
    EXPECT_EQ(in.tokens(3115), (std::vector<std::string>{"1", "1", "abcdefghij"}));
}

TEST(DelScanner, JunkMessageCarriesRowFieldAndAtMostThirtyBytes) {
    DelInput in;
    const std::string longString = "\"" + std::string(40, 'q') + "\"";
    in.feedText("a\nb," + longString + "junk\n", 7);
    in.start();
    ASSERT_EQ(in.record().size(), 1u);
    const auto fields = in.record();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1].rc, 3114);
    EXPECT_EQ(fields[1].text, longString);
    EXPECT_EQ(in.tokens(3114), (std::vector<std::string>{"2", "2", longString.substr(0, 30)}));
}

TEST(DelScanner, RowIdCarriesTheFileNumberWithSeveralInputs) {
    DelInput in;
    in.feed.agent.inputFileCount = 2;
    in.feed.formatter.inputFileNumber = 3;
    in.feedText("\"a\"x\n", 65536);
    in.start();
    (void)in.record();
    EXPECT_EQ(in.tokens(3114), (std::vector<std::string>{"F3-1", "1", "\"a\""}));
    EXPECT_EQ(in.feed.formatter.rowIdWithFileNumber, 1);
}

TEST(DelScanner, NoRowWarningsWritesNoMessageButKeepsTheResult) {
    DelInput in;
    in.feed.options->rowWarnings = 0;
    in.feedText("\"a\"x\n", 65536);
    in.start();
    const auto fields = in.record();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].rc, 3114);
    EXPECT_TRUE(in.codes().empty());
}

TEST(DelScanner, AnotherInputEndsAStartedRecord) {
    for (size_t size : {1, 2, 65536}) {
        SCOPED_TRACE(size);
        DelInput in;
        in.feedText("ab,c", size);
        in.feedText("de\nf\n", size);
        in.start();
        EXPECT_EQ(in.all(), (Records{{"ab", "c"}, {"de"}, {"f"}}));
    }
}

TEST(DelScanner, EmptyInputEndsAtOnce) {
    DelInput in;
    in.start();
    EXPECT_TRUE(in.s->inputEnded);
    EXPECT_TRUE(in.record().empty());
}

TEST(DelScanner, EbcdicCodesEndRecordsAndDropBlanks) {
    DelInput in;
    sqluFillTextCodes(&in.s->codes, in.s->translate, 6);
    in.s->stringDelimiter = '\x7F';
    in.s->columnDelimiter = '\x6B';
    // "A", blank, "B" ',' quoted "C" in code page 037, ended by 0x25.
    in.feedText(std::string("\xC1\x40\xC2\x40\x40\x6B\x7F\xC3\x7F\x25", 10), 3);
    in.start();
    EXPECT_EQ(in.all(), (Records{{"\xC1\x40\xC2", "\x7F\xC3\x7F"}}));
}

TEST(DelScanner, BufferFailureEndsTheScanWithItsCode) {
    DelInput in;
    in.feedText("abc", 3);
    in.feed.addFailure(-3011);
    in.feedText("def\n", 4);
    in.start();
    const auto fields = in.record();
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.back().rc, -3011);
    EXPECT_EQ(fields.back().text, "abc");
}

// Record-keeping mode: the record's text from recordStart to recordEndPos,
// in one buffer, or begun in the kept buffer and ended in the current one.
std::string keptText(const DelInput& in) {
    const sqluDelState* s = in.s;
    const SQLU_TBUF* kept = in.feed.formatter.keptBuffer;
    if (kept && s->keptBufferInUse) {
        const uint8_t* keptEnd = kept->ptrBuffer + kept->usedSize;
        std::string text(reinterpret_cast<const char*>(s->recordStart), size_t(keptEnd - s->recordStart));
        if (s->buffer && s->recordEndPos >= s->buffer->ptrBuffer &&
            s->recordEndPos <= s->buffer->ptrBuffer + s->buffer->usedSize)
            text.append(reinterpret_cast<const char*>(s->buffer->ptrBuffer),
                        size_t(s->recordEndPos - s->buffer->ptrBuffer));
        return text;
    }
    return std::string(reinterpret_cast<const char*>(s->recordStart), size_t(s->recordEndPos - s->recordStart));
}

TEST(DelScanner, RecordKeepingModeKeepsEachRecordsText) {
    // The kept text has the room of one buffer: records up to a buffer's length.
    const std::vector<std::string> all = {"1,\"ab\"", "22,\"c,d\",x", "", "333333,\"" + std::string(50, 'e') + "\"",
                                          "4", "5,six,seven"};
    for (size_t size : {7, 16, 61, 65536}) {
        SCOPED_TRACE(size);
        std::vector<std::string> lines;
        std::string text;
        for (const auto& l : all)
            if (l.size() < size) lines.push_back(l), text += l + "\n";
        DelInput in;
        in.feed.cb.keepRecordText = 1;
        in.feedText(text, size);
        in.start();
        for (const std::string& line : lines) {
            SCOPED_TRACE(line);
            ASSERT_FALSE(in.record().empty());
            EXPECT_EQ(keptText(in), line);
            in.releaseKept();
        }
        EXPECT_TRUE(in.record().empty());
    }
}

TEST(DelScanner, KeepingModeOffHandsEveryBufferBack) {
    DelInput in;
    in.feedText("a,b\nc,d\ne,f\n", 3);
    in.start();
    EXPECT_EQ(in.all(), (Records{{"a", "b"}, {"c", "d"}, {"e", "f"}}));
    EXPECT_EQ(in.feed.formatter.keptBuffer, nullptr);
    EXPECT_EQ(in.feed.takeReturned(), in.feed.buffersWritten());
}

}  // namespace
