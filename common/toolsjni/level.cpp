// KVTLevel.setKVTLevelInfo: the product's level record into the level
// object's fields, in the record's order.
#include <cstring>
#include <string>

#include "JavaText.h"
#include "com_jqz_kvt_common_objmodels_dbobjs_KVTLevel.h"
#include "sqle.h"

namespace {

// The product id that every level object receives.
constexpr const char* kProductId = "SQL08015";

// A text field of the record: its bytes up to the first zero, at most its width.
template <std::size_t N>
std::string textOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Sets one field; false when the class lacks it (NoSuchFieldError pending)
// or the string cannot be made.
bool setInt(JNIEnv* env, jobject level, jclass cls, const char* name, jint value) {
    jfieldID id = env->GetFieldID(cls, name, "I");
    if (!id) return false;
    env->SetIntField(level, id, value);
    return true;
}

bool setText(JNIEnv* env, jobject level, jclass cls, const char* name, const std::string& value) {
    jfieldID id = env->GetFieldID(cls, name, "Ljava/lang/String;");
    if (!id) return false;
    jstring text = jni::createJavaString(env, value);
    if (!text) return false;
    env->SetObjectField(level, id, text);
    env->DeleteLocalRef(text);
    return true;
}

}  // namespace

JNIEXPORT jint JNICALL Java_com_jqz_kvt_common_objmodels_dbobjs_KVTLevel_setKVTLevelInfo(JNIEnv* env,
                                                                                        jobject level) {
    sqle_level_info info{};
    if (const int rc = sqleGetLevelInfo(SQLE_LEVEL_VERSION, &info)) return rc;
    jclass cls = env->GetObjectClass(level);
    // In the record's order; the first field that fails leaves its error pending.
    (void)(setInt(env, level, cls, "instanceWordWidth", info.instance_word_width) &&
           setText(env, level, cls, "productid", kProductId) &&
           setText(env, level, cls, "internalReleaseNum", textOf(info.internal_release)) &&
           setText(env, level, cls, "pad", textOf(info.pad)) &&
           setText(env, level, cls, "KVTvrmf", textOf(info.version_text)) &&
           setText(env, level, cls, "bldLevel", textOf(info.build_level)) &&
           setText(env, level, cls, "ptf", textOf(info.fix_text)) &&
           setInt(env, level, cls, "fixpackNum", info.fixpack_num) &&
           setText(env, level, cls, "fixpackNumStr", textOf(info.fixpack_text)) &&
           setInt(env, level, cls, "dateAsInt", info.build_date));
    env->DeleteLocalRef(cls);
    return 0;
}
