// The start of a program's one Java virtual machine, for the JNI libraries'
// test hosts and benchmarks. Each names its own options.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace jni {

// Starts the virtual machine on the calling thread with the options
// ("-Djava.class.path=...", "-Xcheck:jni", ...) and the hooks (options whose
// extraInfo is a function: "vfprintf", "exit", "abort"). The environment of
// the calling thread, with *vm the machine; null when it did not start.
JNIEnv* startJavaVm(JavaVM** vm, const std::vector<std::string>& options,
                    const std::vector<JavaVMOption>& hooks = {});

}  // namespace jni
