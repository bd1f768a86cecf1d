// The natives of the tools' environment: the instance's name and node type
// (CommonInstanceImpl), the install and instance folders
// (DefaultClientInstance).
#include <cctype>
#include <cstring>

#include "JavaText.h"
#include "com_jqz_kvt_common_objmodels_dbobjs_CommonInstanceImpl.h"
#include "com_jqz_kvt_common_objmodels_dbobjs_DefaultClientInstance.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlf.h"
#include "sqlo.h"
#include "sqloinst.h"
#include "toolsapi.h"

namespace {

// The caller id of the application data's set-up by the folders' natives.
constexpr int kToolsAppData = 950801;
// The node type's parameter and the request's flag for the database manager's configuration.
constexpr int32_t kNodeTypeToken = 100;
constexpr int32_t kDbmConfiguration = 2;

using FolderCall = int (*)(int, char*);

jstring folder(JNIEnv* env, FolderCall call) {
    sqlo_create_init_app_data(kToolsAppData);
    char path[SQLO_PATH_SIZE] = {};
    // A folder that cannot be had is the empty text.
    if (call(SQLO_THIS_INSTANCE, path) != 0) path[0] = '\0';
    return jni::createJavaString(env, path);
}

}  // namespace

JNIEXPORT jstring JNICALL Java_com_jqz_kvt_common_objmodels_dbobjs_CommonInstanceImpl_getKVTINSTANCE(JNIEnv* env,
                                                                                                     jobject) {
    struct sqlca ca;
    // The name area of the instance and some room: a name has at most 8 characters.
    char name[50] = {};
    if (toolsjni::toolsInitApi(&ca) == 0 && sqlogins(name) == 0)
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    else
        name[0] = '\0';
    return jni::createJavaString(env, name);
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_common_objmodels_dbobjs_CommonInstanceImpl_getNodeTypeFromCfg(JNIEnv*,
                                                                                                     jobject) {
    struct sqlca ca;
    sqloinca(&ca);
    // Left at 0 when the request fails: the request writes its value only on success.
    uint16_t nodeType = 0;
    kvtCfgItem item{.token = kNodeTypeToken, .ptrvalue = reinterpret_cast<char*>(&nodeType), .flags = 0};
    kvtCfgRequest request{.numItems = 1, .items = &item, .flags = kDbmConfiguration, .dbname = nullptr};
    kvtCfgGet(SQLE_API_VERSION, &request, &ca);
    return static_cast<jint>(nodeType);
}

JNIEXPORT jstring JNICALL Java_com_jqz_kvt_common_objmodels_dbobjs_DefaultClientInstance_getKVTPath(JNIEnv* env,
                                                                                                   jobject) {
    return folder(env, sqloInstallPath);
}

JNIEXPORT jstring JNICALL
Java_com_jqz_kvt_common_objmodels_dbobjs_DefaultClientInstance_getKVTInstancePath(JNIEnv* env, jobject) {
    return folder(env, sqloInstancePath);
}
