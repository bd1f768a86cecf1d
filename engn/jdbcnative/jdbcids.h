// The classes and field ids of the connection natives (jdbcInitIds), looked
// up once per process (std::call_once) beside the library-wide state of
// jdbcstate.h (the SQLException class and the application code page),
// which they take from there.
#pragma once

#include <jni.h>

namespace jdbcnative {

struct JdbcIds {
    jclass integerClass = nullptr;          // java/lang/Integer, a global reference
    jfieldID integerValue = nullptr;        // its "value" I
    jclass connectionClass = nullptr;       // com/jqz/kvt/vnx/uw/UWConnection
    jfieldID returnErrorCode = nullptr;     // returnErrorCode_ I
    jfieldID cmnMgr = nullptr;              // pCmnMgr_ J
    jfieldID serverFlag = nullptr;          // serverFlag_ C
};

// The ids, looked up at the first call; the client layer's application
// environment is initialised at every call (sqleuApplicationInit), as every
// connect does first.
const JdbcIds& jdbcInitIds(JNIEnv* env);

// Writes value into a java.lang.Integer holder (nothing for a null one).
void setIntegerValue(JNIEnv* env, jobject holder, jint value);

}  // namespace jdbcnative
