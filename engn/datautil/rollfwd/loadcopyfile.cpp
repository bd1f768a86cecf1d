// The copy location file of the load copy restore: the user names it in
// the KVTLOADREC setting when a load's copy has moved since the load. The
// file is user input: a line is at most 255 characters (a longer one is an
// error, never split into the next line), values are copied within their
// fields, the number of locations is bounded, and the file is opened
// without following a link and only when it is a regular file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "imageformat.h"
#include "sqloenv.h"
#include "sqlt.h"
#include "sqludcpy.h"
#include "sqluint.h"

namespace {

constexpr uint32_t kFn = 2480;
constexpr size_t kKey = 3;
constexpr size_t kNumberMax = 5;
constexpr int32_t kInternal = -2038;
constexpr size_t kEntryReserve = 4;  // the reserved word in front of a media entry's path
constexpr size_t kSchemaField = SQLUD_LCCB_TABLE_AT - SQLUD_LCCB_SCHEMA_AT;
constexpr size_t kTableField = SQLUD_LCCB_OBJECTS_AT - SQLUD_LCCB_TABLE_AT;

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

std::string fieldText(const uint8_t* p, size_t field) {
    const char* c = reinterpret_cast<const char*>(p);
    return std::string(c, strnlen(c, field));
}

uint32_t entrySize(char type) {
    switch (type) {
    case 'A':
    case 'O': return 520;
    case 'L': return 220;
    case 'S': return 260;
    default: return 0;
    }
}

void note(uint32_t probe, const char* text, const std::string& data) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, data.data(), data.size(), SQLT_LEVEL_WARNING);
}

struct Closer {
    void operator()(FILE* f) const { std::fclose(f); }
};

// One line of the file split as "%s %s": its key and value.
struct Line {
    std::string key, value;
    int32_t rc = 0;     // a line too long: SQLUD_CPY_BAD_VALUE; a read failure: SQLUD_CPY_READ_FAILED
    bool end = false;  // the end of the file, no line
};

class Reader {
public:
    explicit Reader(FILE* f) : file_(f) {}
    // The next line that is not a comment.
    Line next() {
        for (;;) {
            Line line;
            char buffer[SQLUD_CPY_LINE_MAX + 2] = {};
            if (!std::fgets(buffer, sizeof buffer, file_)) {
                if (std::ferror(file_)) line.rc = SQLUD_CPY_READ_FAILED;
                line.end = true;
                return line;
            }
            const size_t n = std::strlen(buffer);
            const bool ended = n > 0 && buffer[n - 1] == '\n';
            if (!ended && n > SQLUD_CPY_LINE_MAX) {
                line.rc = SQLUD_CPY_BAD_VALUE;
                return line;
            }
            char key[SQLUD_CPY_LINE_MAX + 1] = {}, value[SQLUD_CPY_LINE_MAX + 1] = {};
            const int fields = std::sscanf(buffer, "%255s %255s", key, value);
            if (fields < 1 || key[0] == '*') continue;  // empty lines and comments
            line.key = key;
            if (fields < 2) {
                line.rc = SQLUD_CPY_BAD_VALUE;  // a key without its value
                return line;
            }
            line.value = value;
            return line;
        }
    }

private:
    FILE* file_;
};

bool keyIs(const Line& l, const char* key) { return l.key.compare(0, kKey, key, kKey) == 0; }

// A value may leave out the expected text's trailing blanks.
bool matches(const std::string& value, const std::string& expected) {
    const size_t n = value.size();
    if (n > expected.size()) return false;
    if (n < expected.size() && expected[n] != ' ') return false;
    return expected.compare(0, n, value) == 0;
}

