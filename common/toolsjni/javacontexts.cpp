#include "javacontexts.h"

#include <limits>

#include "HandleTable.h"

namespace toolsjni {

namespace {

constexpr jni::Tag kContextTag{"client-API context"};

jni::HandleTable& contexts() {
    static jni::HandleTable table;
    return table;
}

}  // namespace

jlong contextHandle(void* ctx) { return contexts().put(ctx, kContextTag); }

void* contextOf(jlong handle) {
    if (handle <= 0 || handle > std::numeric_limits<jint>::max()) return nullptr;
    return contexts().find(static_cast<jint>(handle), kContextTag);
}

void retireContext(void* ctx) { contexts().retire(ctx); }

}  // namespace toolsjni
