// Media names of a load: the transfer pipe, numbered files and qualified
// media paths.
#include "sqlumedianames.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlofolder.h"
#include "sqluint.h"
#include "sqlutext.h"

// Loads of one process (in-process nodes, loads at once) each take a name
// of their own: the process id alone would give a second load's pipes the
// first one's names.
extern "C" int sqluMakeTransferPipeName(int32_t, char* out) {
    static std::atomic<uint32_t> made{0};
    snprintf(out, SQLU_PIPE_NAME_SIZE, "%sLD%6.6X_%X", SQLU_PIPE_PREFIX, unsigned(getpid()),
             unsigned(made.fetch_add(1, std::memory_order_relaxed)));
    return 0;
}

extern "C" int sqluMakeNumberedFileName(int32_t number, const char* base, char* out) {
    char name[SQLU_NAME_SIZE];
    const int n = snprintf(name, sizeof name, "%s.%3.3d", base, int(number));
    if (n < 0 || size_t(n) >= sizeof name) return SQLU_QUALIFY_TOO_LONG;
    memcpy(out, name, size_t(n) + 1);
    return 0;
}

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool startsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// The separator a path of this form takes: a slash after a leading slash.
char separatorFor(const char* path) { return path[0] == '/' ? '/' : '\\'; }

// The end of the directory part: just after the last separator, taking
// multi-byte characters whole; 0 when the name has none.
size_t directoryEnd(const char* name, uint32_t codepage) {
    const int32_t kind = sqlnlsgtds(codepage, nullptr);
    size_t end = 0;
    for (size_t i = 0; name[i];) {
        if (isSeparator(name[i])) end = i + 1;
        const int32_t width = sqluCharLength(name + i, kind);
        for (int32_t k = 0; k < width && name[i]; ++k) ++i;
    }
    return end;
}

// `text` into the output with its terminator, or -5.
int put(const std::string& text, char* out, size_t size) {
    if (text.size() + 1 > size) return SQLU_QUALIFY_TOO_LONG;
    memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

// The trailing separator options on a finished path. A qualified path
// loses its last character when that repeats its first slash (or, after a
// drive, its first backslash); a path taken unchanged loses any trailing
// separator but a drive root's.
int finish(std::string path, uint32_t options, bool qualified, char* out, size_t size) {
    if (options & SQLU_QUALIFY_TRAILING) {
        if (path.empty() || !isSeparator(path.back())) path += separatorFor(path.c_str());
    } else if ((options & SQLU_QUALIFY_NO_TRAILING) && path.size() > 1) {
        const char last = path.back();
        const bool driveRoot = path.size() == 3 && path[1] == ':' && path[2] == '\\';
        const bool drop = qualified ? (path[0] == '/' && last == '/') || (path.size() > 2 && path[1] == ':' &&
                                                                         last == path[2])
                                    : isSeparator(last) && !driveRoot;
        if (drop) path.pop_back();
    }
    return put(path, out, size);
}

}  // namespace

extern "C" int sqluQualifyMediaPath(const char* name, uint32_t codepage, uint32_t options, int32_t pathKind,
                                    int32_t mode, char* out, size_t size) {
    if (!name || !out || size == 0) return SQLU_QUALIFY_TOO_LONG;
    if (!name[0] && options != SQLU_QUALIFY_EMPTY_OK) return SQLU_QUALIFY_EMPTY;
    if (strcasecmp(name, "NUL") == 0) return put(name, out, size);
    size_t dirEnd = 0;
    if (options & SQLU_QUALIFY_SPLIT) {
        if (pathKind == 1 && startsWithNoCase(name, SQLU_PIPE_PREFIX)) return put(name, out, size);
        dirEnd = directoryEnd(name, codepage);
    }
    memset(out, 0, size);
    std::string directory(name, dirEnd);
    if (directory.empty()) directory = name[0] && name[1] == ':' ? std::string(name, 2) : ".";
    const auto copyUnchanged = [&] { return finish(name, options, false, out, size); };

    if (mode == SQLU_QUALIFY_CHECK) {
        const int kind = (options & SQLU_QUALIFY_FOLDER_KIND) ? 5 : (pathKind ? pathKind : 4);
        if (sqloPathType(directory.c_str(), kind) & (SQLO_PATH_RELATIVE | SQLO_PATH_NO_FOLDER))
            return SQLU_QUALIFY_WRONG_KIND;
        return copyUnchanged();
    }
    const bool absolute = directory[0] == '/' || (directory.size() >= 3 && directory[1] == ':' && directory[2] == '\\');
    if (absolute) return copyUnchanged();
    if (directory.size() > 1 && directory.back() == '\\') directory.pop_back();
    if (startsWithNoCase(name, SQLU_TAPE_PREFIX)) return copyUnchanged();
    char qualified[SQLU_NAME_SIZE * 4];
    if (const int rc = sqloqualifydir(directory.c_str(), qualified, sizeof qualified)) {
        sqluReportErrToDiag("sqloqualifydir failed", rc, 0, __LINE__, "sqluLoadParms_common");
        return SQLU_QUALIFY_FAILED;
    }
    std::string path = qualified;
    if (path.empty() || path.back() != '\\') path += '\\';
    path += name + dirEnd;
    if (path.size() + 1 > size) return SQLU_QUALIFY_TOO_LONG;
    return finish(path, options, true, out, size);
}
