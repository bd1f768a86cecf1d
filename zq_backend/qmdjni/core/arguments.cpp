#include "arguments.h"

#include <string.h>

#include <new>

#include "qmdjni.h"

namespace qmdjni {

namespace {

// MyGetStringChars's buffer, given back however the conversion ends; its
// first `wiped` units zeroed first.
struct StringChars {
    const jchar* chars;
    std::size_t wiped = 0;
    ~StringChars() {
        if (chars) explicit_bzero(const_cast<jchar*>(chars), wiped * sizeof(jchar));
        MyReleaseStringChars(nullptr, nullptr, chars);
    }
};

}  // namespace

ZQSTRING textOf(JNIEnv* env, jstring string) {
    if (!string) return {};
    const StringChars copy{MyGetStringChars(env, string, nullptr)};
    if (!copy.chars) throw std::bad_alloc();
    // The buffer ends with a zero unit; the text ends at the first one.
    return ZQSTRING(reinterpret_cast<const char16_t*>(copy.chars));
}

SecretText::SecretText(JNIEnv* env, jstring string) {
    if (!string) return;
    // All the string's units are in the buffer, those after a zero unit too.
    const auto units = static_cast<std::size_t>(env->GetStringLength(string)) + 1;
    const StringChars copy{MyGetStringChars(env, string, nullptr), units};
    if (!copy.chars) throw std::bad_alloc();
    text_ = ZQSTRING(reinterpret_cast<const char16_t*>(copy.chars));
}

SecretText::~SecretText() {
    explicit_bzero(text_.data(), text_.size() * sizeof(char16_t));
}

}  // namespace qmdjni
