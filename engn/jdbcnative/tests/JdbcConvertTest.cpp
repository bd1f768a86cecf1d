// The JDBC natives' conversions in the real-JVM host of platform/jni
// (`ctest -R JdbcConvert`): Java strings to byte texts and back, whole
// whatever room they take (non-ASCII names, supplementary characters), the
// exceptions of missing tables and of memory shortage, and the buffer
// conversion with its UTF-16 swap.
#include <gtest/gtest.h>

#include <string>

#include "JavaText.h"
#include "JvmTestHost.h"
#include "conversion.h"
#include "kvtcli.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "targetpaths.h"

namespace {

using namespace jdbcnative;

[[maybe_unused]] testing::Environment* const environment = jni::testhost::addJvmEnvironment({
    .options = {std::string("-Djava.class.path=") + JDBCNATIVE_CLASSPATH},
});

class JdbcConvert : public jni::testhost::JvmTest {
protected:
    void TearDown() override {
        kvtFaultReset();
        jni::testhost::JvmTest::TearDown();
    }
    // The text of a converted block, which is freed.
    std::string taken(char* block) {
        if (!block) return "(null)";
        std::string text(block);
        void* p = block;
        CLI_memFreeJDBC(&p);
        return text;
    }
    std::string fromJava(const std::string& utf8, uint32_t codepage = kUtf8) {
        return taken(jdbcConvertFromUCS2(jenv, jni::createJavaString(jenv, utf8), codepage));
    }
    // The message of the pending SQLException, which is cleared; empty for none.
    std::string pendingMessage() {
        jthrowable thrown = jenv->ExceptionOccurred();
        if (!thrown) return "";
        jenv->ExceptionClear();
        jclass cls = jenv->FindClass("java/lang/Throwable");
        auto message = static_cast<jstring>(
            jenv->CallObjectMethod(thrown, jenv->GetMethodID(cls, "getMessage", "()Ljava/lang/String;")));
        if (jenv->ExceptionCheck()) return "(getMessage threw)";
        jclass sqlException = jenv->FindClass("java/sql/SQLException");
        EXPECT_TRUE(jenv->IsInstanceOf(thrown, sqlException));
        return jni::utf8FromUnits(unitsOf(message));
    }
};

TEST_F(JdbcConvert, EmptyAndNullStringsConvertToNoText) {
    EXPECT_EQ(taken(jdbcConvertFromUCS2(jenv, nullptr, kUtf8)), "(null)");
    EXPECT_EQ(fromJava(""), "(null)");
    uint32_t count = 99;
    jstring empty = jdbcConvertToUCS2(jenv, "", 0, kUtf8, 0, &count);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(jenv->GetStringLength(empty), 0);
}

TEST_F(JdbcConvert, NonAsciiTextsAreWholeNeverCut) {
    // Ten characters of U+0800 to U+FFFF: 30 bytes of UTF-8, not the 20 of twice the length.
    std::string ten;
    for (const char* c : {"\xE0\xA0\x80", "\xE4\xB8\xAD", "\xE6\x96\x87", "\xEF\xBF\xBF", "\xE3\x81\x82",
                          "\xEA\xB0\x80", "\xE2\x82\xAC", "\xE4\xB8\x80", "\xE5\xAD\x97", "\xED\x9F\xBB"})
        ten += c;
    const std::string converted = fromJava(ten);
    EXPECT_EQ(converted.size(), 30u);
    EXPECT_EQ(converted, ten);
    // A character outside the first plane goes and comes back.
    const std::string wide = "a\xF0\x9F\x98\x80z";
    EXPECT_EQ(fromJava(wide), wide);
    uint32_t count = 0;
    jstring back = jdbcConvertToUCS2(jenv, wide.data(), static_cast<uint16_t>(wide.size()), kUtf8, 0, &count);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(unitsOf(back), u"a\U0001F600z");
    EXPECT_EQ(count, 8u) << "four UTF-16 units";
    // To a single-byte code page, and a character it lacks as its substitute.
    EXPECT_EQ(fromJava("\xC3\xA9", 819), "\xE9");
}

TEST_F(JdbcConvert, ACodePageWithoutTablesLeavesTheExceptionPending) {
    constexpr uint32_t kNoTables = 65001;
    EXPECT_EQ(jdbcConvertToUCS2(jenv, "abc", 3, kNoTables, 0, nullptr), nullptr);
    EXPECT_EQ(pendingMessage(), "Code page conversion tables do not exist");
    // The other way: the empty text, the exception pending.
    EXPECT_EQ(fromJava("abc", kNoTables), "");
    EXPECT_EQ(pendingMessage(), "Code page conversion tables do not exist");
    jdbcCheckConversion(jenv, static_cast<int>(SQLO_CP_TABLES_NOT_LOADED));
    EXPECT_EQ(pendingMessage(), "Code page conversion tables are not loaded");
    for (int status : {0, static_cast<int>(SQLO_CP_SUBSTITUTED), static_cast<int>(SQLO_CP_TRUNCATED)}) {
        jdbcCheckConversion(jenv, status);
        EXPECT_EQ(pendingMessage(), "") << status;
    }
}

TEST_F(JdbcConvert, MemoryShortageThrowsTheMessageOfTheAreaThatFailed) {
    // Once first, so that the library's state and the CLI's pool stand and
    // the counted allocations are the conversion's own.
    for (const uint32_t codepage : {kUtf8, 819u}) {
        EXPECT_EQ(fromJava("warm", codepage), "warm");
        EXPECT_NE(jdbcConvertToUCS2(jenv, "warm", 4, codepage, 0, nullptr), nullptr);
    }
    // Texts longer than the ones converted on the stack, to UTF-8 and to another code page.
    const std::string longer(1000, 'x');
    for (const uint32_t codepage : {kUtf8, 819u}) {
        kvtFaultFailAllocation(1, nullptr, 0);
        EXPECT_EQ(fromJava(longer, codepage), "(null)");
        EXPECT_EQ(pendingMessage(), "Not enough memory, in jdbcConvertFromUCS2, inputBuf");
        kvtFaultFailAllocation(2, nullptr, 0);
        EXPECT_EQ(fromJava(longer, codepage), "(null)");
        EXPECT_EQ(pendingMessage(), "Not enough memory, in jdbcConvertFromUCS2, outBuf");
    }
    // A short text's output block still comes from the allocator.
    kvtFaultFailAllocation(1, nullptr, 0);
    EXPECT_EQ(fromJava("abc"), "(null)");
    EXPECT_EQ(pendingMessage(), "Not enough memory, in jdbcConvertFromUCS2, outBuf");
    for (const uint32_t codepage : {kUtf8, 819u}) {
        kvtFaultFailAllocation(1, nullptr, 0);
        EXPECT_EQ(jdbcConvertToUCS2(jenv, longer.data(), static_cast<uint16_t>(longer.size()), codepage, 0, nullptr),
                  nullptr);
        EXPECT_EQ(pendingMessage(), "Not enough memory, in jdbcConvertToUCS2, inputBuf");
    }
}

TEST_F(JdbcConvert, BufferConversionSwapsUtf16AndBoundsItsRoom) {
    char swapped[8] = {};
    uint32_t produced = 0;
    EXPECT_EQ(jdbcConvertCodePage("A\0B\0", 4, swapped, sizeof swapped, &produced, kUtf16LittleEndian, kUtf16BigEndian), 0);
    EXPECT_EQ(produced, 4u);
    EXPECT_EQ(std::string(swapped, 4), std::string("\0A\0B", 4));
    // No room for all: the whole units that fit, partial.
    char two[2] = {};
    EXPECT_EQ(jdbcConvertCodePage("A\0B\0", 4, two, sizeof two, &produced, kUtf16LittleEndian, kUtf16BigEndian), 1);
    EXPECT_EQ(produced, 2u);
    EXPECT_EQ(jdbcConvertCodePage("", 0, two, sizeof two, &produced, kUtf8, kUtf16BigEndian), 0);
    EXPECT_EQ(produced, 0u);
    char area[16] = {};
    EXPECT_EQ(jdbcConvertCodePage("\xC3\xA9t\xC3\xA9", 5, area, sizeof area, &produced, kUtf8, 819), 0);
    EXPECT_EQ(std::string(area, produced), "\xE9t\xE9");
    EXPECT_EQ(jdbcConvertCodePage("\xC3\xA9t\xC3\xA9", 5, area, 2, &produced, kUtf8, 819), 1);
    EXPECT_EQ(produced, 2u);
    EXPECT_EQ(jdbcConvertCodePage("abc", 3, area, sizeof area, &produced, kUtf8, 65001), -1);
    EXPECT_EQ(produced, 0u);
}

}  // namespace
