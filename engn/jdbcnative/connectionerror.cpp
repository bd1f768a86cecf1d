// UWExceptionGenerator.SQLConnectionError: a connection record's sqlca into
// what the Java side raises an SQLException from: the raw sqlca, the SQL
// code, the SQLSTATE and the message of the product's SQL catalogue.
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "com_jqz_kvt_vnx_uw_UWExceptionGenerator.h"
#include "connections.h"
#include "conversion.h"
#include "jdbcstate.h"
#include "kvtcli.h"
#include "sqlocp.h"
#include "sqlomsg.h"

namespace jdbcnative {

namespace {

constexpr const char* kCatalogue = "kvtsql.mo";
constexpr jint kNoRecordSqlcode = -99999;
constexpr std::size_t kSqlcaBytes = 136;
constexpr std::size_t kMessageText = 1024;   // the catalogue's text, UTF-8
constexpr std::size_t kMessageArea = 2048;   // the message, UTF-16 in the host's order
constexpr int kMessageCut = 1;

// The SQL code that Java gets: -969 and +965 carry the code of the failure
// they report as the number that starts their first token.
jint reportedSqlcode(const sqlca& ca, bool haveRecord) {
    if (!haveRecord) return kNoRecordSqlcode;
    if ((ca.sqlcode != -969 && ca.sqlcode != 965) || ca.sqlerrml <= 0) return ca.sqlcode;
    const std::size_t length = std::min<std::size_t>(std::size_t(ca.sqlerrml), sizeof ca.sqlerrmc);
    const char* end = static_cast<const char*>(std::memchr(ca.sqlerrmc, 0xFF, length));
    const std::string token(ca.sqlerrmc, end ? std::size_t(end - ca.sqlerrmc) : length);
    return static_cast<jint>(std::strtol(token.c_str(), nullptr, 10));
}

// The message into `area` (kMessageArea bytes) and its length in bytes:
// 0, kMessageCut, -1 (conversion failed) or the allocator's code.
int messageOf(const sqlca* ca, char* area, uint32_t& length) {
    length = 0;
    if (!ca) return 0;
    char text[kMessageText] = {};
    const uint32_t pair[2] = {kUtf8, kUtf8};
    if (ca->sqlcode != 0) {
        (void)sqlaintp_cpcv(text, sizeof text, 0, kCatalogue, ca, pair);
    } else {
        uint16_t written = 0;
        (void)sqlogmsg_noconv(kCatalogue, 0, nullptr, nullptr, text, sizeof text - 1, &written, 0, 0, pair);
    }
    const uint32_t textLength = uint32_t(strnlen(text, sizeof text));
    const uint32_t room = 2 * textLength + 2;
    void* temporary = nullptr;
    if (const int rc = CLI_memAllocJDBC(&temporary, room)) return rc;
    uint32_t produced = 0;
    int result = 0;
    if (jdbcConvertCodePage(text, textLength, static_cast<char*>(temporary), room, &produced, kUtf8,
                            kUtf16LittleEndian) < 0) {
        result = -1;
    } else if (produced < kMessageArea - 1) {
        std::memcpy(area, temporary, produced);
        area[produced] = area[produced + 1] = 0;
        length = produced;
    } else {
        std::memcpy(area, temporary, kMessageArea - 2);
        area[kMessageArea - 2] = area[kMessageArea - 1] = 0;
        length = kMessageArea - 2;
        result = kMessageCut;
    }
    CLI_memFreeJDBC(&temporary);
    return result;
}

jstring unitsString(JNIEnv* env, const char* bytes, uint32_t units) {
    jchar chars[kMessageArea / 2];
    std::memcpy(chars, bytes, 2 * std::size_t(units));
    return env->NewString(chars, jsize(units));
}

}  // namespace

}  // namespace jdbcnative

using namespace jdbcnative;

extern "C" JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWExceptionGenerator_SQLConnectionError(
    JNIEnv* env, jobject, jlong handle, jobjectArray sqlstate, jobjectArray message, jintArray sqlcode,
    jbyteArray sqlcaBytes) {
    uint32_t codepage = libraryState(env).applicationCodePage;
    sqlnls_countrycode country{};
    uint32_t current = 0;
    if (sqlogetcpcc(&country, &current) == 0) codepage = current;

    // A handle that names no record (0, stale, forged) reads a zeroed sqlca.
    const SQLEUC_CONNECTION* record = connectionOf(handle);
    sqlca ca{};
    if (record) ca = record->ca;
    static_assert(sizeof(sqlca) == kSqlcaBytes);
    if (sqlcaBytes)
        env->SetByteArrayRegion(sqlcaBytes, 0, std::min<jsize>(jsize(kSqlcaBytes), env->GetArrayLength(sqlcaBytes)),
                                reinterpret_cast<const jbyte*>(&ca));
    const jint code = reportedSqlcode(ca, record != nullptr);

    char state[12] = {};
    uint32_t stateLength = 0;
    (void)jdbcConvertCodePage(ca.sqlstate, 5, state, 10, &stateLength, codepage, kUtf16LittleEndian);

    static thread_local char area[kMessageArea];
    uint32_t messageLength = 0;
    const int result = messageOf(record ? &ca : nullptr, area, messageLength);
    if (result != 0 && result != kMessageCut) return result;

    jstring stateString = unitsString(env, state, std::min<uint32_t>(stateLength / 2, 5));
    if (env->ExceptionCheck() || !stateString) return -1;
    if (sqlstate && env->GetArrayLength(sqlstate) > 0) env->SetObjectArrayElement(sqlstate, 0, stateString);
    jstring messageString = unitsString(env, area, messageLength / 2);
    if (env->ExceptionCheck() || !messageString) return -1;
    if (message && env->GetArrayLength(message) > 0) env->SetObjectArrayElement(message, 0, messageString);
    if (env->ExceptionCheck()) return -1;
    if (sqlcode && env->GetArrayLength(sqlcode) > 0) env->SetIntArrayRegion(sqlcode, 0, 1, &code);
    return result;
}
