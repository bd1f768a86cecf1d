#include "ToolsJvm.h"

#include <algorithm>
#include <cstdarg>
#include <sstream>

#include "JavaText.h"
#include "programrun.h"
#include "targetpaths.h"

namespace toolsjnitest {

namespace {

[[maybe_unused]] testing::Environment* const environment = jni::testhost::addJvmEnvironment({
    .options = {std::string("-Djava.class.path=") + TOOLSJNI_CLASSPATH,
                std::string("-Djava.library.path=") + TOOLSJNI_FOLDER + ":" + JDBCNATIVE_FOLDER},
});

jmethodID methodOf(JNIEnv* env, jobject object, jclass cls, const char* method, const char* signature) {
    return object ? env->GetMethodID(cls, method, signature) : env->GetStaticMethodID(cls, method, signature);
}

}  // namespace

jobject ToolsJvmTest::newObject(const char* className) {
    jclass cls = findClass(className);
    if (!cls) return nullptr;
    jobject object = jenv->NewObject(cls, jenv->GetMethodID(cls, "<init>", "()V"));
    if (!object) ADD_FAILURE() << "new " << className << ": " << takeException();
    return object;
}

jobject ToolsJvmTest::callObject(jobject object, const char* className, const char* method, const char* signature,
                                 ...) {
    jclass cls = findClass(className);
    jmethodID id = cls ? methodOf(jenv, object, cls, method, signature) : nullptr;
    if (!id) {
        ADD_FAILURE() << "no method " << method << signature << ": " << takeException();
        return nullptr;
    }
    va_list args;
    va_start(args, signature);
    jobject result = object ? jenv->CallObjectMethodV(object, id, args) : jenv->CallStaticObjectMethodV(cls, id, args);
    va_end(args);
    if (jenv->ExceptionCheck()) ADD_FAILURE() << method << " threw " << takeException();
    return result;
}

jint ToolsJvmTest::callInt(jobject object, const char* className, const char* method, const char* signature, ...) {
    jclass cls = findClass(className);
    jmethodID id = cls ? methodOf(jenv, object, cls, method, signature) : nullptr;
    if (!id) {
        ADD_FAILURE() << "no method " << method << signature << ": " << takeException();
        return -1;
    }
    va_list args;
    va_start(args, signature);
    const jint result = object ? jenv->CallIntMethodV(object, id, args) : jenv->CallStaticIntMethodV(cls, id, args);
    va_end(args);
    if (jenv->ExceptionCheck()) ADD_FAILURE() << method << " threw " << takeException();
    return result;
}

std::string ToolsJvmTest::textOf(jobject string) {
    if (!string) return "(null)";
    return jni::utf8FromUnits(unitsOf(static_cast<jstring>(string)));
}

std::string ToolsJvmTest::stringField(jobject object, const char* name) {
    jclass cls = jenv->GetObjectClass(object);
    jfieldID id = jenv->GetFieldID(cls, name, "Ljava/lang/String;");
    if (!id) {
        ADD_FAILURE() << "no field " << name << ": " << takeException();
        return {};
    }
    return textOf(jenv->GetObjectField(object, id));
}

jint ToolsJvmTest::intField(jobject object, const char* name) {
    jclass cls = jenv->GetObjectClass(object);
    jfieldID id = jenv->GetFieldID(cls, name, "I");
    if (!id) {
        ADD_FAILURE() << "no field " << name << ": " << takeException();
        return -1;
    }
    return jenv->GetIntField(object, id);
}

JavaRunEnd runJava(const zqtest::ScratchFolder& folder, const std::string& mainClass,
                   const std::vector<std::string>& arguments,
                   const std::vector<std::pair<std::string, std::string>>& variables) {
    std::vector<std::pair<std::string, std::string>> all;
    std::stringstream launcher(ZQ_JAVA_LAUNCHER_ENVIRONMENT);
    for (std::string entry; std::getline(launcher, entry, '|');)
        if (const auto eq = entry.find('='); eq != std::string::npos) all.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    for (const auto& [name, value] : variables) {
        // A preload of the caller's comes after the launcher's (the sanitizer's runtime first).
        auto same = std::find_if(all.begin(), all.end(), [&](const auto& entry) { return entry.first == name; });
        if (name == "LD_PRELOAD" && same != all.end())
            same->second += ":" + value;
        else
            all.emplace_back(name, value);
    }
    std::vector<std::string> args = {ZQ_JAVA_LAUNCHER, "-Xcheck:jni", "-XX:-UsePerfData", "-Xmx128m",
                                     std::string("-Djava.library.path=") + TOOLSJNI_FOLDER, "-cp", TOOLSJNI_CLASSPATH,
                                     mainClass};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const zqtest::ProgramRun run(folder, mainClass);
    const zqtest::ProgramEnd end = run.run(args, all);
    return {end.status, end.out, end.err};
}

}  // namespace toolsjnitest
