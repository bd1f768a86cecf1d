// The tests of libtoolsjni.so in the real-JVM host of platform/jni: the
// machine runs with the library's jar and the tests' jar on its class path
// and the library's folder as its library path (ToolsJvm.cpp registers it).
// Natives are called through Java, as the tools call them.
#pragma once

#include <jni.h>

#include <string>
#include <utility>
#include <vector>

#include "JvmTestHost.h"
#include "ScratchFolder.h"

namespace toolsjnitest {

class ToolsJvmTest : public jni::testhost::JvmTest {
protected:
    // A new object of the class by its constructor without arguments.
    jobject newObject(const char* className);
    // Calls a method of an object (or with a null object, a static one of
    // the class) and gives its result; a Java exception fails the test.
    jobject callObject(jobject object, const char* className, const char* method, const char* signature, ...);
    jint callInt(jobject object, const char* className, const char* method, const char* signature, ...);
    // The UTF-8 form of a Java string; "(null)" for null.
    std::string textOf(jobject string);
    // A field of an object.
    std::string stringField(jobject object, const char* name);
    jint intField(jobject object, const char* name);
};

struct JavaRunEnd {
    int status = -1;
    std::string out, err;
};
// Runs the tests' Java program `mainClass` under the java launcher as a
// process of its own (-Xcheck:jni), with the arguments and the variables
// added to its environment (and the launcher's own under a sanitizer; a
// preload given comes after the launcher's), and awaits its end (bounded).
JavaRunEnd runJava(const zqtest::ScratchFolder& folder, const std::string& mainClass,
                   const std::vector<std::string>& arguments,
                   const std::vector<std::pair<std::string, std::string>>& variables = {});

}  // namespace toolsjnitest
