#include "arguments.h"

#include <new>

#include "qmdjni.h"

namespace qmdjni {

namespace {

// MyGetStringChars's buffer, given back however the conversion ends.
struct StringChars {
    const jchar* chars;
    ~StringChars() { MyReleaseStringChars(nullptr, nullptr, chars); }
};

}  // namespace

ZQSTRING textOf(JNIEnv* env, jstring string) {
    if (!string) return {};
    const StringChars copy{MyGetStringChars(env, string, nullptr)};
    if (!copy.chars) throw std::bad_alloc();
    // The buffer ends with a zero unit; the text ends at the first one.
    return ZQSTRING(reinterpret_cast<const char16_t*>(copy.chars));
}

}  // namespace qmdjni
