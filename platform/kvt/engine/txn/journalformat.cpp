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

constexpr char kMagic[8] = {'K', 'V', 'T', 'J', 'R', 'N', 'L', '2'};
constexpr uint32_t kLargestPage = 32768;
constexpr uint32_t kHeadCrcAt = kJournalHead - 4;

uint32_t seedOf(const uint8_t* head) { return get32(head + kHeadCrcAt); }

// The entry at `p` when it is whole and sound under `seed`: its length, else 0.
uint32_t soundEntry(const uint8_t* p, size_t room, uint32_t seed, JournalEntry* e) {
    if (room < kEntryHead + 4) return 0;
    const uint32_t length = get32(p), pageSize = get32(p + 20);
    if (pageSize == 0 || pageSize > kLargestPage || length != kEntryHead + pageSize + 4 || length > room) return 0;
    if (get32(p + length - 4) != kvt::storage::crc32c(seed, p, length - 4)) return 0;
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

void encodeJournalHead(const JournalHead& head, uint8_t* out) {
    std::memset(out, 0, kJournalHead);
    std::memcpy(out, kMagic, sizeof kMagic);
    put32(out + 8, uint32_t(head.unit));
    put32(out + 12, uint32_t(head.unit >> 32));
    put32(out + 16, uint32_t(head.beganAt));
    put32(out + 20, uint32_t(head.beganAt >> 32));
    put32(out + kHeadCrcAt, kvt::storage::crc32c(0, out, kHeadCrcAt));
}

bool decodeJournalHead(const uint8_t* bytes, size_t size, JournalHead* head) {
    if (size < kJournalHead || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
    if (get32(bytes + 24) != 0 || seedOf(bytes) != kvt::storage::crc32c(0, bytes, kHeadCrcAt)) return false;
    head->unit = uint64_t(get32(bytes + 8)) | uint64_t(get32(bytes + 12)) << 32;
    head->beganAt = uint64_t(get32(bytes + 16)) | uint64_t(get32(bytes + 20)) << 32;
    return true;
}

std::vector<uint8_t> encodeJournalEntry(const JournalEntry& e, const uint8_t* head) {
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
    put32(p + length - 4, kvt::storage::crc32c(seedOf(head), p, length - 4));
    return out;
}

bool decodeJournal(const uint8_t* bytes, size_t size, JournalHead* head, std::vector<JournalEntry>* entries,
                   std::string* why) {
    entries->clear();
    if (!decodeJournalHead(bytes, size, head)) {
        *why = "its head is not a journal's";
        return false;
    }
    const uint32_t seed = seedOf(bytes);
    size_t at = kJournalHead;
    JournalEntry e;
    while (at < size) {
        const uint32_t length = soundEntry(bytes + at, size - at, seed, &e);
        if (length == 0) break;
        entries->push_back(e);
        at += length;
    }
    if (at == size) return true;
    // A torn end is the last entry of this head's; one sound entry of it further on is damage.
    for (size_t probe = at + 1; probe + kEntryHead + 4 <= size; ++probe)
        if (soundEntry(bytes + probe, size - probe, seed, &e)) {
            *why = "an entry at byte " + std::to_string(at) + " is broken before sound ones";
            return false;
        }
    return true;
}

std::vector<uint8_t> encodePageImage(const JournalEntry& e) {
    std::vector<uint8_t> out(kImageHead + e.page.size(), 0);
    put16(out.data(), e.poolId);
    put16(out.data() + 2, e.objectId);
    out[4] = e.kind;
    put32(out.data() + 8, e.objectPage);
    put32(out.data() + 12, uint32_t(e.page.size()));
    if (!e.page.empty()) std::memcpy(out.data() + kImageHead, e.page.data(), e.page.size());
    return out;
}

bool decodePageImage(const uint8_t* bytes, size_t size, JournalEntry* e) {
    if (!bytes || size < kImageHead) return false;
    const uint32_t pageSize = get32(bytes + 12);
    if (pageSize < 512 || pageSize > kLargestPage || (pageSize & (pageSize - 1)) || size != kImageHead + pageSize)
        return false;
    if (bytes[5] != 0 || get16(bytes + 6) != 0) return false;
    *e = JournalEntry{};
    e->poolId = uint16_t(get16(bytes));
    e->objectId = uint16_t(get16(bytes + 2));
    e->kind = bytes[4];
    e->objectPage = get32(bytes + 8);
    e->page.assign(bytes + kImageHead, bytes + size);
    return true;
}

}  // namespace kvt::txn
