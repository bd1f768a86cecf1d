// The Java natives' conversions and message factory in a virtual machine of
// the program's own, each beside a baseline doing the same work, in
// alternating rounds: jdbcConvertFromUCS2 against GetStringUTFChars and
// jdbcConvertToUCS2 against NewString on the same strings (goal: at least
// half the baseline's rate), and KVTMessageFactory.get from Java beside the
// same catalogue read into areas kept between calls (reported, no goal).
#include <jni.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "JavaText.h"
#include "JavaVm.h"
#include "benchratio.h"
#include "conversion.h"
#include "kvtcli.h"
#include "sqlomsg.h"
#include "targetpaths.h"

namespace {

// A JNIEnv may be used only on the thread it belongs to. main sets it before any benchmark runs,
// and the benchmarks use it on that same thread.
JNIEnv* env = nullptr;

// Names and texts as drivers pass them: ASCII, Latin, CJK, mixed, of 8 to 64 characters.
std::vector<std::string> sampleTexts() {
    std::vector<std::string> texts;
    // The escapes spell out UTF-8 bytes. A hex escape runs on to the first character that is not a
    // hex digit, so a letter from a to f directly after one would be swallowed.
    const char* const pieces[] = {"db2admin", "K\xC3\xB6nig", "\xE4\xB8\xAD\xE6\x96\x87", "SALES_2026",
                                  "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "user@host"};
    for (int i = 0; i < 64; ++i) {
        std::string text;
        // Text i joins i % 8 + 1 pieces, beginning at piece i % 6. For i = 9 that is two pieces,
        // at 3 and 4. The pattern repeats after 24 texts.
        for (int j = 0; j <= i % 8; ++j) text += pieces[(i + j) % 6];
        texts.push_back(text);
    }
    return texts;
}

// The three lists run in parallel: one index is one text in each form, so either side of a
// comparison gets its input ready made.
struct Strings {
    std::vector<jstring> java;       // global references
    std::vector<std::string> utf8;   // the same texts
    std::vector<std::u16string> units;
};

// Built on the first call and kept for the whole run, which requires env to be set by then.
const Strings& strings() {
    static const Strings made = [] {
        Strings s;
        for (const std::string& text : sampleTexts()) {
            jstring local = jni::createJavaString(env, text);
            // The global reference keeps the string alive and valid across all benchmarks; the
            // local one is given back at once.
            s.java.push_back(static_cast<jstring>(env->NewGlobalRef(local)));
            env->DeleteLocalRef(local);
            s.utf8.push_back(text);
            s.units.push_back(jni::unitsFromUtf8(text));
        }
        return s;
    }();
    return made;
}

// Called after the rounds rather than inside them, so the test for a pending exception adds
// nothing to the measured time.
void check(const char* what) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    std::fprintf(stderr, "%s threw\n", what);
    std::exit(2);
}

// A slice converts every string kPasses times.
constexpr int kPasses = 150, kSlices = 8;

void BM_FromJava(benchmark::State& state) {
    const Strings& s = strings();
    auto mine = [&] {
        for (int p = 0; p < kPasses; ++p)
            for (jstring text : s.java) {
                void* block = jdbcnative::jdbcConvertFromUCS2(env, text, jdbcnative::kUtf8);
                benchmark::DoNotOptimize(block);
                // Each converted block is released within the loop, just as the baseline releases
                // its characters, so both sides pay for obtaining and freeing.
                CLI_memFreeJDBC(&block);
            }
    };
    auto theirs = [&] {
        for (int p = 0; p < kPasses; ++p)
            for (jstring text : s.java) {
                // The JVM returns modified UTF-8 here. It differs from standard UTF-8 only for
                // zero characters and those beyond 16 bits, and the samples contain neither.
                const char* chars = env->GetStringUTFChars(text, nullptr);
                benchmark::DoNotOptimize(chars);
                env->ReleaseStringUTFChars(text, chars);
            }
    };
    zqtest::warmUp(std::chrono::milliseconds(100), mine, theirs);
    // One slice is 150 passes over 64 strings, or 9,600 conversions. The empty function is there
    // because neither side leaves anything to undo.
    zqtest::slicedRounds(state, static_cast<double>(kPasses * s.java.size()), kSlices, mine, theirs, [] {});
    check("the conversions from Java");
}

void BM_ToJava(benchmark::State& state) {
    const Strings& s = strings();
    auto mine = [&] {
        for (int p = 0; p < kPasses; ++p)
            for (const std::string& text : s.utf8) {
                uint32_t count = 0;
                // The length goes in as 16 bits; the longest sample, text 15 with eight pieces,
                // has 67 bytes.
                jstring made = jdbcnative::jdbcConvertToUCS2(env, text.data(), static_cast<uint16_t>(text.size()),
                                                             jdbcnative::kUtf8, 0, &count);
                // No Java method returns here to release local references, so without this 9,600
                // of them would pile up in every slice.
                env->DeleteLocalRef(made);
            }
    };
    auto theirs = [&] {
        for (int p = 0; p < kPasses; ++p)
            for (const std::u16string& units : s.units) {
                // The length counts UTF-16 units, not bytes. The units were made beforehand, so
                // the baseline's time includes no decoding of UTF-8.
                jstring made = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
                env->DeleteLocalRef(made);
            }
    };
    zqtest::warmUp(std::chrono::milliseconds(100), mine, theirs);
    zqtest::slicedRounds(state, static_cast<double>(kPasses * s.utf8.size()), kSlices, mine, theirs, [] {});
    check("the conversions to Java");
}

constexpr int kMessages = 50;

void BM_MessageFactory(benchmark::State& state) {
    // With no Java caller on the stack, FindClass asks the system class loader, so the class must
    // be on the class path main passes.
    jclass factory = env->FindClass("com/jqz/kvt/common/msgs/KVTMessageFactory");
    // Checked at once, since the lookups that follow need a valid class and no pending exception.
    check("FindClass KVTMessageFactory");
    const jmethodID get = env->GetStaticMethodID(factory, "get", "(III[Ljava/lang/String;)Ljava/lang/String;");
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray tokens = env->NewObjectArray(2, stringClass, nullptr);
    env->SetObjectArrayElement(tokens, 0, env->NewStringUTF("SALES"));
    env->SetObjectArrayElement(tokens, 1, env->NewStringUTF("INST1"));
    // The baseline's areas, kept between calls; its tokens as the factory passes them.
    std::vector<char> area(131072);
    // Each length must equal that of the token at the same index in texts; the nine unused entries
    // are zero and null.
    const uint16_t lengths[11] = {5, 5};
    const char* texts[11] = {"SALES", "INST1"};
    auto mine = [&] {
        for (int i = 0; i < kMessages; ++i) {
            jobject text = env->CallStaticObjectMethod(factory, get, 1, 2100, 0, tokens);
            env->DeleteLocalRef(text);
        }
    };
    auto theirs = [&] {
        for (int i = 0; i < kMessages; ++i) {
            uint16_t length = 0;
            const int rc = sqlogmsg_noconv("kvtsr.mo", 2100, lengths, texts, area.data(), static_cast<int>(area.size()),
                                           &length, 0, 0, nullptr);
            // A positive result is taken as the length of the text in the area. Zero or a negative
            // one gives an empty string, so text left from an earlier call is not picked up.
            jstring text = jni::createJavaString(env, std::string_view(area.data(), rc > 0 ? rc : 0));
            env->DeleteLocalRef(text);
        }
    };
    zqtest::warmUp(std::chrono::milliseconds(100), mine, theirs);
    zqtest::slicedRounds(state, kMessages, 4, mine, theirs, [] {});
    check("KVTMessageFactory.get");
}

}  // namespace