// A count of at most five digits, the first a digit; -1 otherwise.
int64_t number(const std::string& v) {
    if (v.empty() || v.size() > kNumberMax) return -1;
    int64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

void putEntry(SQLUD_CPY_MEDIA& m, uint32_t index, const std::string& text) {
    uint8_t* e = m.entries.data() + size_t(index) * SQLUD_CPY_ENTRY + SQLUD_CPY_ENTRY_TEXT_AT;
    std::memcpy(e, text.data(), std::min<size_t>(text.size(), SQLUD_CPY_ENTRY - SQLUD_CPY_ENTRY_TEXT_AT - 1));
}

int32_t fail(SQLUD_CPY_LOOKUP& out, int32_t rc, int32_t errorClass) {
    out.result = rc;
    if (out.errorClass == 0) out.errorClass = errorClass;
    return rc;
}

// The lines after a matching KVT: BUF, SES, TYP and its locations.
// `first` is the line after KVT, read already.
int32_t readMedia(Reader& r, Line first, SQLUD_CPY_LOOKUP& out, uint32_t defaultSessions) {
    bool pending = true;
    auto take = [&](const char* key, Line* l, int32_t errorClass) -> int32_t {
        *l = pending ? first : r.next();
        pending = false;
        if (l->rc) return fail(out, l->rc, l->rc == SQLUD_CPY_READ_FAILED ? SQLUD_CPY_CLASS_READ : errorClass);
        if (l->end) return fail(out, SQLUD_CPY_UNEXPECTED_END, SQLUD_CPY_CLASS_READ);
        if (!keyIs(*l, key)) return fail(out, SQLUD_CPY_KEY_OUT_OF_ORDER, errorClass);
        return 0;
    };
    Line l;
    if (int32_t rc = take("BUF", &l, SQLUD_CPY_CLASS_ENTRY)) return rc;
    if (l.value != "NULL") {
        const int64_t n = number(l.value);
        if (n < 0) return fail(out, SQLUD_CPY_BAD_VALUE, SQLUD_CPY_CLASS_ENTRY);
        out.buffers = uint32_t(n);
    }
    if (int32_t rc = take("SES", &l, SQLUD_CPY_CLASS_ENTRY)) return rc;
    if (l.value == "NULL") {
        out.sessions = defaultSessions;
    } else {
        const int64_t n = number(l.value);
        if (n < 0) return fail(out, SQLUD_CPY_BAD_VALUE, SQLUD_CPY_CLASS_ENTRY);
        out.sessions = uint32_t(n);
    }
    if (int32_t rc = take("TYP", &l, SQLUD_CPY_CLASS_ENTRY)) return rc;
    if (l.value.size() != 1) return fail(out, SQLUD_CPY_BAD_VALUE, SQLUD_CPY_CLASS_ENTRY);
    SQLUD_CPY_MEDIA& m = out.media;
    m.type = l.value[0];
    switch (m.type) {
    case 'A': m.count = 0; break;
    case 'L':
    case 'S': {
        if (int32_t rc = take("LOC", &l, SQLUD_CPY_CLASS_LOCATIONS)) return rc;
        const int64_t n = number(l.value);
        if (n <= 0 || n > int64_t(SQLUD_CPY_MAX_LOCATIONS)) return fail(out, SQLUD_CPY_BAD_VALUE, SQLUD_CPY_CLASS_LOCATIONS);
        try {
            m.entries.assign(size_t(std::max<int64_t>(n, SQLUD_CPY_LIST_CAPACITY)) * SQLUD_CPY_ENTRY, 0);
        } catch (const std::bad_alloc&) {
            return fail(out, SQLUD_CPY_NO_MEMORY, SQLUD_CPY_CLASS_LOCATIONS);
        }
        m.count = uint32_t(n);
        for (uint32_t i = 0; i < m.count; ++i) {
            if (int32_t rc = take("ENT", &l, SQLUD_CPY_CLASS_LOCATIONS)) return rc;
            putEntry(m, i, l.value);
        }
        break;
    }
    case 'O':
        // As written: a wrong key is -3 and a bad value -2 here.
        l = r.next();
        if (l.rc) return fail(out, l.rc, SQLUD_CPY_CLASS_LOCATIONS);
        if (l.end) return fail(out, SQLUD_CPY_UNEXPECTED_END, SQLUD_CPY_CLASS_READ);
        if (!keyIs(l, "SHR")) return fail(out, SQLUD_CPY_BAD_VALUE, SQLUD_CPY_CLASS_LOCATIONS);
        if (l.value.empty()) return fail(out, SQLUD_CPY_KEY_OUT_OF_ORDER, SQLUD_CPY_CLASS_LOCATIONS);
        m.entries.assign(size_t(SQLUD_CPY_LIST_CAPACITY) * SQLUD_CPY_ENTRY, 0);
        m.count = 1;
        putEntry(m, 0, l.value);
        break;
    default: return fail(out, SQLUD_CPY_BAD_VALUE, SQLUD_CPY_CLASS_ENTRY);
    }
    // The line after the entry; the end of the file there is normal.
    if (Line after = r.next(); after.rc == SQLUD_CPY_READ_FAILED) return fail(out, after.rc, SQLUD_CPY_CLASS_READ);
    out.result = SQLUD_CPY_FOUND;
    return 0;
}

FILE* openRegular(const char* path, int* error) {
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = EINVAL;
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "r");
    if (!f) {
        *error = errno;
        ::close(fd);
    }
    return f;
}

}  // namespace

