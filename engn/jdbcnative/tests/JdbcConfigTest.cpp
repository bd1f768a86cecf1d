// The driver's configuration natives and SQLConnectionError in the real-JVM
// host (`ctest -R 'JdbcConfig|JdbcConnectionError'`): the platform code and
// the build version (an array without room is left whole), and a record's
// sqlca turned into the SQL code, SQLSTATE and message that Java raises.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "JavaText.h"
#include "JdbcNativesTesting.h"
#include "JvmTestHost.h"
#include "com_jqz_kvt_vnx_t2_T2Configuration.h"
#include "com_jqz_kvt_vnx_uw_UWExceptionGenerator.h"
#include "sqlomsg.h"

namespace {

using namespace jdbctest;

class JdbcConfig : public jni::testhost::JvmTest {};

TEST_F(JdbcConfig, PlatformAndBuildVersion) {
    EXPECT_EQ(Java_com_jqz_kvt_vnx_t2_T2Configuration_nativeGetPlatform(jenv, nullptr), 2);

    jbyteArray version = byteArray(jenv, std::vector<unsigned char>(10, 0xEE));
    EXPECT_EQ(Java_com_jqz_kvt_vnx_t2_T2Configuration_getDriverDllBuildVersion(jenv, nullptr, version), 0);
    // Element 0 is the length, 6, and the digits 400003 fill elements 1 to 6. The 0xEE filler
    // shows that elements 7 to 9 were not written.
    EXPECT_EQ(bytesOf(jenv, version),
              (std::vector<unsigned char>{6, '4', '0', '0', '0', '0', '3', 0xEE, 0xEE, 0xEE}))
        << "the length, the text, the rest untouched";

    // The version takes 7 bytes, its length and 6 digits, so 6 elements is the largest array that
    // must be refused.
    for (size_t size : {0u, 6u}) {
        jbyteArray small = byteArray(jenv, std::vector<unsigned char>(size, 0xEE));
        EXPECT_EQ(Java_com_jqz_kvt_vnx_t2_T2Configuration_getDriverDllBuildVersion(jenv, nullptr, small), -1);
        EXPECT_EQ(bytesOf(jenv, small), std::vector<unsigned char>(size, 0xEE)) << size << " elements: nothing written";
    }
}

// Calls SQLConnectionError with output arrays as Java would and gathers what it wrote into an
// Outcome, so that the tests compare plain C++ values.
class JdbcConnectionError : public jni::testhost::JvmTest {
protected:
    struct Outcome {
        jint result = 0;
        jint sqlcode = 0;
        std::string sqlstate, message;
        std::vector<unsigned char> sqlca;
    };
    Outcome ask(jlong handle) {
        jclass stringClass = jenv->FindClass("java/lang/String");
        jobjectArray state = jenv->NewObjectArray(1, stringClass, nullptr);
        jobjectArray message = jenv->NewObjectArray(1, stringClass, nullptr);
        jintArray code = jenv->NewIntArray(1);
        jbyteArray ca = jenv->NewByteArray(136);
        jobject generator = newObject(jenv, "java/lang/Object");
        Outcome out;
        out.result = Java_com_jqz_kvt_vnx_uw_UWExceptionGenerator_SQLConnectionError(jenv, generator, handle, state,
                                                                                     message, code, ca);
        jenv->GetIntArrayRegion(code, 0, 1, &out.sqlcode);
        // An element that the native left alone is still null and reads as "(null)", which keeps
        // it apart from a message that was set to the empty text.
        auto text = [&](jobjectArray a) {
            auto s = static_cast<jstring>(jenv->GetObjectArrayElement(a, 0));
            return s ? jni::utf8FromUnits(unitsOf(s)) : std::string("(null)");
        };
        out.sqlstate = text(state);
        out.message = text(message);
        out.sqlca = bytesOf(jenv, ca);
        return out;
    }
    // The expected text comes from the message catalogue itself, so the test checks which message
    // was chosen and with which tokens, not a wording copied into the test.
    static std::string catalogueText(const sqlca& ca) {
        char text[1024] = {};
        sqlaintp_api(text, sizeof text, 0, "kvtsql.mo", &ca);
        return text;
    }
    // The length goes into sqlerrml and no terminator is copied, so the tokens may hold any byte,
    // such as the 0xFF between two of them. The text must fit sqlerrmc.
    static void setTokens(sqlca& ca, const std::string& tokens) {
        ca.sqlerrml = int16_t(tokens.size());
        std::memcpy(ca.sqlerrmc, tokens.data(), tokens.size());
    }
};

TEST_F(JdbcConnectionError, TheRecordsSqlcaBecomesCodeStateAndMessage) {
    TestRecord r;
    sqlca& ca = r.record->ca;
    ca.sqlcode = -969;
    // Ten bytes: "-30081", the separator 0xFF and "abc". The literal is in two pieces because the
    // compiler would take the letters after \xFF as further hex digits.
    setTokens(ca, std::string("-30081\xFF" "abc", 10));
    std::memcpy(ca.sqlstate, "58031", 5);
    Outcome out = ask(r.handle);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.sqlcode, -30081) << "the number that starts the first token";
    EXPECT_EQ(out.sqlstate, "58031");
    EXPECT_EQ(out.message, catalogueText(ca)) << "the message of -969";
    EXPECT_NE(out.message.find("-30081"), std::string::npos);
    EXPECT_EQ(std::memcmp(out.sqlca.data(), &ca, 136), 0) << "the raw sqlca";

    // A fresh sqlca drops the tokens of the case before, so 965 is asked with none.
    ca = sqlca{};
    ca.sqlcode = 965;
    std::memcpy(ca.sqlstate, "01000", 5);
    EXPECT_EQ(ask(r.handle).sqlcode, 965) << "+965 without tokens keeps its own code";

    ca = sqlca{};
    std::memcpy(ca.sqlstate, "00000", 5);
    out = ask(r.handle);
    EXPECT_EQ(out.sqlcode, 0);
    EXPECT_EQ(out.message, "The statement ran without error.") << "message 0 of the catalogue";
}

TEST_F(JdbcConnectionError, NoRecordGivesMinus99999AndAZeroedSqlca) {
    TestRecord stale;
    const jlong old = stale.handle;
    stale.release();
    // For connectionOf, 0, -5 and 1 << 40 lie outside 1 to 0x7FFFFFFF. The released handle and
    // 0x7FFFFFFF lie inside it, so only the table's lookup can refuse them.
    for (jlong handle : {jlong(0), old, jlong(0x7FFFFFFF), jlong(-5), jlong(1) << 40}) {
        SCOPED_TRACE(handle);
        const Outcome out = ask(handle);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.sqlcode, -99999);
        EXPECT_EQ(out.message, "");
        EXPECT_EQ(out.sqlca, std::vector<unsigned char>(136, 0)) << "never a read of another object";
    }
}

}  // namespace
