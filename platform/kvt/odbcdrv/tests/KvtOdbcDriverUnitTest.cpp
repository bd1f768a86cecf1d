// The driver's pieces without a node: the SQL frames written and read back
// (and refused when they lie), the conversions into the application's
// buffers with ODBC's truncation and range rules, and the replay of the
// frame fuzzer's corpus.
#include <gtest/gtest.h>

#include <cstring>

#include "conversions.h"
#include "fuzzcorpus.h"
#include "kvtnumbers.h"
#include "odbcframescheck.h"
#include "targetpaths.h"
#include "sqlframes.h"

namespace {

namespace sf = kvt::sqlframe;
using kvtodbc::Converted;

// Exercises the driver's codecs and conversions as plain calls on memory. Frames are written to a
// byte vector, read back and compared with what went in. Conversions run through toCType into the
// application's buffer and, for numeric and wide text, back through parameterOf, so a loss on the
// way shows as a different text. The tests share no state; the last one needs the corpus files
// under ZQ_FUZZ_CORPUS.
TEST(KvtOdbcDriverFrames, FetchAnswerReadsBackAndRefusesWhatLies) {
    sf::FetchAnswer answer;
    answer.columns = 2;
    // The four zero bytes in the last cell show that a value's length travels with it: a reader
    // stopping at a zero would return an empty string.
    answer.rows = {{{sf::kValue, "abc"}, {sf::kNull, ""}},
                   {{sf::kLong, "first", 100000, 9}, {sf::kValue, std::string(4, '\0')}}};
    std::vector<uint8_t> bytes;
    sf::write(answer, bytes);
    sf::FetchAnswer back;
    ASSERT_TRUE(sf::read(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.rows, answer.rows);
    // Every cut of the body is refused, never read past.
    for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(sf::read(bytes.data(), n, back)) << n;
    bytes.push_back(0);
    EXPECT_FALSE(sf::read(bytes.data(), bytes.size(), back)) << "a byte after the message";
}

TEST(KvtOdbcDriverFrames, ExecuteRequestKeepsEveryParameterState) {
    // The null and the put-data parameter both have empty bytes, so the state itself has to
    // survive the trip.
    sf::ExecuteRequest request{7, sf::kAutocommit, {{SQLV_TYPE_BIGINT, sf::kValue, std::string(8, '\1')},
                                                    {SQLV_TYPE_VARCHAR, sf::kNull, ""},
                                                    {SQLV_TYPE_CLOB, sf::kPutData, ""}}};
    std::vector<uint8_t> bytes;
    sf::write(request, bytes);
    sf::ExecuteRequest back;
    ASSERT_TRUE(sf::read(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.statement, 7u);
    EXPECT_EQ(back.flags, sf::kAutocommit);
    EXPECT_EQ(back.parameters, request.parameters);
}

// size is the buffer in bytes, terminator included; offset is what earlier calls delivered; length
// is what was left before this cut. For "hello" with size 5, four characters and the zero fit, yet
// length is 5.
struct CharCase {
    const char* what;
    std::string text;
    SQLLEN size;
    uint64_t offset;
    SQLRETURN rc;
    const char* expected;
    SQLLEN length;
};

TEST(KvtOdbcDriverConversion, CharacterTargetsAreCutToTheByteWithTheWholeLength) {
    // An offset at the end of a non-empty text gives SQL_NO_DATA, while an empty text at offset 0
    // succeeds.
    const CharCase cases[] = {
        {"fits", "hello", 6, 0, SQL_SUCCESS, "hello", 5},
        {"one byte short", "hello", 5, 0, SQL_SUCCESS_WITH_INFO, "hell", 5},
        {"room for the zero only", "hello", 1, 0, SQL_SUCCESS_WITH_INFO, "", 5},
        {"the rest after a cut", "hello", 6, 4, SQL_SUCCESS, "o", 1},
        {"nothing left", "hello", 6, 5, SQL_NO_DATA, "", 0},
        {"empty", "", 4, 0, SQL_SUCCESS, "", 0},
    };
    for (const CharCase& c : cases) {
        char buffer[16];
        // The fill makes a stray write visible at buffer[c.size]; sizes go up to 6, so that index
        // stays inside the array.
        std::memset(buffer, 'Z', sizeof buffer);
        SQLLEN length = -7;
        uint64_t consumed = 0;
        const Converted done = kvtodbc::toCType(SQL_C_CHAR, SQLV_TYPE_VARCHAR, c.text, c.text, buffer, c.size, &length,
                                                c.offset, &consumed);
        EXPECT_EQ(done.rc, c.rc) << c.what;
        // The buffer may still hold nothing but the fill, with no terminator for a string
        // comparison to stop at.
        if (done.rc == SQL_NO_DATA) continue;
        EXPECT_STREQ(buffer, c.expected) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        EXPECT_EQ(buffer[c.size], 'Z') << c.what << ": a byte past the buffer was written";
        if (done.rc == SQL_SUCCESS_WITH_INFO) EXPECT_STREQ(done.state, "01004") << c.what;
    }
}

TEST(KvtOdbcDriverConversion, NumbersDatesAndTheirRefusals) {
    // 32767 and 32768 test a short's limit from both sides. 01S07 is ODBC's warning for a cut
    // fraction, so the table compares states rather than return codes there.
    struct Case {
        SQLSMALLINT cType;
        const char* text;
        const char* state;  // null: success
    } cases[] = {
        {SQL_C_SSHORT, "32767", nullptr},      {SQL_C_SSHORT, "32768", "22003"},
        {SQL_C_SLONG, "-2147483648", nullptr}, {SQL_C_ULONG, "-1", "22003"},
        {SQL_C_SBIGINT, "12.5", "01S07"},      {SQL_C_SLONG, "abc", "22018"},
        {SQL_C_DOUBLE, "1.5e300", nullptr},    {SQL_C_FLOAT, "1e300", "22003"},
        {SQL_C_TYPE_DATE, "2024-02-29", nullptr}, {SQL_C_TYPE_DATE, "2024-13-01", "22007"},
        {SQL_C_TYPE_TIME, "12:34:56", nullptr},   {SQL_C_TYPE_TIMESTAMP, "2024-01-02 03:04:05.123456", nullptr},
        {SQL_C_TYPE_TIMESTAMP, "yesterday", "22007"},
    };
    for (const Case& c : cases) {
        unsigned char buffer[64] = {};
        SQLLEN length = 0;
        const Converted done = kvtodbc::toCType(c.cType, SQLV_TYPE_VARCHAR, c.text, c.text, buffer, sizeof buffer,
                                                &length, 0, nullptr);
        if (!c.state) EXPECT_EQ(done.rc, SQL_SUCCESS) << c.text << " " << (done.state ? done.state : "");
        else EXPECT_STREQ(done.state, c.state) << c.text;
    }
    // The table checks outcomes, this part the fields: fraction counts billionths of a second, so
    // .123456 becomes 123456000.
    SQL_TIMESTAMP_STRUCT ts{};
    SQLLEN length = 0;
    kvtodbc::toCType(SQL_C_TYPE_TIMESTAMP, SQLV_TYPE_TIMESTAMP, "2024-01-02 03:04:05.123456", "", &ts, sizeof ts,
                     &length, 0, nullptr);
    EXPECT_EQ(ts.year, 2024);
    EXPECT_EQ(ts.second, 5);
    EXPECT_EQ(ts.fraction, 123456000u);
}

TEST(KvtOdbcDriverConversion, NumericIsExactBothWays) {
    SQL_NUMERIC_STRUCT n{};
    SQLLEN length = 0;
    // These 29 digits exceed a double's precision, so a detour through floating point would change
    // the text.
    ASSERT_EQ(kvtodbc::toCType(SQL_C_NUMERIC, SQLV_TYPE_DECIMAL, "-1234567890123456789012345.6789", "", &n, sizeof n,
                               &length, 0, nullptr).rc,
              SQL_SUCCESS);
    // In SQL_NUMERIC_STRUCT a sign of 0 means negative.
    EXPECT_EQ(n.sign, 0);
    EXPECT_EQ(n.scale, 4);
    sf::Parameter p;
    Converted failure;
    ASSERT_TRUE(kvtodbc::parameterOf(SQL_C_NUMERIC, SQL_DECIMAL, &n, sizeof n, p, failure));
    EXPECT_EQ(p.bytes, "-1234567890123456789012345.6789");
    // A packed decimal's text: DECIMAL(5,2) -12.50.
    const std::string packed = {'\x01', '\x25', '\x0D'};
    std::string text;
    // The bytes hold the digits 0 1 2 5 0 and the sign D, minus; scale 2, passed before precision
    // 5, sets the point.
    ASSERT_TRUE(kvtodbc::textOfValue(SQLV_TYPE_DECIMAL, 2, 5, packed, text));
    EXPECT_EQ(text, "-12.50");
}

TEST(KvtOdbcDriverConversion, WideCharactersAreUtf16BothWays) {
    const std::string text = "K\xC3\xA4se \xF0\x9F\x98\x80";  // a letter with a mark and one outside the BMP
    char16_t buffer[16] = {};
    SQLLEN length = 0;
    ASSERT_EQ(kvtodbc::toCType(SQL_C_WCHAR, SQLV_TYPE_VARCHAR, text, text, buffer, sizeof buffer, &length, 0, nullptr).rc,
              SQL_SUCCESS);
    // Length is in bytes: five characters of one UTF-16 unit and a surrogate pair make 7 units, 14
    // bytes.
    EXPECT_EQ(length, SQLLEN(7 * 2));
    sf::Parameter p;
    Converted failure;
    ASSERT_TRUE(kvtodbc::parameterOf(SQL_C_WCHAR, SQL_WVARCHAR, buffer, length, p, failure));
    EXPECT_EQ(p.bytes, text);
}

TEST(KvtOdbcDriverFuzzCorpus, EveryInputKeepsTheReadersRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/odbcframes")) {
        const OdbcFramesCheck result = checkOdbcFramesInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    // These floors stop an empty corpus, or a reader that refuses everything, from passing
    // unnoticed.
    EXPECT_GT(accepted, 10);
    EXPECT_GT(refused, 5);
}

}  // namespace
