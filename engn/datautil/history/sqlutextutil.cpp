// The text services of sqlutextutil.h.
#include "sqlutextutil.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlnls.h"
#include "sqluhist.h"

namespace {

// One part of a qualified name, from `at`: a quoted part up to its closing
// quote, else the characters up to a blank, a dot or a quote.
struct Part {
    size_t begin = 0, end = 0;
    bool quoted = false;
};

std::optional<Part> partAt(const char* text, size_t at) {
    Part p{at, at, text[at] == '"'};
    if (!p.quoted) {
        while (text[p.end] && text[p.end] != ' ' && text[p.end] != '.' && text[p.end] != '"') ++p.end;
        return p;
    }
    for (size_t i = at + 1; text[i]; ++i) {
        if (text[i] != '"') continue;
        if (text[i + 1] == '"') {
            ++i;
            continue;
        }
        p.end = i + 1;
        return p;
    }
    return std::nullopt;  // a quote that is never closed
}

// The part's value into `out` (limit + 1 bytes): false when it is empty or
// does not fit.
bool takePart(const char* text, const Part& p, char* out, size_t limit) {
    std::string value;
    if (p.quoted) {
        for (size_t i = p.begin + 1; i + 1 < p.end; ++i) {
            value += text[i];
            if (text[i] == '"') ++i;  // the second quote of a pair
        }
    } else {
        value.assign(text + p.begin, p.end - p.begin);
    }
    if (value.empty() || value.size() > limit) return false;
    if (!p.quoted) (void)sqlnlstoup(value.size(), 0, value.data());
    std::memcpy(out, value.c_str(), value.size() + 1);
    return true;
}

}  // namespace

extern "C" int sqluSplitQualifiedName(const char* text, char* schema, char* name, size_t nameLimit) {
    schema[0] = name[0] = 0;
    if (!text || text[0] == ' ' || text[0] == 0) return 1;
    const std::optional<Part> first = partAt(text, 0);
    if (!first) return 1;
    size_t dot = first->end;
    while (text[dot] == ' ') ++dot;
    if (text[dot] != '.') return 1;
    const size_t length = std::strlen(text);
    const std::optional<Part> second = text[dot + 1] && text[dot + 1] != ' ' ? partAt(text, dot + 1) : std::nullopt;
    int rc = second && second->end == length && takePart(text, *second, name, nameLimit) ? 0 : 2;
    if (!takePart(text, *first, schema, SQLU_SCHEMA_LIMIT)) rc = 1;
    return rc;
}

extern "C" char* sqluStripTrailingBlanks(char* text) {
    const size_t length = std::strlen(text);
    if (length == 0) return text;
    size_t last = length - 1;
    while (last > 0 && text[last] == ' ') --last;
    text[last + 1] = 0;
    return text;
}

extern "C" int sqluhBuildFileNames(const sqle_dbcb* db, char* history, char* backup, char* migration) {
    const char* names[] = {SQLUH_FILE_NAME, SQLUH_COPY_NAME, SQLUH_MIGRATION_NAME};
    char* outs[] = {history, backup, migration};
    // The folder ends in a separator, else one is put between.
    const size_t length = strnlen(db->path, sizeof db->path);
    const char* separator = length && (db->path[length - 1] == '/' || db->path[length - 1] == '\\') ? "" : "/";
    for (int i = 0; i < 3; ++i) {
        const int n = std::snprintf(outs[i], SQLUH_NAME_SIZE, "%.*s%s%s", int(length), db->path, separator, names[i]);
        if (n < 0 || n >= SQLUH_NAME_SIZE) return SQLO_AREA_TOO_SMALL;
    }
    return 0;
}
