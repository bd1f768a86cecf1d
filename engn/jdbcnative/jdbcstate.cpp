#include "jdbcstate.h"

#include <mutex>

#include "sqlocp.h"

namespace jdbcnative {

const LibraryState& libraryState(JNIEnv* env) {
    static std::once_flag made;
    static LibraryState state;
    // Two first natives at once: one looks up, the other waits for it.
    std::call_once(made, [env] {
        if (jclass found = env->FindClass("java/sql/SQLException")) {
            state.sqlException = static_cast<jclass>(env->NewGlobalRef(found));
            env->DeleteLocalRef(found);
        }
        uint32_t codepage = 0;
        sqlnls_countrycode country{};
        if (sqlogetcpcc(&country, &codepage) == 0) state.applicationCodePage = codepage;
    });
    return state;
}

}  // namespace jdbcnative