int main(int argc, char** argv) {
    JavaVM* vm = nullptr;
    // The class path serves FindClass and the library path lets Java code load its native library.
    env = jni::startJavaVm(&vm, {std::string("-Djava.class.path=") + TOOLSJNI_BENCH_CLASSPATH,
                                 std::string("-Djava.library.path=") + TOOLSJNI_BENCH_FOLDER, "-XX:-UsePerfData",
                                 "-Xmx256m"});
    if (!env) {
        std::fprintf(stderr, "the virtual machine could not be started\n");
        return 2;
    }
    // Registered under the plain names that the comparisons below look up, and only once the
    // virtual machine is running.
    benchmark::RegisterBenchmark("BM_FromJava", BM_FromJava);
    benchmark::RegisterBenchmark("BM_ToJava", BM_ToJava);
    benchmark::RegisterBenchmark("BM_MessageFactory", BM_MessageFactory);
    return zqtest::runWithRatios(
        argc, argv,
        {{"jdbcConvertFromUCS2 against GetStringUTFChars", {"BM_FromJava", "class_per_s"}, {"BM_FromJava", "raw_per_s"}, 0.5},
         {"jdbcConvertToUCS2 against NewString", {"BM_ToJava", "class_per_s"}, {"BM_ToJava", "raw_per_s"}, 0.5},
         {"KVTMessageFactory.get against the catalogue read into kept areas",
          {"BM_MessageFactory", "class_per_s"},
          {"BM_MessageFactory", "raw_per_s"}}});
}
