/*
 * Parses the list with an extent size taken from the first byte, checks the range of each entry
 * read, then formats the entries and compares them with the input bytes.
 */
#include "mdcresumelistcheck.h"

#include <vector>

#include "mdcresume.h"

MdcResumeListCheck checkMdcResumeList(const std::uint8_t* data, std::size_t size) {
    MdcResumeListCheck out;
    if (size == 0) return out;
    // Gives 1 to 64, never 0: byte 64 gives 1, where no page number can pass the range check
    // below.
    const uint32_t extentSize = uint32_t(data[0] % 64) + 1;
    std::vector<sqlumdc::ResumedBlock> blocks{{1, 1}};
    const int rc = sqlumdc::parseResumeList(data + 1, size - 1, extentSize, blocks);
    if (rc != 0) {
        if (rc != -1) out.failure = "a refusal other than -1";
        else if (!blocks.empty()) out.failure = "a refused list left entries";
        return out;
    }
    for (const sqlumdc::ResumedBlock& b : blocks)
        if (b.block == 0 || b.page == 0 || b.page >= extentSize) out.failure = "an entry outside the blocks it may name";
    if (sqlumdc::formatResumeList(blocks, extentSize) != std::vector<uint8_t>(data + 1, data + size))
        out.failure = "a list that reads does not write back the same";
    return out;
}
