#include "objectpath.h"

#include <cstring>

#include "oleauto.h"
#include "wmitrace.h"

using mgmtprov::wmiTrace;

namespace {

constexpr uint32_t kTraceParse = 0x1BC000E6;
constexpr uint32_t kTraceParseW = 0x1BC000C7;

// The scan of a path copied into its work buffer: every full stop before
// the first quote ends the class name, the first quote opens the key and
// the second closes it and ends the scan.
struct Scan {
    OLECHAR work[kPathWorkUnits];
    size_t length = 0;
    int quotes = 0;
    size_t keyStart = 0, keyEnd = 0;
};

void scan(const OLECHAR* path, size_t length, Scan& s) {
    std::memcpy(s.work, path, length * sizeof(OLECHAR));
    s.work[length] = 0;
    s.length = length;
    for (size_t i = 0; i < length; ++i) {
        if (s.work[i] == u'"') {
            if (++s.quotes == 1) {
                s.keyStart = i + 1;
                continue;
            }
            s.keyEnd = i;
            s.work[i] = 0;
            return;
        }
        if (s.work[i] == u'.' && s.quotes == 0) s.work[i] = 0;
    }
}

void copyClassName(const Scan& s, OLECHAR* className) {
    size_t i = 0;
    for (; s.work[i] != 0; ++i) className[i] = s.work[i];
    className[i] = 0;
}

}  // namespace

size_t wmiPathLength(const OLECHAR* path) {
    size_t n = 0;
    while (n < kPathWorkUnits && path[n] != 0) ++n;
    return n;
}

HRESULT wmiParseObjectPath(const OLECHAR* path, OLECHAR* className, char* key) {
    wmiTrace trace(kTraceParse);
    const size_t length = path ? wmiPathLength(path) : kPathWorkUnits;
    if (length > kMaxPathUnits) return trace.result(WBEM_E_INVALID_PARAMETER);
    Scan s;
    scan(path, length, s);
    if (className) copyClassName(s, className);
    if (key && s.quotes == 2) {
        const int value = int(s.keyEnd - s.keyStart);
        // Room for 127 bytes and the terminator: a longer value gives an empty key.
        const int n = value == 0 ? 0
                                 : WideCharToMultiByte(CP_ACP, 0, s.work + s.keyStart, value, key, int(kKeyBytes) - 1,
                                                       nullptr, nullptr);
        key[n] = 0;
    }
    return trace.result(WBEM_S_NO_ERROR);
}

HRESULT wmiParseObjectPathW(const OLECHAR* path, OLECHAR* className, OLECHAR* key) {
    wmiTrace trace(kTraceParseW);
    const size_t length = path ? wmiPathLength(path) : kPathWorkUnits;
    if (length > kMaxPathUnits) return trace.result(WBEM_E_INVALID_PARAMETER);
    Scan s;
    scan(path, length, s);
    if (s.quotes != 2) {
        trace.error(10, WBEM_E_INVALID_PARAMETER);
        return trace.result(WBEM_S_NO_ERROR);
    }
    if (className) copyClassName(s, className);
    if (key) {
        // A backslash after a backslash of the path is dropped once; the
        // flag keeps the next one, so that each pair gives one.
        bool dropped = false;
        size_t out = 0;
        for (size_t i = s.keyStart; i < s.keyEnd; ++i) {
            if (path[i] == u'\\' && path[i - 1] == u'\\' && !dropped) {
                dropped = true;
                continue;
            }
            key[out++] = path[i];
            dropped = false;
        }
        key[out] = 0;
    }
    return trace.result(WBEM_S_NO_ERROR);
}
