#include "journalformat.h"

#include <cstring>

#include "crc32c.h"
#include "datapage.h"

namespace kvt::txn {

using kvt::dm::get16;
using kvt::dm::get32;
using kvt::dm::put16;
using kvt::dm::put32;

namespace {

constexpr char kMagic[8] = {'K', 'V', 'T', 'J', 'R', 'N', 'L', '1'};
constexpr uint32_t kLargestPage = 32768;

// The entry at `at` when it is whole and sound: its length, else 0.
uint32_t soundEntry(const uint8_t* p, size_t room, JournalEntry* e) {
    if (room < kEntryHead + 4) return 0;
    const uint32_t length = get32(p), pageSize = get32(p + 20);
    if (pageSize == 0 || pageSize > kLargestPage || length != kEntryHead + pageSize + 4 || length > room) return 0;
    if (get32(p + length - 4) != kvt::storage::crc32c(0, p, length - 4)) return 0;
    e->sequence = get32(p + 4);
    e->poolId = uint16_t(get16(p + 8));
    e->objectId = uint16_t(get16(p + 10));
    e->kind = p[12];
    e->generation = uint16_t(get16(p + 14));
    e->objectPage = get32(p + 16);
    e->page.assign(p + kEntryHead, p + kEntryHead + pageSize);
    return length;
}

}  // namespace

void encodeJournalHead(uint64_t unit, uint8_t* out) {
    std::memcpy(out, kMagic, sizeof kMagic);
    put32(out + 8, uint32_t(unit));
    put32(out + 12, uint32_t(unit >> 32));
}

std::vector<uint8_t> encodeJournalEntry(const JournalEntry& e) {
    const uint32_t length = kEntryHead + uint32_t(e.page.size()) + 4;
    std::vector<uint8_t> out(length, 0);
    uint8_t* p = out.data();
    put32(p, length);
    put32(p + 4, e.sequence);
    put16(p + 8, e.poolId);
    put16(p + 10, e.objectId);
    p[12] = e.kind;
    put16(p + 14, e.generation);
    put32(p + 16, e.objectPage);
    put32(p + 20, uint32_t(e.page.size()));
    std::memcpy(p + kEntryHead, e.page.data(), e.page.size());
    put32(p + length - 4, kvt::storage::crc32c(0, p, length - 4));
    return out;
}

bool decodeJournal(const uint8_t* bytes, size_t size, uint64_t* unit, std::vector<JournalEntry>* entries,
                   std::string* why) {
    entries->clear();
    if (size < kJournalHead || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        *why = "its head is not a journal's";
        return false;
    }
    *unit = uint64_t(get32(bytes + 8)) | uint64_t(get32(bytes + 12)) << 32;
    size_t at = kJournalHead;
    JournalEntry e;
    while (at < size) {
        const uint32_t length = soundEntry(bytes + at, size - at, &e);
        if (length == 0) break;
        entries->push_back(e);
        at += length;
    }
    if (at == size) return true;
    // A torn end is the last entry; one sound entry further on is damage.
    for (size_t probe = at + 1; probe + kEntryHead + 4 <= size; ++probe)
        if (soundEntry(bytes + probe, size - probe, &e)) {
            *why = "an entry at byte " + std::to_string(at) + " is broken before sound ones";
            return false;
        }
    return true;
}

}  // namespace kvt::txn