int32_t sqludCheckLccb(const uint8_t* lccb, uint32_t length) {
    if (!lccb || length < SQLUD_LCCB_FIXED) return kInternal;
    const uint32_t variable = get32(lccb + SQLUD_LCCB_LENGTH_AT);
    if (get32(lccb + SQLUD_LCCB_POOL_COUNT_AT) > SQLUD_LCCB_MAX_POOLS) return kInternal;
    // The entry the head names lies within the block.
    if (uint64_t(SQLUD_LCCB_HEAD) + variable > length) return kInternal;
    if (strnlen(reinterpret_cast<const char*>(lccb + SQLUD_LCCB_SCHEMA_AT), kSchemaField) == kSchemaField ||
        strnlen(reinterpret_cast<const char*>(lccb + SQLUD_LCCB_TABLE_AT), kTableField) == kTableField)
        return kInternal;
    const char type = char(lccb[SQLUD_LCCB_MEDIA_TYPE_AT]);
    const uint32_t count = get32(lccb + SQLUD_LCCB_MEDIA_COUNT_AT);
    const uint32_t size = entrySize(type);
    if (count && !size) return kInternal;
    if (uint64_t(SQLUD_LCCB_ENTRIES_AT) + uint64_t(count) * size > length) return kInternal;
    return 0;
}

SQLUD_CPY_KEYS sqludCpyKeys(const uint8_t* lccb) {
    SQLU_MEDIA_HEADER header{};
    std::memcpy(header.bytes, lccb + SQLUD_LCCB_HEADER_AT, std::min<size_t>(sizeof header.bytes, SQLUD_LCCB_HEADER_SIZE));
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(header, f);
    SQLUD_CPY_KEYS k;
    k.timestamp = fieldText(reinterpret_cast<const uint8_t*>(f.timestamp), sizeof f.timestamp);
    k.schema = fieldText(lccb + SQLUD_LCCB_SCHEMA_AT, kSchemaField);
    k.table = fieldText(lccb + SQLUD_LCCB_TABLE_AT, kTableField);
    k.database = fieldText(reinterpret_cast<const uint8_t*>(f.database), sizeof f.database);
    k.instance = fieldText(reinterpret_cast<const uint8_t*>(f.instance), sizeof f.instance);
    return k;
}

