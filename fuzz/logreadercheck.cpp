/*
 * Sends one input to one of four log readers, chosen by the low two bits of its first byte. What a
 * refused input gives is an empty result, not a failure. The page scan is judged record by record
 * through a callback. The control, journal and page-image readers are judged by encoding what they
 * accepted and comparing it with what was read.
 */
#include "logreadercheck.h"

#include <cstring>
#include <vector>

#include "journalformat.h"
#include "logpages.h"

namespace {

using kvt::log::kPage;
using kvt::log::kPageData;

LogReaderCheck checkPages(const std::uint8_t* data, std::size_t size, bool seal) {
    LogReaderCheck r;
    // Rounded up: one byte more than a full page makes two pages, the second filled with zeros.
    const std::size_t count = (size + kPage - 1) / kPage;
    std::vector<std::uint8_t> pages(count * kPage, 0);
    if (size) std::memcpy(pages.data(), data, size);
    if (seal)
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* p = pages.data() + i * kPage;
            // The used length at bytes 8 and 9, low byte first, is capped at what a page can hold.
            const std::uint16_t used = std::uint16_t(std::min<unsigned>(p[8] | p[9] << 8, kPageData));
            std::uint16_t first = std::uint16_t(p[10] | p[11] << 8);
            // A first record must start inside the used part. With a used length of 0 every offset
            // fails this, so the page is sealed as having none.
            if (first >= used) first = kvt::log::kNoRecord;
            kvt::log::sealPage(p, i, used, first);
        }
    std::uint64_t last = 0;
    std::size_t records = 0;
    const kvt::log::ScanResult scan = kvt::log::scanRecords(
        0, 0,
        [&](std::uint64_t n, std::uint8_t* page) {
            // Refusing pages from `count` on is what tells the scan where the log ends, and it
            // keeps the copy inside `pages`.
            if (n >= count) return false;
            std::memcpy(page, pages.data() + n * kPage, kPage);
            return true;
        },
        [&](const kvt::log::Record& rec) {
            // The first record is exempt: `last` starts at 0, and a record may stand at position
            // 0.
            if (records && rec.position <= last) r.failure = "records out of position order";
            if (!kvt::log::knownKind(rec.header.kind)) r.failure = "a record of an unknown kind";
            if (rec.header.length != rec.body.size() + kvt::log::kRecordHeader) r.failure = "a body not its length";
            // Positions are measured in page data only, so the limit is the number of pages times
            // `kPageData`, not `kPage`.
            if (rec.position + rec.header.length > count * kPageData) r.failure = "a record past the pages";
            last = rec.position;
            ++records;
            return true;
        });
    // For a scan that reports damage the end is not judged.
    if (!scan.damaged && scan.end > count * kPageData) r.failure = "the end lies past the pages";
    r.accepted = records > 0;
    return r;
}

LogReaderCheck checkControl(const std::uint8_t* data, std::size_t size) {
    LogReaderCheck r;
    kvt::log::Control c;
    if (!kvt::log::readControl(data, size, &c)) return r;
    r.accepted = true;
    std::vector<std::uint8_t> copy(kvt::log::kControlSize);
    kvt::log::encodeControl(c, copy.data());
    kvt::log::Control again;
    // Compared field by field after another decoding, not against the input, which may have
    // another size than the `kControlSize` bytes written here.
    if (!kvt::log::decodeControl(copy.data(), &again) || again.headPosition != c.headPosition ||
        again.nextPosition != c.nextPosition || again.flags != c.flags || again.fileSize != c.fileSize ||
        again.nextUnit != c.nextUnit || again.sequence != c.sequence)
        r.failure = "a control read back is not written again as itself";
    return r;
}

LogReaderCheck checkJournal(const std::uint8_t* data, std::size_t size) {
    LogReaderCheck r;
    kvt::txn::JournalHead head;
    std::vector<kvt::txn::JournalEntry> entries;
    std::string why;
    if (!kvt::txn::decodeJournal(data, size, &head, &entries, &why)) return r;
    // A journal with a good head but no entries is read without failure, yet not counted as
    // accepted.
    r.accepted = !entries.empty();
    std::vector<std::uint8_t> bytes(kvt::txn::kJournalHead);
    kvt::txn::encodeJournalHead(head, bytes.data());
    for (const auto& e : entries) {
        // The entry is built in a vector of its own before it is appended. Appending can move
        // `bytes`, so the head's address is fetched anew for each entry.
        const std::vector<std::uint8_t> one = kvt::txn::encodeJournalEntry(e, bytes.data());
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // The written bytes need only match the start of the input, so a tail behind the last entry is
    // allowed. The size test comes first and keeps the comparison within the input.
    if (bytes.size() > size || std::memcmp(bytes.data(), data, bytes.size()) != 0)
        r.failure = "a journal's entries written again differ from the bytes read";
    return r;
}

// A page-image record's body: one read back is written again as the same bytes.
LogReaderCheck checkPageImage(const std::uint8_t* data, std::size_t size) {
    LogReaderCheck r;
    kvt::txn::JournalEntry e;
    if (!kvt::txn::decodePageImage(data, size, &e)) return r;
    r.accepted = true;
    const std::vector<std::uint8_t> again = kvt::txn::encodePageImage(e);
    // Stricter than for the journal: the sizes must be equal, so a body with bytes left over may
    // not be accepted.
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        r.failure = "a page image read back is not written again as itself";
    return r;
}

}  // namespace

LogReaderCheck checkLogReaderInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const std::uint8_t pick = data[0];
    ++data, --size;
    switch (pick & 3) {
    case 0: return checkPages(data, std::min<std::size_t>(size, 64 * kPage), pick & 4);
    // Cut to 64 pages, which bounds the work for one input. Bit 2 of the first byte asks for
    // sealing: 0 scans the pages as they are, 4 seals them first.
    case 1: return checkControl(data, size);
    case 2: return checkJournal(data, size);
    default: return checkPageImage(data, size);
    }
}
