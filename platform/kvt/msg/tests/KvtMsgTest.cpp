// The C message calls: inserts from arrays and sqlca tokens, line breaking,
// results, and buffers that are never written past their size.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "kvtnumbers.h"
#include "sqlomsg.h"

namespace {

// An sqlca with the code and the token area as given (sqlerrml as given too,
// so that a wrong length can be tried).
sqlca makeSqlca(int code, std::string_view tokens, int length) {
    sqlca ca{};
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof(sqlca);
    ca.sqlcode = code;
    // The length goes in apart from the bytes copied below, so a case can claim fewer bytes than
    // it gives, a negative count, or more than the area holds.
    ca.sqlerrml = static_cast<int16_t>(length);
    // The copy stops at the end of sqlerrmc. Bytes past a shorter text stay zero, because the
    // sqlca starts zeroed.
    std::memcpy(ca.sqlerrmc, tokens.data(), std::min(tokens.size(), sizeof ca.sqlerrmc));
    return ca;
}

sqlca makeSqlca(int code, std::string_view tokens) {
    return makeSqlca(code, tokens, static_cast<int>(tokens.size()));
}

// Only for calls that must succeed: the result has to equal the length of the text, so a negative
// result fails the expectation. Tests of unknown numbers call sqlaintp_api themselves.
std::string format(const sqlca& ca, int width, const char* catalogue = "test.mo") {
    std::array<char, 4096> buffer{};
    const int rc = sqlaintp_api(buffer.data(), buffer.size(), width, catalogue, &ca);
    EXPECT_EQ(rc, static_cast<int>(std::strlen(buffer.data())));
    return buffer.data();
}

// A line feed ends a line and does not start another, so "a\nb\n" gives two lines and "a\n\nb"
// gives three, the middle one empty. A last line without a line feed is taken up to the end of the
// text.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// Counts UTF-8 characters by leaving out continuation bytes, those whose top bits are 10. An x
// followed by the euro sign is four bytes but two characters.
std::size_t characters(const std::string& text) {
    return std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
}

// A test catalogue in a scratch folder, so that no test depends on the
// shipped wording.
class KvtMsg : public testing::Test {
protected:
    // The folder is named in the environment before each test body runs. The texts are stored as
    // test.msg, while the calls ask for test.mo.
    void SetUp() override {
        setenv("ZQ_MSG_DIR", folder_.path().c_str(), 1);
        folder_.write("test.msg",
                      "1 [%1][%2][%3]\n"
                      "2 %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n"
                      "3 aaa bbb ccc ddd eee fff ggg\n"
                      "4 x\xE2\x82\xAC" "y\xE2\x82\xAC" "z\n"
                      "5 short abcdefghijklmnopqrstuvwxyz end\\nsecond para\n");
        // The states sit in a catalogue of their own. 42704 has its own text, while 42000 and
        // HY000 stand for their whole classes.
        folder_.write("kvtstate.msg",
                      "42704 own %1\n"
                      "42000 class %1\n"
                      "HY000 letters %1\n");
    }
    // The variable belongs to the process, so leaving it set would send later tests to this test's
    // folder.
    void TearDown() override { unsetenv("ZQ_MSG_DIR"); }
    const zqtest::ScratchFolder folder_{"kvtmsg"};
};

TEST_F(KvtMsg, SqlcaTokensBecomeInserts) {
    const std::string xs(70, 'x');
    struct Case { std::string tokens; int length; std::string text; };
    // The literals are split after \xFF because a hexadecimal escape takes every hexadecimal digit
    // that follows: "\xFFB" would be one escape, not the separator and a B.
    const Case cases[] = {
        {"A\xFF" "B\xFF", 4, "[A][B][%3]"},
        {"A\xFF" "B", 3, "[A][B][%3]"},              // no separator after the last token
        {"AB", 2, "[AB][%2][%3]"},                    // no separators: one token
        {"A\xFF\xFF" "C\xFF", 5, "[A][][C]"},         // an empty token keeps its place
        {"A\xFF" "B\xFF", 2, "[A][%2][%3]"},          // only sqlerrml bytes count
        {"A\xFF", 0, "[%1][%2][%3]"},
        {"A\xFF", -5, "[%1][%2][%3]"},
        {xs, 70, "[" + xs + "][%2][%3]"},
        {xs, 200, "[" + xs + "][%2][%3]"},            // read as 70
    };
    for (const Case& c : cases) {
        sqlca ca = makeSqlca(1, c.tokens, c.length);
        // With the length given as 200, a call that believed it would read on into these bytes,
        // and the P's would show in the first insert.
        std::memset(ca.sqlerrp, 'P', sizeof ca.sqlerrp);  // what follows the token area
        EXPECT_EQ(format(ca, 0), c.text) << c.length;
    }
}

TEST_F(KvtMsg, TwelveTokensAtMost) {
    std::string tokens;
    // Fourteen tokens of two bytes make 28 bytes, well within the token area, so it is the limit
    // of twelve that drops m and n, not a lack of room.
    for (char c = 'a'; c <= 'n'; ++c) tokens += std::string(1, c) + "\xFF";
    EXPECT_EQ(format(makeSqlca(2, tokens), 0), "a b c d e f g h i j k l");
}

TEST_F(KvtMsg, UnknownNumberAnswersMinus3WithTheFixedText) {
    std::array<char, 512> buffer{};
    // The test catalogue has no text for this number. The fixed text must still carry the number
    // with its sign and the token, so that the caller can tell what happened.
    const sqlca ca = makeSqlca(-99, "tok\xFF");
    EXPECT_EQ(sqlaintp_api(buffer.data(), buffer.size(), 0, "test.mo", &ca), KVT_MSG_NOT_FOUND);
    EXPECT_NE(std::string(buffer.data()).find("-99"), std::string::npos) << buffer.data();
    EXPECT_NE(std::string(buffer.data()).find("tok"), std::string::npos) << buffer.data();
    // A catalogue that does not exist gives the same result as a number missing from one that
    // does.
    EXPECT_EQ(sqlaintp_api(buffer.data(), buffer.size(), 0, "missing.mo", &ca), KVT_MSG_NOT_FOUND);
}

TEST_F(KvtMsg, LinesBreakAtBlanksWithinTheWidth) {
    // The text is seven words of three letters, 27 characters in all. Width 1 has to cut words, 3
    // holds exactly one, 4 still only one, 7 exactly two, 11 three, and 79 the whole text.
    for (int width : {1, 3, 4, 7, 8, 11, 79}) {
        const std::string text = format(makeSqlca(3, ""), width);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << width;
        std::string joined;
        for (const std::string& line : lines(text)) {
            EXPECT_LE(characters(line), static_cast<std::size_t>(width)) << width << ": " << line;
            // From width 3 up, a break replaces one blank, so joining the lines with blanks must
            // give the text back. Below that words are cut, and a break no longer tells whether a
            // blank stood there, so the joined text is not compared.
            if (width >= 3) joined += (joined.empty() ? "" : " ") + line;
            else joined += line;
        }
        if (width >= 3) {
            EXPECT_EQ(joined, "aaa bbb ccc ddd eee fff ggg") << width;
        }
    }
    // With a width, every line ends in a line feed, the last one too. Width 0 means no breaking
    // and no line feed at the end.
    EXPECT_EQ(format(makeSqlca(3, ""), 8), "aaa bbb\nccc ddd\neee fff\nggg\n");
    EXPECT_EQ(format(makeSqlca(3, ""), 0), "aaa bbb ccc ddd eee fff ggg");
}

TEST_F(KvtMsg, LongWordsAndLineBreaksOfTheText) {
    // The 26 letters do not fit after "short", so they start a new line and are cut into 10, 10
    // and 6. "uvwxyz end" then fills exactly 10. The catalogue's backslash and n become a line
    // break, and "second para", 11 characters long, breaks at its blank.
    EXPECT_EQ(format(makeSqlca(5, ""), 10), "short\nabcdefghij\nklmnopqrst\nuvwxyz end\nsecond\npara\n");
    // The text is five characters in nine bytes. Counting bytes would not let an x and a euro sign
    // share a line of width 2.
    EXPECT_EQ(format(makeSqlca(4, ""), 2), "x\xE2\x82\xAC\ny\xE2\x82\xAC\nz\n") << "characters, not bytes";
}

TEST_F(KvtMsg, ShippedSqlCatalogueFormatsTheUndefinedName) {
    // Without the variable the call looks for the shipped catalogue, so the checks below rest on
    // the inserts and the line lengths, not on the wording.
    unsetenv("ZQ_MSG_DIR");
    const sqlca ca = makeSqlca(-204, "SCHEMA.T\xFFX\xFF");
    const std::string flat = format(ca, 0, "kvtsql.mo");
    EXPECT_NE(flat.find("SCHEMA.T"), std::string::npos) << flat;
    EXPECT_NE(flat.find("\"X\""), std::string::npos) << flat;
    EXPECT_EQ(flat.find('\n'), std::string::npos) << flat;
    const std::string wrapped = format(ca, 79, "kvtsql.mo");
    for (const std::string& line : lines(wrapped)) EXPECT_LE(characters(line), 79u) << line;
    EXPECT_NE(wrapped.find("SCHEMA.T"), std::string::npos) << wrapped;
    std::array<char, 256> buffer{};
    const sqlca unknown = makeSqlca(-123456, "");
    EXPECT_EQ(sqlaintp_api(buffer.data(), buffer.size(), 79, "kvtsql.mo", &unknown), KVT_MSG_NOT_FOUND);
}

TEST_F(KvtMsg, SqlogmsgTakesTwelveInsertsAndNoconvEleven) {
    const char* texts[12] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    std::array<char, 256> buffer{};
    uint16_t length = 0;
    // Twelve letters and eleven blanks make the 23 expected below, both as the result and in the
    // length.
    int rc = sqlogmsg("test.mo", 2, nullptr, texts, buffer.data(), buffer.size(), &length, 0, 0, 0);
    EXPECT_EQ(std::string(buffer.data()), "a b c d e f g h i j k l");
    EXPECT_EQ(rc, 23);
    EXPECT_EQ(length, 23);
    // The same twelve texts are passed, but the twelfth is not taken and its marker stays. The
    // length still holds 23 from the call before, so comparing it with the result also shows that
    // it was written anew.
    rc = sqlogmsg_noconv("test.mo", 2, nullptr, texts, buffer.data(), buffer.size(), &length, 0, 0, nullptr);
    EXPECT_EQ(std::string(buffer.data()), "a b c d e f g h i j k %12");
    EXPECT_EQ(rc, length);
}

TEST_F(KvtMsg, InsertLengthsNeedNoTerminatorAndNullTextsAreEmpty) {
    const char raw[] = {'o', 'n', 'e', 't', 'w', 'o'};  // not terminated
    const char* texts[12] = {raw, nullptr, raw + 3};
    // The lengths alone bound "one" and "two" inside the unterminated array. The null text has
    // length 9, which must not lead to a read.
    const uint16_t lengths[12] = {3, 9, 3};
    std::array<char, 256> buffer{};
    EXPECT_GT(sqlogmsg("test.mo", 1, lengths, texts, buffer.data(), buffer.size(), nullptr, 0, 0, 0), 0);
    EXPECT_EQ(std::string(buffer.data()), "[one][][two]");
    // A null entry in the array is an empty insert, but a null array means no inserts at all, so
    // the markers stay in the text.
    EXPECT_GT(sqlogmsg_noconv("test.mo", 1, nullptr, nullptr, buffer.data(), buffer.size(), nullptr, 0, 0,
                              nullptr), 0);
    EXPECT_EQ(std::string(buffer.data()), "[%1][%2][%3]") << "no texts: no inserts";
}

TEST_F(KvtMsg, SqlogmsgWritesTheFixedTextForAnUnknownNumber) {
    const char* texts[12] = {"first"};
    std::array<char, 256> buffer{};
    EXPECT_EQ(sqlogmsg("test.mo", 777, nullptr, texts, buffer.data(), buffer.size(), nullptr, 0, 0, 0),
              KVT_MSG_NOT_FOUND);
    EXPECT_NE(std::string(buffer.data()).find("777"), std::string::npos);
    EXPECT_NE(std::string(buffer.data()).find("first"), std::string::npos);
}

TEST_F(KvtMsg, SqlstateTextsByStateThenClass) {
    struct Case { const char* state; int width; const char* text; };
    // A state without its own text falls back to its class, two characters followed by 000. The
    // insert is still the state asked for: 42ABC gives "class 42ABC", not "class 42000".
    const Case cases[] = {
        {"42704", 0, "own 42704"},
        {"42ABC", 0, "class 42ABC"},
        {"HY000", 0, "letters HY000"},
        {"HYC00", 0, "letters HYC00"},
        {"4270412345", 0, "own 42704"},  // five characters are read, no terminator needed
        {"42704", 5, "own\n42704\n"},
    };
    std::array<char, 256> buffer{};
    for (const Case& c : cases) {
        const int rc = sqlogstt(buffer.data(), buffer.size(), c.width, c.state);
        EXPECT_EQ(std::string(buffer.data()), c.text) << c.state;
        EXPECT_EQ(rc, static_cast<int>(std::strlen(c.text))) << c.state;
    }
    for (const char* unknown : {"99999", "ZZ000", "4", ""}) {
        EXPECT_EQ(sqlogstt(buffer.data(), buffer.size(), 0, unknown), KVT_MSG_NOT_FOUND) << unknown;
        // Unlike the message calls, this one writes no fixed text. It empties the buffer, which at
        // the first round still holds the last text of the loop above.
        EXPECT_STREQ(buffer.data(), "");
    }
}

TEST_F(KvtMsg, BadArgumentsAnswerTheirResults) {
    std::array<char, 64> buffer{};
    const sqlca ca = makeSqlca(1, "");
    EXPECT_EQ(sqlaintp_api(nullptr, 64, 0, "test.mo", &ca), KVT_MSG_BAD_BUFFER);
    EXPECT_EQ(sqlaintp_api(buffer.data(), 0, 0, "test.mo", &ca), KVT_MSG_BAD_BUFFER);
    EXPECT_EQ(sqlaintp_api(buffer.data(), 64, -1, "test.mo", &ca), KVT_MSG_BAD_WIDTH);
    EXPECT_EQ(sqlaintp_api(buffer.data(), 64, 0, nullptr, &ca), KVT_MSG_BAD_ARGUMENT);
    EXPECT_EQ(sqlaintp_api(buffer.data(), 64, 0, "test.mo", nullptr), KVT_MSG_BAD_ARGUMENT);
    EXPECT_EQ(sqlogmsg(nullptr, 1, nullptr, nullptr, buffer.data(), 64, nullptr, 0, 0, 0),
              KVT_MSG_BAD_ARGUMENT);
    // The size is signed, so a negative one must be refused and not taken as a very large buffer.
    EXPECT_EQ(sqlogmsg("test.mo", 1, nullptr, nullptr, buffer.data(), -1, nullptr, 0, 0, 0),
              KVT_MSG_BAD_BUFFER);
    EXPECT_EQ(sqlogstt(buffer.data(), 64, 0, nullptr), KVT_MSG_BAD_ARGUMENT);
    EXPECT_EQ(sqlogstt(buffer.data(), 64, -2, "42704"), KVT_MSG_BAD_WIDTH);
}

// Every call, for every buffer size up to the whole text: nothing is written
// past the size, the text is terminated and cut on a character boundary.
TEST_F(KvtMsg, NoCallWritesPastItsBuffer) {
    // Message 4 has two characters of three bytes, so the growing sizes below end at every place
    // inside them.
    const sqlca ca = makeSqlca(4, "");
    const char* texts[12] = {};
    using Call = std::function<int(char*, int)>;
    const std::pair<const char*, Call> calls[] = {
        {"sqlaintp_api", [&](char* b, int n) { return sqlaintp_api(b, n, 0, "test.mo", &ca); }},
        {"sqlaintp_api wrapped", [&](char* b, int n) { return sqlaintp_api(b, n, 2, "test.mo", &ca); }},
        {"sqlogmsg",
         [&](char* b, int n) { return sqlogmsg("test.mo", 4, nullptr, texts, b, n, nullptr, 0, 0, 0); }},
        {"sqlogmsg unknown",
         [&](char* b, int n) { return sqlogmsg("test.mo", 9, nullptr, texts, b, n, nullptr, 0, 0, 0); }},
        {"sqlogmsg_noconv",
         [&](char* b, int n) {
             return sqlogmsg_noconv("test.mo", 4, nullptr, texts, b, n, nullptr, 0, 0, nullptr);
         }},
        {"sqlogstt", [&](char* b, int n) { return sqlogstt(b, n, 0, "42704"); }},
    };
    for (const auto& [name, call] : calls) {
        std::array<char, 128> whole{};
        call(whole.data(), whole.size());
        const std::string full(whole.data());
        // Size 1 has room for the terminator only. The last size holds the whole text and its
        // terminator, so that nothing is cut.
        for (int size = 1; size <= static_cast<int>(full.size()) + 1; ++size) {
            std::array<char, 128> area;
            area.fill('~');
            const int rc = call(area.data(), size);
            const std::string written(area.data());
            const std::string where = std::string(name) + " " + std::to_string(size);
            EXPECT_LT(written.size(), static_cast<std::size_t>(size)) << where;
            // Apart from the terminator, at most three bytes of room may stay unused, as many as a
            // cut before a four-byte UTF-8 character can give up.
            EXPECT_GE(written.size() + 4, static_cast<std::size_t>(size)) << where << ": cut too much";
            // The result counts what was written, not the length of the uncut text. The unknown
            // number answers a negative result and is left out here.
            if (rc >= 0) {
                EXPECT_EQ(rc, static_cast<int>(written.size())) << where;
            }
            for (std::size_t i = size; i < area.size(); ++i) ASSERT_EQ(area[i], '~') << where;
            EXPECT_EQ(full.compare(0, written.size(), written), 0) << where;
            if (written.size() < full.size()) {
                // The first byte left out must start a character. With size 3 there is room for
                // the x and one byte of the euro sign, so only the x may be written.
                EXPECT_NE(full[written.size()] & 0xC0, 0x80) << where << ": cut inside a character";
            }
        }
    }
}

}  // namespace
