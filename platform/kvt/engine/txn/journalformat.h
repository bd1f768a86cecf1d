// A unit's before-image journal's bytes, pure (the engine, its tests and the
// fuzzer share them): a 32-byte head ("KVTJRNL2", u64 unit id, u64 the log
// position where the unit began, u32 0, u32 CRC-32C of the 28 bytes before)
// and entries {u32 length, u32 sequence, u16 pool, u16 object, u8 kind, u8 0,
// u16 the savepoint's generation, u32 object page, u32 page size, the page's
// bytes, u32 CRC-32C of all before it, begun from the head's CRC}. A journal
// file serves one agent's units one after another: a new unit writes its
// head over the last one's, and the CRCs begun from the head's make every
// entry left behind by an earlier unit fail as this unit's. A head of unit 0
// is a journal between units. An entry is synced before its page may be
// written changed, so a torn last entry is one whose page never changed on
// disk: the reader ends there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt::txn {

inline constexpr uint32_t kJournalHead = 32;
inline constexpr uint32_t kEntryHead = 24;

struct JournalHead {
    uint64_t unit = 0;  // 0: no unit's
    uint64_t beganAt = 0;
};

struct JournalEntry {
    uint32_t sequence = 0;
    uint16_t poolId = 0;
    uint16_t objectId = 0;
    uint8_t kind = 0;
    uint16_t generation = 0;
    uint32_t objectPage = 0;
    std::vector<uint8_t> page;
};

void encodeJournalHead(const JournalHead& head, uint8_t* out);
// False for bytes that are not a sound head.
bool decodeJournalHead(const uint8_t* bytes, size_t size, JournalHead* head);
// The entry's bytes under the head that `head` (its encoded bytes) begins, ready to append.
std::vector<uint8_t> encodeJournalEntry(const JournalEntry& e, const uint8_t* head);
// The head and entries of a journal's bytes, in order; false (and `why`)
// for a head that is not one, or a sound entry behind a broken one (damage,
// not a torn end or an earlier unit's entries).
bool decodeJournal(const uint8_t* bytes, size_t size, JournalHead* head, std::vector<JournalEntry>* entries,
                   std::string* why);

// The body of a page-image log record: a page of an allocation object as a
// committing unit left it, {u16 pool, u16 object, u8 kind, u8 0, u16 0,
// u32 object page, u32 page size, the page's bytes} (sequence and
// generation are not kept). The page size is one of the page store's
// (512 to 32768 bytes, a power of two); anything else is refused.
inline constexpr uint32_t kImageHead = 16;
std::vector<uint8_t> encodePageImage(const JournalEntry& e);
bool decodePageImage(const uint8_t* bytes, size_t size, JournalEntry* e);

}  // namespace kvt::txn
