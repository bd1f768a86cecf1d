// The IXF benches' baseline: IXF records walked over transfer buffers as a
// plain loop does it, the 6-digit length of each record read, a record
// split across two buffers joined in a carry area; each whole record goes
// to `take` (its bytes and its size, the length field's 6 included).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sqluixfmt.h"

namespace benchixf {

template <class Take>
void walkRecords(const std::vector<std::string>& buffers, Take&& take) {
    std::vector<uint8_t> carry(64 * 1024);
    size_t carried = 0, need = 0;  // a split record's bytes in hand and its size (0: unknown yet)
    auto recordSize = [](const uint8_t* at) {
        int32_t length = 0;
        (void)ixf::readRecordLength(at, &length);
        return size_t(length) + 6;
    };
    for (const std::string& buffer : buffers) {
        const auto* b = reinterpret_cast<const uint8_t*>(buffer.data());
        const size_t size = buffer.size();
        size_t pos = 0;
        while (pos < size) {
            if (carried) {
                const size_t upTo = need ? need : 6;
                const size_t part = std::min(upTo - carried, size - pos);
                std::memcpy(carry.data() + carried, b + pos, part);
                carried += part;
                pos += part;
                if (carried < upTo) continue;
                if (!need) {
                    need = recordSize(carry.data());
                    continue;
                }
                take(carry.data(), need);
                carried = need = 0;
                continue;
            }
            const size_t left = size - pos;
            const size_t total = left >= 6 ? recordSize(b + pos) : 0;
            if (left >= 6 && total <= left) {
                take(b + pos, total);
                pos += total;
                continue;
            }
            std::memcpy(carry.data(), b + pos, left);
            carried = left;
            need = total;
            pos = size;
        }
    }
}

}  // namespace benchixf
