/*
 * Keeps variable-length records on one page behind a slot directory, so a record can move while
 * its slot number stays. Insert, replace and remove change the slot, the free-byte count and the
 * free-block pointer together. The count includes holes between records, so a record that passes
 * the count may still need the page compacted, which is done after check() accepts it. A record is
 * charged at least `minimum` bytes, so a page's calls must agree on that value or the count
 * drifts.
 */
#include "datapage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dmrecords.h"

namespace kvt::dm {

bool DataPage::blank() const {
    for (uint32_t i = 0; i < size_; ++i)
        if (p_[i]) return false;
    return true;
}

// On a 4096-byte page the area is 4096 - 48 - 20 = 4028 bytes, so the free bytes become 4028 and
// the free-block pointer 4027, the last offset.
void DataPage::format() {
    std::memset(p_ + kBody, 0, size_ - kBody);
    setFree(areaLength());
    setFreeEnd(areaLength() - 1);
}

bool DataPage::headerSound() const {
    // The size test comes first: on a smaller page the unsigned areaLength() would wrap and the
    // later tests would mean nothing.
    if (size_ < kArea + 2 || get16(p_) != kBody || get16(p_ + 2) != size_ - kBody) return false;
    const uint32_t n = slots();
    return n <= SQLD_MAX_SLOTS && freeEnd() < areaLength() && 2 * n <= freeEnd() + 1 &&
           freeBytes() + 2 * n <= areaLength();
}

DataPage::Slot DataPage::record(uint32_t slot, Record* out) const {
    if (slot >= slots()) return Slot::Empty;
    const uint32_t at = slotOffset(slot);
    if (at == 0) return Slot::Empty;
    // Records lie above the free-block pointer and end inside the area.
    if (at <= freeEnd() || at + SQLD_RECORD_HEADER_SIZE > areaLength()) return Slot::Bad;
    const uint8_t* r = area() + at;
    const uint32_t length = get16(r + 2);
    // The test above has put `at` inside the area, so `areaLength() - at` cannot wrap.
    if (length < SQLD_RECORD_HEADER_SIZE || length > areaLength() - at || r[1] != 0 ||
        r[0] > SQLD_RECORD_OVERFLOW)
        return Slot::Bad;
    *out = {r, length};
    return Slot::Record;
}

bool DataPage::check(std::string* why) const {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    if (!headerSound()) return fail("the data-page header's words do not fit the page");
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    uint64_t used = 0;
    for (uint32_t s = 0; s < slots(); ++s) {
        Record r;
        const Slot state = record(s, &r);
        if (state == Slot::Bad) return fail("a record lies outside the area or below the free-block pointer");
        if (state == Slot::Empty) continue;
        const uint32_t at = uint32_t(r.bytes - area());
        spans.emplace_back(at, at + r.length);
        used += r.length;
    }
    std::sort(spans.begin(), spans.end());
    // Sorted by start, an overlap shows between neighbours: 100-150 followed by 140-200 fails
    // because 140 is below 150.
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) return fail("two records overlap");
    // The sum may stay below the area's length, since a record shorter than `minimum` is charged
    // more than its own bytes.
    if (freeBytes() + used + 2 * slots() > areaLength()) return fail("the free bytes pass what the records leave");
    return true;
}

int DataPage::freeSlot() const {
    if (emptyHint() == 0) return -1;
    for (uint32_t s = 0; s < slots(); ++s)
        if (slotOffset(s) == 0) return int(s);
    return -1;
}

uint32_t DataPage::gap(uint32_t n) const {
    const uint32_t end = freeEnd() + 1;
    return end > 2 * n ? end - 2 * n : 0;
}

// A record of 30 bytes with a minimum of 50 needs 50 free bytes in a reused slot, 52 when the
// directory must grow by an entry.
bool DataPage::fits(uint32_t length, uint32_t minimum) const {
    if (length > areaLength()) return false;
    const bool newSlot = freeSlot() < 0;
    if (newSlot && slots() >= SQLD_MAX_SLOTS) return false;
    return freeBytes() >= spaceOf(length, minimum) + (newSlot ? 2 : 0);
}

void DataPage::write(uint32_t at, const RecordParts& parts) {
    uint8_t* r = area() + at;
    r[0] = parts.kind;
    r[1] = 0;
    put16(r + 2, parts.length());
    if (parts.prefixLength) std::memcpy(r + SQLD_RECORD_HEADER_SIZE, parts.prefix, parts.prefixLength);
    if (parts.rowLength) std::memcpy(r + SQLD_RECORD_HEADER_SIZE + parts.prefixLength, parts.row, parts.rowLength);
}

