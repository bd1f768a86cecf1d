// The partition file header's rules over arbitrary bytes (partheadercheck.h).
#include "partheadercheck.h"

#include <cstring>
#include <memory>

#include "sqlu_header.h"
#include "sqluint.h"
#include "utilqueues.h"

namespace {

// Lists the header refusals that may come back when verification is on; zero is handled separately
// by the caller.
bool isRefusal(int rc) {
    return rc == SQLU_HEADER_BAD_MAP || rc == SQLU_HEADER_BAD_NODE || rc == SQLU_HEADER_BAD_KEY ||
           rc == SQLU_HEADER_KEY_COUNT || rc == SQLU_HEADER_KEY_NAME || rc == SQLU_HEADER_KEY_TYPE;
}

}  // namespace

PartHeaderCheck checkPartHeaderInput(const std::uint8_t* data, std::size_t size) {
    PartHeaderCheck out;
    if (size < 1) return out;
    const uint8_t mode = data[0];
    const size_t n = size - 1;
    // The data in a block of exactly their size: a read past them is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[n ? n : 1]);
    if (n) std::memcpy(bytes.get(), data + 1, n);
    if (mode & 1) {
        int16_t map[4096];
        // The map is read only after the parser accepts the text, as it has no initial values.
        if (sqlusParseMapText(reinterpret_cast<const char*>(bytes.get()), n, map))
            for (int16_t m : map)
                if (m < 0 || m > 999) out.failure = "an accepted map holds a number outside 0 to 999";
        return out;
    }
    // Static storage makes the entries zero, so the expected map names node 0 throughout.
    static int16_t expectedMap[4096];
    static const sqlusKeyDescriptor keys[2] = {{496, 4}, {453, 10}};
    static const char names[2][SQLUS_PINFO_NAME_BYTES] = {"ID", "NAME"};
    static const int16_t fields[2] = {0, 1}, ends[2] = {4, 20};
    // Mode 0 expects node 0 with 'D' and no ends; mode 6 sets both bits and expects node 1 with
    // 'P' and the ends array.
    const sqluHeaderExpect e{int16_t(mode & 2 ? 1 : 0), expectedMap, 4096, 2, keys, names, char(mode & 4 ? 'P' : 'D'),
                             fields, mode & 4 ? ends : nullptr};
    uint32_t length = 0;
    sqluHeaderTokens tokens{};
    out.result = sqlu_header_read(bytes.get(), uint32_t(n), 1208, &e, 1, &length, &tokens);
    if (out.result != 0 && !isRefusal(out.result)) out.failure = "an answer that is no refusal";
    if (out.result == 0 && (length == 0 || length > n)) out.failure = "a header length outside the data";
    if (tokens.count < 0 || tokens.count > 2) out.failure = "a token count outside 0 to 2";
    // The second bound keeps the loop inside the two names even when the count itself was just
    // reported as wrong. A token whose scan reaches the full size has no terminator.
    for (int i = 0; i < tokens.count && i < 2; ++i)
        if (strnlen(tokens.text[i], sizeof tokens.text[i]) == sizeof tokens.text[i]) out.failure = "an open token";
    // Without the checks the same bytes read alike; a header read is a header found.
    uint32_t plain = 0;
    // Null expectations and tokens leave only the parsing, so whatever passes the stricter call
    // above must pass here as well.
    const int parsed = sqlu_header_read(bytes.get(), uint32_t(n), 1208, nullptr, 0, &plain, nullptr);
    const int found = sqlu_header_detect(bytes.get(), uint32_t(n));
    if (found != 0 && found != SQLU_SQLCODE_UNEXPECTED_HEADER) out.failure = "the detector's answer";
    if (parsed == 0 && found == 0) out.failure = "a header read that the detector does not find";
    if (out.result == 0 && parsed != 0) out.failure = "checks that pass a header the reader refuses";
    SQLU_XFER_BUFFER b{};
    b.data = bytes.get();
    b.used = uint32_t(n);
    uint32_t skipped = 0;
    (void)sqlu_header_skip(&b, &skipped);
    // With n = 100 and 40 skipped, used must be 60 and data 40 bytes further on. The first test
    // comes first so that n - skipped is not evaluated after wrapping.
    if (skipped > n || b.used != n - skipped || b.data != bytes.get() + skipped) out.failure = "the skip's arithmetic";
    if (skipped && bytes[skipped - 1] != '\n') out.failure = "a skip that ends inside a line";
    (void)sqlu_header_unskip(&b, skipped);
    // Undoing the skip must restore both the pointer and the count.
    if (b.data != bytes.get() || b.used != n) out.failure = "the put back";
    return out;
}
