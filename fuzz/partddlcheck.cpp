/*
 * Runs a peer's bytes through one of two readers and checks what was accepted against the limits
 * in ddlwire.h. Accepted data is then serialized again and compared with the input, which also
 * exposes bytes the reader skipped. The first byte's parity decides between a run of records and a
 * single forward.
 */
#include "partddlcheck.h"

#include <vector>

#include "ddlwire.h"

namespace {

using kvt::part::DdlForward;
using kvt::part::DdlRecord;

PartDdlCheck checkRecords(const std::vector<std::uint8_t>& bytes) {
    PartDdlCheck c;
    // Starts with one record, so the emptiness test after a refusal proves that the reader cleared
    // the vector.
    std::vector<DdlRecord> records(1);
    c.accepted = kvt::part::readRecords(bytes.data(), bytes.size(), records);
    if (!c.accepted) {
        if (!records.empty()) c.failure = "a refused answer left records";
        return c;
    }
    std::vector<std::uint8_t> again;
    for (size_t i = 0; i < records.size(); ++i) {
        const DdlRecord& r = records[i];
        // Sequences must be positive and strictly rising: 3, 5, 9 passes, while 3, 5, 5 fails at
        // the third record.
        if (r.sequence <= 0 || (i > 0 && r.sequence <= records[i - 1].sequence))
            return c.failure = "accepted records out of sequence order", c;
        if (r.authid.size() > kvt::part::kMaxDdlAuthid || r.statement.size() > kvt::part::kMaxDdlStatement ||
            r.ids.size() > kvt::part::kMaxDdlIds)
            return c.failure = "an accepted record past its limits", c;
        // The 7 is a leftover the reader has to replace; if it stayed, the text written back would
        // differ. Ids text that is refused is no failure, and its record is still appended below.
        std::vector<int64_t> ids{7};
        if (kvt::part::readIds(r.ids, ids)) {
            if (ids.size() > kvt::part::kMaxDdlIdCount) return c.failure = "more ids than a record holds", c;
            for (int64_t id : ids)
                if (id < 0 || id > 65535) return c.failure = "an id outside 0 to 65535", c;
            if (kvt::part::idsText(ids) != r.ids) return c.failure = "accepted ids written back differ", c;
        }
        kvt::part::appendRecord(again, r);
    }
    if (again != bytes) c.failure = "accepted records written back differ";
    return c;
}

PartDdlCheck checkForward(const std::vector<std::uint8_t>& bytes) {
    PartDdlCheck c;
    DdlForward forward;
    c.accepted = kvt::part::readForward(bytes.data(), bytes.size(), forward);
    // A refused forward is not inspected further.
    if (!c.accepted) return c;
    if (forward.authid.size() > kvt::part::kMaxDdlAuthid || forward.statement.size() > kvt::part::kMaxDdlStatement)
        return c.failure = "an accepted forward past its limits", c;
    if (kvt::part::forwardBytes(forward) != bytes) c.failure = "an accepted forward written back differs";
    return c;
}

}  // namespace

PartDdlCheck checkPartDdlInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    // A copy of exactly the peer's bytes: a read past them is seen.
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    return data[0] % 2 == 0 ? checkRecords(bytes) : checkForward(bytes);
}