void DataPage::compact() {
    // The live records, moved up to the area's end in their order; the
    // slots keep their numbers. The caller has checked the page.
    static thread_local std::vector<uint8_t> copy;
    // Records are read from a copy because slot order need not be offset order: a record moved up
    // could otherwise overwrite one still to be moved.
    copy.assign(area(), area() + areaLength());
    uint32_t end = areaLength();
    for (uint32_t s = 0; s < slots(); ++s) {
        const uint32_t at = slotOffset(s);
        if (at == 0) continue;
        const uint32_t length = get16(copy.data() + at + 2);
        end -= length;
        std::memcpy(area() + end, copy.data() + at, length);
        setSlot(s, end);
    }
    setFreeEnd(end - 1);
}

int DataPage::insert(const RecordParts& parts, uint32_t minimum) {
    const uint32_t length = parts.length();
    if (!fits(length, minimum)) return -1;
    const int reuse = freeSlot();
    const uint32_t slot = reuse >= 0 ? uint32_t(reuse) : slots();
    const uint32_t count = reuse >= 0 ? slots() : slots() + 1;
    if (gap(count) < length) {
        if (!check(nullptr)) return -1;
        compact();
        if (gap(count) < length) return -1;
    }
    // The gap test leaves `at` at 2 * count or above, so the record stays clear of the directory
    // and its offset is never 0, the mark of an empty slot.
    const uint32_t at = freeEnd() + 1 - length;
    write(at, parts);
    setSlots(count);
    setSlot(slot, at);
    setFreeEnd(at - 1);
    setFree(freeBytes() - spaceOf(length, minimum) - (reuse >= 0 ? 0 : 2));
    if (reuse >= 0) setEmptyHint(emptyHint() - 1);
    if (length > longest()) put16(p_ + kBody + 8, length);
    return int(slot);
}

bool DataPage::replace(uint32_t slot, const RecordParts& parts, uint32_t minimum) {
    Record old;
    if (record(slot, &old) != Slot::Record) return false;
    const uint32_t length = parts.length();
    const uint32_t oldSpace = spaceOf(old.length, minimum), newSpace = spaceOf(length, minimum);
    // In place, a shorter record leaves a hole behind it that compact() can win back. Going from
    // 80 to 60 bytes frees 20, but with a minimum of 70 just 10.
    if (length <= old.length) {
        write(slotOffset(slot), parts);
        setFree(freeBytes() + oldSpace - newSpace);
        return true;
    }
    // Elsewhere on the page: the free bytes and the bytes the other records
    // leave must both have room, or the page stays as it is.
    if (freeBytes() + oldSpace < newSpace || length > areaLength()) return false;
    uint64_t others = 0;
    for (uint32_t s = 0; s < slots(); ++s) {
        Record r;
        if (s != slot && record(s, &r) == Slot::Record) others += r.length;
    }
    if (others + 2 * slots() + length > areaLength()) return false;
    const bool move = gap(slots()) < length;
    if (move && !check(nullptr)) return false;
    // The old record is given up here, so every test that can refuse stands above. The zeroed slot
    // also makes compact() leave the old bytes out.
    setSlot(slot, 0);
    setFree(freeBytes() + oldSpace);
    if (move) compact();
    const uint32_t at = freeEnd() + 1 - length;
    write(at, parts);
    setSlot(slot, at);
    setFreeEnd(at - 1);
    setFree(freeBytes() - newSpace);
    if (length > longest()) put16(p_ + kBody + 8, length);
    return true;
}

void DataPage::remove(uint32_t slot, uint32_t minimum) {
    Record old;
    if (record(slot, &old) != Slot::Record) return;
    setSlot(slot, 0);
    setFree(freeBytes() + spaceOf(old.length, minimum));
    setEmptyHint(emptyHint() + 1);
    // Empty slots in the middle stay, as later records keep their numbers. With five slots and
    // slot 3 empty, removing slot 4 cuts the count to 3, gives back 4 directory bytes and takes
    // the hint from 2 to 0.
    uint32_t n = slots();
    while (n > 0 && slotOffset(n - 1) == 0) {
        --n;
        setFree(freeBytes() + 2);
        if (emptyHint() > 0) setEmptyHint(emptyHint() - 1);
    }
    setSlots(n);
    if (n == 0) format();  // an empty page's records leave no holes
}

uint32_t DataPage::usableFree() const {
    return freeSlot() >= 0 || slots() < SQLD_MAX_SLOTS ? freeBytes() : 0;
}

}  // namespace kvt::dm
