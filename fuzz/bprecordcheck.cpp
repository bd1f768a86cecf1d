// The back end's record readers under hostile records and blocks (see
// bprecordcheck.h).
#include "bprecordcheck.h"

#include <cstring>
#include <vector>

#include "bprecord.h"
#include "clprecords.h"

namespace {

// A control block of the input's bytes and one attached block.
class Output : public kvtpeers::BpOutput {
public:
    // Starts zeroed for each input, so the fields not written below read as 0.
    std::vector<uint8_t> area = std::vector<uint8_t>(CLP_CMDCB_SIZE, 0);
    std::string attachedBlock;
    uint8_t* cmdcb() override { return area.data(); }
    void block(const sqlca&) override {}
    void line(const std::string&) override {}
    void last() override {}
    // The index is ignored: whichever block a reader asks for, it gets the same bytes.
    std::string attached(int) override { return attachedBlock; }
};

// Offsets inside the command's parameter record. The same values are used to plant the input and
// to tell the readers where to look, so the two must change together.
constexpr uint32_t kCount = 0x10, kText = 0x40, kMethod = 0x100;
constexpr uint32_t kRoom = 256;

// strnlen stops at the width, so a field without a NUL gives the width itself and is never read
// past.
bool terminated(const char* field, size_t width) { return strnlen(field, width) < width; }

}  // namespace

BpRecordCheck checkBpRecordInput(const std::uint8_t* data, std::size_t size) {
    BpRecordCheck r;
    // The first 8 bytes are the header; an input of exactly 8 has an empty attached block.
    if (size < 8) return r;
    r.reader = data[0] % 7;
    uint32_t count = 0;
    std::memcpy(&count, data + 1, 4);
    uint16_t length = 0;
    std::memcpy(&length, data + 5, 2);
    const uint32_t width = data[7] % 2 ? 260 : 220;
    Output out;
    out.attachedBlock.assign(reinterpret_cast<const char*>(data + 8), size - 8);
    uint8_t* parms = out.area.data() + CLPF_cmd_parms.offset;
    // The method bytes start at 0x100, behind the count at 0x10 and the length at 0x40, so these
    // three copies do not overlap.
    std::memcpy(parms + kMethod, data + 8, std::min<size_t>(size - 8, 4 + 8 * 2000));
    std::memcpy(parms + kCount, &count, 4);
    std::memcpy(parms + kText, &length, 2);
    // Counts whole entries only: a block of 500 bytes at width 220 holds 2, and the 60 bytes left
    // over must not yield a third.
    const size_t blockEntries = (size - 8) / width;
    using namespace kvtpeers::record;
    if (r.reader <= 3) {
        const char types[] = {SQLU_LOCAL_MEDIA, SQLU_SERVER_LOCATION, SQLU_CLIENT_LOCATION, 'A'};
        MediaList media;
        sqlu_media_list* list = media.of(out, types[r.reader], kCount, 0, width, r.reader == 1 ? "/folder" : "");
        // Summed because a media type fills one of two vectors, and the bounds below hold for
        // either.
        r.taken = media.entries.size() + media.locations.size();
        // Sessions carry no entries, so the list must exist and stay empty; the entry checks below
        // do not apply.
        if (r.reader == 3) {
            if (!list || r.taken != 0) r.failure = "a list of sessions took entries";
            return r;
        }
        if (r.taken > count || r.taken > blockEntries) r.failure = "entries past the count or the block";
        if (list && list->sessions != static_cast<int32_t>(r.taken)) r.failure = "the list's count is not its entries'";
        for (const auto& e : media.entries)
            if (!terminated(e.media_entry, sizeof e.media_entry)) r.failure = "a path without its end";
        for (const auto& e : media.locations)
            if (!terminated(e.location_entry, sizeof e.location_entry)) r.failure = "a location without its end";
    } else if (r.reader == 4) {
        Tablespaces spaces;
        spaces.of(out, kCount, 0);
        r.taken = spaces.entries.size();
        if (r.taken > count || r.taken > (size - 8) / sizeof(sqlu_tablespace_entry))
            r.failure = "table spaces past the count or the block";
        for (const auto& e : spaces.entries)
            if (!terminated(e.tablespace_entry, sizeof e.tablespace_entry)) r.failure = "a name without its end";
    } else if (r.reader == 5) {
        Columns columns;
        const sqldcol* c = columns.of(out, kMethod);
        // A negative column count turns into a huge size here, but the next test looks at the
        // signed field itself.
        r.taken = c ? static_cast<size_t>(c->dcolnum) : 0;
        if (c && (c->dcolnum < 0 || c->dcolnum > 1012)) r.failure = "more columns than the record holds";
    } else {
        // Near the record's end, as a hostile length would reach past it.
        const uint32_t at = data[7] % 2 ? kText : CLPF_cmd_parms.width - 2 - (length % 64);
        // Written again because the text may now start elsewhere. With an even byte 7 and a length
        // of 70, it starts 2 + 70 % 64 = 8 bytes before the record's end: the length claims 70
        // bytes where only 6 follow it.
        std::memcpy(parms + at, &length, 2);
        r.taken = countedText(out, at, kRoom).size();
        if (r.taken > kRoom || at + 2 + r.taken > CLPF_cmd_parms.width) r.failure = "a text past its room";
    }
    return r;
}
