#include "conversion.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "JavaText.h"
#include "jdbcstate.h"
#include "kvtcli.h"
#include "kvtnumbers.h"
#include "sqlocp.h"

namespace jdbcnative {

namespace {

// The Java side's code page: UTF-16, big-endian, surrogate pairs and all.
constexpr uint32_t kJavaSide = kUtf16BigEndian;
// A text of at most this many units (UTF-8 bytes) converts between UTF-8 and
// UTF-16 in an area on the stack: the names and short texts of a connection.
constexpr std::size_t kShortText = 256;

void throwSqlException(JNIEnv* env, const char* message) {
    const LibraryState& state = libraryState(env);
    if (state.sqlException && !env->ExceptionCheck()) env->ThrowNew(state.sqlException, message);
}

// A CLI block, freed when it goes unless released.
class Block {
public:
    explicit Block(std::size_t size) {
        if (CLI_memAllocJDBC(&block_, size) != 0) block_ = nullptr;
    }
    ~Block() { CLI_memFreeJDBC(&block_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    char* data() const { return static_cast<char*>(block_); }
    char* release() { return static_cast<char*>(std::exchange(block_, nullptr)); }

private:
    void* block_ = nullptr;
};

struct Converted {
    int status = 0;
    std::size_t produced = 0;
    uint16_t count = 0;
};

Converted convertInto(const char* source, std::size_t length, uint32_t from, uint32_t to, char* target,
                      std::size_t room) {
    SQLO_CPCV_OUTPUT out{};
    out.target = target;
    out.room = room;
    out.option24 = out.option25 = out.option26 = 1;
    const char* text = source;
    Converted converted;
    converted.status = sqlocpcv(&text, length, from, to, 0, &out, nullptr);
    converted.produced = room - out.room;
    converted.count = out.count;
    return converted;
}

// The room that takes the whole converted text (the converter's size
// query), at least `least`.
std::size_t roomFor(const char* source, std::size_t length, uint32_t from, uint32_t to, std::size_t least) {
    SQLO_CPCV_OUTPUT out{};
    const char* text = source;
    sqlocpcv(&text, length, from, to, 0, &out, nullptr);
    return std::max(least, out.needed);
}

// The UTF-8 form of the units in a CLI block, zero-terminated (null with
// the exception pending when the block cannot be had).
char* utf8Block(JNIEnv* env, std::u16string_view units) {
    Block output(3 * units.size() + 1);
    if (!output.data()) {
        throwSqlException(env, "Not enough memory, in jdbcConvertFromUCS2, outBuf");
        return nullptr;
    }
    output.data()[jni::encodeUtf8(units, output.data())] = '\0';
    return output.release();
}

// The Java string of `made` units; *count (may be null) gets their bytes, at most 0xFFFF.
jstring utf16String(JNIEnv* env, const char16_t* units, std::size_t made, uint32_t* count) {
    if (count) *count = static_cast<uint32_t>(std::min<std::size_t>(2 * made, 0xFFFF));
    return env->NewString(reinterpret_cast<const jchar*>(units), static_cast<jsize>(made));
}

}  // namespace

void jdbcCheckConversion(JNIEnv* env, int status) {
    if (status == SQLO_CP_NO_CONVERSION) throwSqlException(env, "Code page conversion tables do not exist");
    else if (status == SQLO_CP_TABLES_NOT_LOADED) throwSqlException(env, "Code page conversion tables are not loaded");
}

char* jdbcConvertFromUCS2(JNIEnv* env, jstring string, uint32_t targetCodePage) {
    if (!string) return nullptr;
    const jsize units = env->GetStringLength(string);
    if (units <= 0) return nullptr;  // an empty Java string converts to no text at all
    const std::size_t bytes = 2 * static_cast<std::size_t>(units);
    if (targetCodePage == kUtf8 && static_cast<std::size_t>(units) <= kShortText) {
        // A short text's units need no block of their own.
        char16_t chars[kShortText];
        env->GetStringRegion(string, 0, units, reinterpret_cast<jchar*>(chars));
        return utf8Block(env, std::u16string_view(chars, static_cast<std::size_t>(units)));
    }
    Block input(bytes);
    if (!input.data()) {
        throwSqlException(env, "Not enough memory, in jdbcConvertFromUCS2, inputBuf");
        return nullptr;
    }
    if (targetCodePage == kUtf8) {
        // UTF-16 to UTF-8 needs no table: straight from the string's units, at most 3 bytes each.
        auto* chars = reinterpret_cast<char16_t*>(input.data());
        env->GetStringRegion(string, 0, units, reinterpret_cast<jchar*>(chars));
        return utf8Block(env, std::u16string_view(chars, static_cast<std::size_t>(units)));
    }
    std::vector<jchar> chars(static_cast<std::size_t>(units));
    env->GetStringRegion(string, 0, units, chars.data());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        input.data()[2 * i] = static_cast<char>(chars[i] >> 8);
        input.data()[2 * i + 1] = static_cast<char>(chars[i] & 0xFF);
    }
    // Room for the whole text (UTF-8 takes up to 3 bytes a unit), and its terminator.
    const std::size_t room = roomFor(input.data(), bytes, kJavaSide, targetCodePage, 3 * bytes / 2);
    Block output(room + 1);
    if (!output.data()) {
        throwSqlException(env, "Not enough memory, in jdbcConvertFromUCS2, outBuf");
        return nullptr;
    }
    const Converted converted = convertInto(input.data(), bytes, kJavaSide, targetCodePage, output.data(), room);
    jdbcCheckConversion(env, converted.status);
    output.data()[env->ExceptionCheck() ? 0 : converted.produced] = '\0';
    return output.release();
}

jstring jdbcConvertToUCS2(JNIEnv* env, const char* text, uint16_t length, uint32_t sourceCodePage, uint32_t,
                          uint32_t* count) {
    if (length == 0) return env->NewString(nullptr, 0);
    if (sourceCodePage == kUtf8) {
        // UTF-8 to UTF-16 needs no table: at most one unit a byte.
        const std::string_view utf8(text, length);
        if (length <= kShortText) {
            char16_t units[kShortText];
            return utf16String(env, units, jni::decodeUtf8(utf8, units), count);
        }
        Block area(2 * static_cast<std::size_t>(length));
        if (!area.data()) {
            throwSqlException(env, "Not enough memory, in jdbcConvertToUCS2, inputBuf");
            return nullptr;
        }
        auto* units = reinterpret_cast<char16_t*>(area.data());
        return utf16String(env, units, jni::decodeUtf8(utf8, units), count);
    }
    const std::size_t room = roomFor(text, length, sourceCodePage, kJavaSide, 2 * static_cast<std::size_t>(length));
    Block area(room);
    if (!area.data()) {
        throwSqlException(env, "Not enough memory, in jdbcConvertToUCS2, inputBuf");
        return nullptr;
    }
    const Converted converted = convertInto(text, length, sourceCodePage, kJavaSide, area.data(), room);
    jdbcCheckConversion(env, converted.status);
    if (env->ExceptionCheck()) return nullptr;
    // Big-endian units into the platform's order.
    std::vector<jchar> units(converted.produced / 2);
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<jchar>(static_cast<unsigned char>(area.data()[2 * i]) << 8 |
                                      static_cast<unsigned char>(area.data()[2 * i + 1]));
    if (count) *count = converted.count;
    return env->NewString(units.data(), static_cast<jsize>(units.size()));
}

int jdbcConvertCodePage(const char* source, uint32_t length, char* destination, uint32_t destinationSize,
                        uint32_t* produced, uint32_t sourceCodePage, uint32_t targetCodePage) {
    *produced = 0;
    if (length == 0) return 0;
    const bool swap = (sourceCodePage == kUtf16BigEndian && targetCodePage == kUtf16LittleEndian) ||
                      (sourceCodePage == kUtf16LittleEndian && targetCodePage == kUtf16BigEndian);
    if (swap) {
        // Whole units that fit: never past the destination.
        const uint32_t bytes = std::min(length, destinationSize) & ~1u;
        for (uint32_t i = 0; i < bytes; i += 2) {
            destination[i] = source[i + 1];
            destination[i + 1] = source[i];
        }
        *produced = bytes;
        return bytes == length ? 0 : 1;
    }
    const Converted converted = convertInto(source, length, sourceCodePage, targetCodePage, destination, destinationSize);
    if (converted.status == 0 || converted.status == SQLO_CP_SUBSTITUTED) {
        *produced = static_cast<uint32_t>(converted.produced);
        return 0;
    }
    if (converted.status == SQLO_CP_TRUNCATED || converted.status == SQLO_CP_PARTIAL_CHAR) {
        *produced = static_cast<uint32_t>(converted.produced);
        return 1;
    }
    return -1;
}

}  // namespace jdbcnative
