// The native of kvt_zq_com.ZQEnv: a variable of the process's environment.
// The name and the value are converted whole, however long (UTF-8, invalid
// sequences as U+FFFD); an unset variable and an empty one are both "".
#include <cstdlib>

#include "kinds.h"
#include "kvt_zq_com_ZQEnv.h"
#include "utf8.h"

namespace {

constexpr auto variable = [](const ZQSTRING& name) -> ZQSTRING {
    // No variable has an empty name or one with '=' (getenv would match the
    // part of an entry before its value's first '=').
    if (name.empty() || name.find(u'=') != ZQSTRING::npos) return {};
    const char* value = std::getenv(rw::utf16ToUtf8(name).c_str());
    return value ? ZQSTRING(rw::utf8ToUtf16(value)) : ZQSTRING();
};

}  // namespace

extern "C" JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQEnv_getenv(JNIEnv* env, jclass cls, jstring name) {
    return qmdjni::text<qmdjni::ZQEnv, variable>(env, cls, name);
}
