// A load copy control block as the engine builds it from a commit record:
// the head, the table's names, a media header template, the media.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "imageformat.h"
#include "sqludcpy.h"

namespace rfwdtest {

inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

struct LccbSpec {
    std::string timestamp = "20261230010203", schema = "APP", table = "LOADED", database = "SAMPLE",
                instance = "KVTINST";
    char type = 'L';
    std::vector<std::string> locations = {"/copies/one"};
};

inline std::vector<uint8_t> lccbOf(const LccbSpec& s) {
    const uint32_t size = s.type == 'L' ? 220 : s.type == 'S' ? 260 : 520;
    std::vector<uint8_t> b(SQLUD_LCCB_ENTRIES_AT + s.locations.size() * size + 8, 0);
    put32(b.data() + SQLUD_LCCB_POOL_COUNT_AT, 1);
    put32(b.data() + SQLUD_LCCB_LENGTH_AT, uint32_t(b.size() - SQLUD_LCCB_HEAD));
    std::memcpy(b.data() + SQLUD_LCCB_SCHEMA_AT, s.schema.data(), s.schema.size());
    std::memcpy(b.data() + SQLUD_LCCB_TABLE_AT, s.table.data(), s.table.size());
    sqluMediaHeaderFields f;
    std::snprintf(f.timestamp, sizeof f.timestamp, "%s", s.timestamp.c_str());
    std::snprintf(f.database, sizeof f.database, "%s", s.database.c_str());
    std::snprintf(f.instance, sizeof f.instance, "%s", s.instance.c_str());
    SQLU_MEDIA_HEADER h{};
    sqluPutMediaHeader(f, h);
    std::memcpy(b.data() + SQLUD_LCCB_HEADER_AT, h.bytes, SQLUD_LCCB_HEADER_SIZE);
    b[SQLUD_LCCB_MEDIA_TYPE_AT] = uint8_t(s.type);
    put32(b.data() + SQLUD_LCCB_MEDIA_COUNT_AT, uint32_t(s.locations.size()));
    // 'L' and 'S' locations as a media list holds them: a reserved word, then the path.
    const size_t at = s.type == 'L' || s.type == 'S' ? 4 : 0;
    for (size_t i = 0; i < s.locations.size(); ++i)
        std::memcpy(b.data() + SQLUD_LCCB_ENTRIES_AT + i * size + at, s.locations[i].data(), s.locations[i].size());
    return b;
}

inline std::string entryText(const SQLUD_CPY_MEDIA& m, uint32_t i) {
    const char* p = reinterpret_cast<const char*>(m.entries.data() + size_t(i) * SQLUD_CPY_ENTRY + SQLUD_CPY_ENTRY_TEXT_AT);
    return std::string(p, strnlen(p, SQLUD_CPY_ENTRY - SQLUD_CPY_ENTRY_TEXT_AT));
}

// The lines of a file entry naming the copy of the default spec.
inline std::string entryLines(const std::string& table = "LOADED", const std::string& tail = "BUF NULL\nSES NULL\nTYP L\nLOC 1\nENT /moved\n") {
    return "TIM 20261230010203\nSCH APP\nTAB " + table + "\nDAT SAMPLE\nKVT KVTINST\n" + tail;
}

}  // namespace rfwdtest