SQLUD_CPY_LOOKUP sqludCpyReadLocationFile(const char* path, const SQLUD_CPY_KEYS& keys, uint32_t defaultSessions) {
    SQLUD_CPY_LOOKUP out;
    int error = 0;
    std::unique_ptr<FILE, Closer> file(openRegular(path, &error));
    if (!file) {
        if (error == ENOENT) return out;
        note(10, "failed to open copy location!", std::to_string(error));
        out.systemError = error;
        fail(out, SQLUD_CPY_OPEN_FAILED, SQLUD_CPY_CLASS_CALLER);
        return out;
    }
    Reader r(file.get());
    const std::string* expected[] = {&keys.timestamp, &keys.schema, &keys.table, &keys.database, &keys.instance};
    static const char* const kKeys[] = {"TIM", "SCH", "TAB", "DAT", "KVT"};
    Line l = r.next();
    for (;;) {
        if (l.rc) {
            fail(out, l.rc, l.rc == SQLUD_CPY_READ_FAILED ? SQLUD_CPY_CLASS_READ : SQLUD_CPY_CLASS_ENTRY);
            return out;
        }
        if (l.end) return out;  // no entry names the copy
        bool matched = true;
        for (size_t i = 0; i < std::size(kKeys); ++i) {
            if (!keyIs(l, kKeys[i])) {
                fail(out, SQLUD_CPY_KEY_OUT_OF_ORDER, SQLUD_CPY_CLASS_ENTRY);
                return out;
            }
            if (!matches(l.value, *expected[i])) {
                note(20, "Keys do not match or error encountered", l.key + " " + l.value);
                matched = false;
                break;
            }
            l = r.next();
            if (l.rc == SQLUD_CPY_READ_FAILED || l.end) {
                fail(out, l.rc ? l.rc : SQLUD_CPY_UNEXPECTED_END, SQLUD_CPY_CLASS_READ);
                return out;
            }
            if (l.rc) {
                fail(out, l.rc, SQLUD_CPY_CLASS_ENTRY);
                return out;
            }
        }
        if (matched) {
            (void)readMedia(r, l, out, defaultSessions);
            return out;
        }
        // Skip to the next entry.
        do {
            l = r.next();
        } while (!l.rc && !l.end && l.key != "TIM");
    }
}

SQLUD_CPY_CHOICE sqludCpyChooseMedia(const uint8_t* lccb, uint32_t configuredSessions, const char* path) {
    SQLUD_CPY_CHOICE c;
    c.defaultSessions = c.sessions = std::max<uint32_t>(configuredSessions, 1);
    const char* setting = path;
    if (!setting && sqloGetEnvInternal(SQLO_ENV_KVTLOADREC, &setting) != 0) setting = nullptr;
    if (setting && *setting) c.lookup = sqludCpyReadLocationFile(setting, sqludCpyKeys(lccb), c.defaultSessions);
    if (c.lookup.result == SQLUD_CPY_FOUND) {
        c.media = c.lookup.media;
        if (c.lookup.sessions) c.sessions = c.lookup.sessions;
        c.buffers = c.lookup.buffers;
    } else {
        // The media the load wrote its copy to, as 520-byte entries.
        c.media.type = char(lccb[SQLUD_LCCB_MEDIA_TYPE_AT]);
        c.media.count = get32(lccb + SQLUD_LCCB_MEDIA_COUNT_AT);
        const uint32_t size = entrySize(c.media.type);
        c.media.entries.assign(size_t(std::max(c.media.count, SQLUD_CPY_LIST_CAPACITY)) * SQLUD_CPY_ENTRY, 0);
        for (uint32_t i = 0; i < c.media.count; ++i) {
            const uint8_t* from = lccb + SQLUD_LCCB_ENTRIES_AT + size_t(i) * size;
            // 'L' and 'S' entries are a media list's: a reserved word, then
            // the path; 'A' and 'O' keep their layout.
            if (c.media.type == 'L' || c.media.type == 'S')
                putEntry(c.media, i, fieldText(from + kEntryReserve, size - kEntryReserve));
            else
                std::memcpy(c.media.entries.data() + size_t(i) * SQLUD_CPY_ENTRY, from, size);
        }
    }
    if ((c.media.type == 'L' || c.media.type == 'S') && c.media.count < c.sessions) c.sessions = c.media.count;
    if (c.buffers == 0) c.buffers = c.sessions + 2;
    return c;
}
