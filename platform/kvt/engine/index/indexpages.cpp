// Index object pages: formats, entry moves and checks.
#include "indexpages.h"

#include <vector>

namespace kvt::index {

namespace map {

void format(uint8_t* page, uint32_t pageSize, uint32_t sequence) {
    uint8_t* b = page + kBody;
    std::memset(b, 0, pageSize - kBody);
    put16(b, SQLI_MAP_HEADER);
    std::memcpy(b + 2, "FR", 2);
    put32(b + 4, SQLI_MAP_MAGIC);
    put32(b + kEntries, span(pageSize));
    put32(b + kSequence, sequence);
    put32(b + kUsedPages, 1);
    put32(b + kUsedPages2, 1);
    entries(page)[0] = SQLI_PAGE_IN_USE;  // the map page itself
}

void convertOld(uint8_t* page, uint32_t pageSize) {
    // Four 2-bit entries a byte, the first page in the high bits.
    const uint32_t oldEntries = 4 * (pageSize - kBody - SQLI_OLD_MAP_HEADER);
    std::vector<uint32_t> used;
    const uint8_t* old = page + kBody + SQLI_OLD_MAP_HEADER;
    for (uint32_t i = 0; i < oldEntries && i < span(pageSize); ++i)
        if (((old[i / 4] >> (6 - 2 * (i % 4))) & 3) == SQLI_OLD_PAGE_IN_USE) used.push_back(i);
    const uint32_t flags = get32(page + kBody + kObjectFlags);
    format(page, pageSize, 0);
    put32(page + kBody + kObjectFlags, flags);
    for (uint32_t i : used) entries(page)[i] = SQLI_PAGE_IN_USE;
    put32(page + kBody + kUsedPages, uint32_t(used.size()) + (used.empty() || used[0] != 0));
    put32(page + kBody + kUsedPages2, get32(page + kBody + kUsedPages));
}

std::string check(const uint8_t* page, uint32_t pageSize, uint32_t sequence) {
    if (!isNewFormat(page)) return "not a free-page map page";
    const uint8_t* b = page + kBody;
    if (get32(b + kEntries) != span(pageSize)) return "map entry count " + std::to_string(get32(b + kEntries));
    if (get32(b + kSequence) != sequence) return "map sequence " + std::to_string(get32(b + kSequence));
    if (entries(page)[0] != SQLI_PAGE_IN_USE) return "the map page itself is not in use";
    return "";
}

}  // namespace map

namespace node {

void format(uint8_t* page, uint32_t pageSize, uint16_t kind, uint16_t level, uint16_t indexId, uint16_t flags) {
    std::memset(page + kBody, 0, pageSize - kBody);
    set16(page, kKind, kind);
    set16(page, kLevel, level);
    set16(page, kDataStart, pageSize);
    set16(page, kIndexId, indexId);
    set16(page, kFlags, flags);
}

bool insert(uint8_t* page, uint32_t i, const uint8_t* bytes, uint32_t size) {
    if (freeBytes(page) < size + 2) return false;
    const uint32_t n = count(page);
    const uint32_t start = field16(page, kDataStart) - size;
    std::memcpy(page + start, bytes, size);
    uint8_t* slots = page + slotsStart();
    std::memmove(slots + 2 * (i + 1), slots + 2 * i, 2 * (n - i));
    put16(slots + 2 * i, start);
    set16(page, kDataStart, start);
    set16(page, kCount, n + 1);
    return true;
}

namespace {

// Rewrites the page's entries [first, last) packed at its end, in order,
// as its only entries.
void repack(uint8_t* page, uint32_t pageSize, const uint8_t* source, uint32_t first, uint32_t last,
            const uint32_t* skip) {
    std::vector<uint8_t> copy(source, source + pageSize);
    const uint8_t* src = copy.data();
    uint32_t start = pageSize, n = 0;
    for (uint32_t i = first; i < last; ++i) {
        if (skip && i == *skip) continue;
        const uint8_t* e = entry(src, i);
        const uint32_t size = entrySize(keyLength(e), kind(src) == SQLI_PAGE_INTERIOR);
        start -= size;
        std::memcpy(page + start, e, size);
        put16(page + slotsStart() + 2 * n++, start);
    }
    set16(page, kDataStart, start);
    set16(page, kCount, n);
}

}  // namespace

void remove(uint8_t* page, uint32_t pageSize, uint32_t i) { repack(page, pageSize, page, 0, count(page), &i); }

void moveTail(uint8_t* page, uint32_t pageSize, uint32_t keep, uint8_t* to) {
    const uint32_t n = count(page);
    std::vector<uint8_t> copy(page, page + pageSize);
    repack(to, pageSize, copy.data(), keep, n, nullptr);
    repack(page, pageSize, copy.data(), 0, keep, nullptr);
}

uint32_t usedBytes(const uint8_t* page) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < count(page); ++i)
        total += 2 + entrySize(keyLength(entry(page, i)), kind(page) == SQLI_PAGE_INTERIOR);
    return total;
}

std::string check(const uint8_t* page, uint32_t pageSize, uint32_t pages) {
    const uint16_t k = kind(page);
    if (k != SQLI_PAGE_LEAF && k != SQLI_PAGE_INTERIOR && k != SQLI_PAGE_META) return "kind " + std::to_string(k);
    const uint32_t lvl = level(page);
    if (lvl >= SQLI_MAX_LEVELS || (k == SQLI_PAGE_INTERIOR) != (lvl > 0)) return "level " + std::to_string(lvl);
    const uint32_t n = count(page), start = field16(page, kDataStart);
    if (slotsStart() + 2 * n > start || start > pageSize) return "entry count " + std::to_string(n);
    for (uint32_t s : {field32(page, kLeft), field32(page, kRight)})
        if (s != 0 && (s <= SQLI_META_PAGE || s >= pages)) return "sibling page " + std::to_string(s);
    const bool interior = k == SQLI_PAGE_INTERIOR;
    auto childOk = [&](uint32_t c) { return c > SQLI_META_PAGE && c < pages; };
    if (interior && !childOk(field32(page, kFirstChild))) return "first child " + std::to_string(field32(page, kFirstChild));
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = slot(page, i);
        if (at < start || at + 2 > pageSize) return "entry " + std::to_string(i) + " outside the page";
        const uint32_t size = entrySize(get16(page + at), interior);
        if (at + size > pageSize) return "entry " + std::to_string(i) + " longer than the page";
        if (interior && !childOk(child(page + at))) return "entry " + std::to_string(i) + " child " + std::to_string(child(page + at));
    }
    return "";
}

}  // namespace node

}  // namespace kvt::index
