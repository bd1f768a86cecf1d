// The load's diagnostic-log writers: error entries with the source module
// and line, informational lines and labelled data items, each prefixed
// with the load identification when the calling thread serves a load.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kvtexport.h"
#include "sqlomem.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr size_t kModuleKeep = 200;   // the last characters of a module kept
constexpr size_t kEntryExtra = 270;   // the entry's room beside the module
constexpr int kEntryLevel = 2;

// The length of `text` (of `length` bytes) without a last UTF-8 character
// that the end cut in two.
size_t wholeCharacters(const char* text, size_t length) {
    size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
    if (start == 0) return length;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return start - 1 + need > length ? start - 1 : length;
}

// Formats into `buffer` of `size` bytes; an entry longer than the buffer
// is cut on a character boundary, never written past it.
void formatBounded(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (n >= 0 && size_t(n) >= size) buffer[wholeCharacters(buffer, size - 1)] = '\0';
}

// The module's last 200 characters, starting on a character boundary.
const char* moduleTail(const char* module) {
    if (!module) return "";
    const size_t length = std::strlen(module);
    if (length <= kModuleKeep) return module;
    const char* tail = module + length - kModuleKeep;
    while (*tail && (static_cast<unsigned char>(*tail) & 0xC0) == 0x80) ++tail;
    return tail;
}

}  // namespace

extern "C" KVT_EXPORT int sqluReportErrToDiag(const char* message, int32_t number, intptr_t value, int32_t line,
                                              const char* module) {
    const char* loadId = sqluCurrentLoadId();
    const char* text = message ? message : "";
    const char* tail = moduleTail(module);
    const size_t size = std::strlen(tail) + kEntryExtra;
    void* block = nullptr;
    if (sqlogmblk(nullptr, size, 0, &block) != 0 || !block) return 0;
    char* entry = static_cast<char*>(block);
    const void* pointer = reinterpret_cast<const void*>(value);
    if (loadId)
        formatBounded(entry, size, "LOADID: %s\n%s %ld, %p,  Detected in file: %s,line %d", loadId, text,
                      long(number), pointer, tail, int(line));
    else
        formatBounded(entry, size, "%s %ld, %p,  Detected in file: %s, line %d", text, long(number), pointer, tail,
                      int(line));
    (void)sqlt_logerr_str(SQLU_COMPONENT, SQLU_FN_REPORT_ERR_TO_DIAG, 0, entry, nullptr, 0, kEntryLevel);
    (void)sqlofmblkEx(block);
    return 0;
}

extern "C" int sqluLogLoadInfo(uint32_t component, uint32_t function, uint32_t probe, const char* text,
                               const void* data, size_t length, int level) {
    const char* loadId = sqluCurrentLoadId();
    if (!loadId) {
        (void)sqlt_logerr_str(component, function, probe, text, data, length, level);
        return 0;
    }
    const char* body = text ? text : "";
    const size_t size = std::strlen("LOADID: ") + std::strlen(body) + 72;
    void* block = nullptr;
    if (sqlogmblk(nullptr, size, 0, &block) != 0 || !block) return 0;
    char* line = static_cast<char*>(block);
    formatBounded(line, size, "%s%s %s\n", "LOADID: ", loadId, body);
    (void)sqlt_logerr_str(component, function, probe, line, data, length, level);
    (void)sqlofmblkEx(block);
    return 0;
}

extern "C" int sqluLogErrData(const char* label, const void* data, size_t length, int level) {
    (void)sqlt_logerr_data(label, data, length, level);
    return 0;
}
