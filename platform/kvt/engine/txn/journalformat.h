// A unit's before-image journal's bytes, pure (the engine, its tests and the
// fuzzer share them): a 16-byte head ("KVTJRNL1", the unit id) and entries
// {u32 length, u32 sequence, u16 pool, u16 object, u8 kind, u8 0, u16 the
// savepoint's generation, u32 object page, u32 page size, the page's bytes,
// u32 CRC-32C of all before it}. An entry is synced before its page may be
// written changed, so a torn last entry is one whose page never changed on
// disk: the reader ends there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt::txn {

inline constexpr uint32_t kJournalHead = 16;
inline constexpr uint32_t kEntryHead = 24;

struct JournalEntry {
    uint32_t sequence = 0;
    uint16_t poolId = 0;
    uint16_t objectId = 0;
    uint8_t kind = 0;
    uint16_t generation = 0;
    uint32_t objectPage = 0;
    std::vector<uint8_t> page;
};

void encodeJournalHead(uint64_t unit, uint8_t* out);
// The entry's bytes, ready to append.
std::vector<uint8_t> encodeJournalEntry(const JournalEntry& e);
// The entries of a journal's bytes, in order; false (and `why`) for a head
// that is not one, or a sound entry behind a broken one (damage, not a
// torn end). `unit` gets the head's unit id.
bool decodeJournal(const uint8_t* bytes, size_t size, uint64_t* unit, std::vector<JournalEntry>* entries,
                   std::string* why);

}  // namespace kvt::txn
