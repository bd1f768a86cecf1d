/*
 * Takes one input down two separate paths. The bytes are first written to a scratch file and
 * looked up with the keys of a fixed control block. Then they are copied to the heap and, if the
 * check takes them as a control block, media are chosen from them. `checkMedia` judges the media
 * of both paths, and the second path leaves a failure of the first in place.
 */
#include "loadrecfilecheck.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imageformat.h"
#include "sqludcpy.h"

namespace {

// The control block the file's entries are matched against.
std::vector<uint8_t> fixedLccb() {
    // The zero fill matters: the texts copied in with `memcpy` below come without their
    // terminating zero.
    std::vector<uint8_t> b(SQLUD_LCCB_ENTRIES_AT + 220 + 8, 0);
    b[SQLUD_LCCB_POOL_COUNT_AT] = 1;
    // The stored length leaves out the head: it is the block's size less `SQLUD_LCCB_HEAD`.
    const uint32_t variable = uint32_t(b.size() - SQLUD_LCCB_HEAD);
    std::memcpy(b.data() + SQLUD_LCCB_LENGTH_AT, &variable, 4);
    std::memcpy(b.data() + SQLUD_LCCB_SCHEMA_AT, "APP", 3);
    std::memcpy(b.data() + SQLUD_LCCB_TABLE_AT, "LOADED", 6);
    sqluMediaHeaderFields f;
    std::strcpy(f.timestamp, "20261230010203");
    std::strcpy(f.database, "SAMPLE");
    std::strcpy(f.instance, "KVTINST");
    SQLU_MEDIA_HEADER h{};
    sqluPutMediaHeader(f, h);
    std::memcpy(b.data() + SQLUD_LCCB_HEADER_AT, h.bytes, SQLUD_LCCB_HEADER_SIZE);
    b[SQLUD_LCCB_MEDIA_TYPE_AT] = 'L';
    // Has to agree with the single entry written at `SQLUD_LCCB_ENTRIES_AT`.
    b[SQLUD_LCCB_MEDIA_COUNT_AT] = 1;
    std::memcpy(b.data() + SQLUD_LCCB_ENTRIES_AT, "/copies", 7);
    return b;
}

const std::string& scratchFile() {
    // Made once per process and reused for each input. The process id keeps fuzzers running side
    // by side from writing over each other's file.
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("loadrec-check-" + std::to_string(::getpid()))).string();
    return path;
}

std::string checkMedia(const SQLUD_CPY_MEDIA& m) {
    if (m.count > SQLUD_CPY_MAX_LOCATIONS) return "more than 999 locations";
    // Must come before the loop, which relies on it to stay inside `entries`.
    if (m.entries.size() < size_t(m.count) * SQLUD_CPY_ENTRY) return "fewer entries than the count";
    for (uint32_t i = 0; i < m.count; ++i) {
        const uint8_t* e = m.entries.data() + size_t(i) * SQLUD_CPY_ENTRY;
        // The zero is looked for only up to the end of this entry, so a text that runs on into the
        // next one is reported.
        if (!std::memchr(e + SQLUD_CPY_ENTRY_TEXT_AT, 0, SQLUD_CPY_ENTRY - SQLUD_CPY_ENTRY_TEXT_AT))
            return "a location without its end";
    }
    return "";
}

}  // namespace

LoadrecFileCheck checkLoadrecFileInput(const std::uint8_t* data, std::size_t size) {
    LoadrecFileCheck r;
    static const std::vector<uint8_t> lccb = fixedLccb();
    {
        // The inner scope closes the stream, so the bytes are in the file before the look-up opens
        // it.
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const SQLUD_CPY_LOOKUP l = sqludCpyReadLocationFile(scratchFile().c_str(), sqludCpyKeys(lccb.data()), 3);
    r.result = l.result;
    switch (l.result) {
    case SQLUD_CPY_NOT_FOUND:
    case SQLUD_CPY_KEY_OUT_OF_ORDER:
    case SQLUD_CPY_BAD_VALUE:
    case SQLUD_CPY_UNEXPECTED_END:
    case SQLUD_CPY_READ_FAILED: break;
    case SQLUD_CPY_FOUND:
        r.failure = checkMedia(l.media);
        if (l.buffers > 99999 || l.sessions > 99999) r.failure = "a number of more than five digits";
        break;
    default: r.failure = "an answer the look-up does not give: " + std::to_string(l.result);
    }
    // Holds for every negative answer, the expected ones included.
    if (l.result < 0 && l.errorClass == 0) r.failure = "a failure without its class";
    // The bytes as a control block: checked, then read within its length.
    std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
    std::memcpy(block.get(), data, size);
    // The length is passed in 32 bits, so larger input is not offered. Media are chosen only from
    // a block that the check has taken.
    if (size <= UINT32_MAX && sqludCheckLccb(block.get(), uint32_t(size)) == 0) {
        r.lccbAccepted = true;
        const SQLUD_CPY_CHOICE c = sqludCpyChooseMedia(block.get(), 3, "");
        // Media of type 'A' or 'O' are exempt from the rules on count, entries and terminators.
        if (r.failure.empty() && c.media.type != 'A' && c.media.type != 'O') r.failure = checkMedia(c.media);
        if (r.failure.empty() && c.buffers < c.sessions) r.failure = "fewer buffers than sessions";
    }
    return r;
}
