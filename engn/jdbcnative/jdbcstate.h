// The library-wide state of the JDBC natives: what every native needs of
// the process, made once (std::call_once) at the first native's call.
#pragma once

#include <jni.h>

#include <cstdint>

namespace jdbcnative {

struct LibraryState {
    jclass sqlException = nullptr;       // java/sql/SQLException, a global reference
    uint32_t applicationCodePage = 1208;  // the process's code page (sqlogetcpcc)
};

// The state; its first call looks it up with `env`.
const LibraryState& libraryState(JNIEnv* env);

}  // namespace jdbcnative
