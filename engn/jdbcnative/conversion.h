// The texts between Java and the client layer: every Java string passes
// through UTF-16 in big-endian order (1200: UCS-2's 13488 would turn each
// character outside the first plane into a substitute) on its way to or
// from another code page, and every converted text lies in a block of the CLI's allocator
// (CLI_memAllocJDBC, freed with CLI_memFreeJDBC). Memory shortage and
// missing or unloaded conversion tables leave a java.sql.SQLException
// pending; the native that converted then returns with it.
#pragma once

#include <jni.h>

#include <cstdint>

namespace jdbcnative {

// The code pages named here.
constexpr uint32_t kUtf16BigEndian = 1200;
constexpr uint32_t kUtf16LittleEndian = 1202;
constexpr uint32_t kUtf8 = 1208;
constexpr uint32_t kUcs2BigEndian = 13488;

// The Java string in `targetCodePage`, zero-terminated, in a CLI block the
// caller frees; null for a null or an empty string (no text at all), and
// when memory runs out (exception pending). With another exception pending
// after the conversion (no tables) the block holds the empty text. The
// whole text is converted, whatever room it takes: never a cut text.
char* jdbcConvertFromUCS2(JNIEnv* env, jstring string, uint32_t targetCodePage);

// The Java string of `length` bytes of `text` in `sourceCodePage`; the
// empty string for length 0. Null with the exception pending when memory
// runs out or the tables are missing. *count (may be null) gets the bytes
// that the converter wrote. `targetSize` is not used.
jstring jdbcConvertToUCS2(JNIEnv* env, const char* text, uint16_t length, uint32_t sourceCodePage,
                          uint32_t targetSize, uint32_t* count);

// Converts between two byte buffers (messages, SQLSTATEs): 0 converted, 1
// partial (the room ran out or characters were changed), -1 failed
// (*produced 0). 1200 and 1202 swap each 2-byte unit without the converter.
int jdbcConvertCodePage(const char* source, uint32_t length, char* destination, uint32_t destinationSize,
                        uint32_t* produced, uint32_t sourceCodePage, uint32_t targetCodePage);

// Throws java.sql.SQLException for a converter status of missing
// (0x800F005B) or unloaded (0x800F005A) tables; nothing for another.
void jdbcCheckConversion(JNIEnv* env, int status);

}  // namespace jdbcnative
