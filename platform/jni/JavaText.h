// Texts between Java and the natives: a Java string is UTF-16, native text
// is UTF-8 (real UTF-8, not the virtual machine's modified form, which
// writes a supplementary character as two 3-byte halves and a zero as two
// bytes: GetStringUTFChars' text is not what the native layers read, and
// NewStringUTF with a real 4-byte sequence aborts a checked machine).
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace jni {

// The Java string of UTF-8 text, made from UTF-16 with NewString; an
// invalid byte sequence becomes U+FFFD. Null (an OutOfMemoryError pending)
// when the machine cannot make it; a null text gives the empty string.
jstring createJavaString(JNIEnv* env, const char* utf8);
jstring createJavaString(JNIEnv* env, std::string_view utf8);

// UTF-16 units to UTF-8 and back; an unpaired surrogate or an invalid byte
// sequence becomes U+FFFD.
std::string utf8FromUnits(std::u16string_view units);
std::u16string unitsFromUtf8(std::string_view utf8);
// The same into a caller's area: `out` has room for 3 bytes a unit (for 1
// unit a byte); the bytes (units) written.
std::size_t encodeUtf8(std::u16string_view units, char* out);
std::size_t decodeUtf8(std::string_view utf8, char16_t* out);

// The length of the longest start of `text` of at most `limit` bytes that
// ends on a character boundary.
std::size_t utf8CutLength(std::string_view text, std::size_t limit);

// The UTF-8 form of a Java string for the length of a call: empty and
// null() for a null string. The bytes are wiped when it goes (the form may
// hold a password).
class Utf8Chars {
public:
    Utf8Chars(JNIEnv* env, jstring string);
    ~Utf8Chars();
    Utf8Chars(const Utf8Chars&) = delete;
    Utf8Chars& operator=(const Utf8Chars&) = delete;

    bool null() const { return null_; }
    // The text, or nullptr for a null string.
    const char* c_str() const { return null_ ? nullptr : text_.c_str(); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    bool null_ = true;
};

}  // namespace jni
