// The rules of pendingentrycheck.h.
#include "pendingentrycheck.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "sqluvtl.h"

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The loop runs one step past the last character so that the final component is tested too. In
// "x/.." the slash at 1 moves start to 2, and at i = 4 the piece from 2 is "..", which matches;
// "a..b" does not, because whole components are compared.
bool hasParentComponent(std::string_view path) {
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            if (path.substr(start, i - start) == "..") return true;
            start = i + 1;
        }
    return false;
}

void objectList(const uint8_t* body, size_t size, PendingEntryCheck& check) {
    auto list = std::make_unique<uint8_t[]>(SQLU_LIST_SIZE);
    std::memset(list.get(), 0, SQLU_LIST_SIZE);
    std::memcpy(list.get(), body, size < SQLU_LIST_SIZE ? size : SQLU_LIST_SIZE);
    sqluvtl::ObjectList read;
    const int rc = sqluvtl::readObjectList(list.get(), &read);
    check.accepted = rc == 0;
    const uint32_t count = le32(list.get() + SQLU_LIST_COUNT_AT);
    if (rc != 0) {
        if (rc != SQLU_RC_BAD_LOAD_RECORD) check.failure = "a refusal other than 0x87040055";
        return;
    }
    // The count is bounded before the loop uses it as an index into read.pools.
    if (count > SQLU_LOAD_MAX_POOLS || read.poolCount != count) return void(check.failure = "the count");
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = le16(list.get() + SQLU_LIST_IDS_AT + 2 * i);
        if (read.pools[i] != id || id == 0 || id == SQLU_POOL_LIST_END) return void(check.failure = "a pool id");
    }
    // The slots must point at the buffer that was handed in, so the read result is usable only
    // while that buffer lives.
    if (read.slots != list.get()) check.failure = "the slots";
}

// The constraint update writes only the set flag (D+64) and the page value
// (D+82..85), and only for an INSERT whose flag was clear.
void constraint(const uint8_t* body, size_t size, PendingEntryCheck& check) {
    constexpr size_t kRecord = 48, kTdr = 128;
    std::vector<uint8_t> record(kRecord, 0), tdr(kTdr, 0);
    std::memcpy(record.data(), body, size < kRecord ? size : kRecord);
    // The size test comes first because size - kRecord is unsigned. A body of 50 bytes gives 48 to
    // the record and 2 to the descriptor, whose other 126 stay zero.
    if (size > kRecord) std::memcpy(tdr.data(), body + kRecord, size - kRecord < kTdr ? size - kRecord : kTdr);
    const std::vector<uint8_t> before = tdr;
    if (sqluUpdatePage0Constraint(record.data(), tdr.data(), nullptr) != 0) return void(check.failure = "a result");
    for (size_t i = 0; i < kTdr; ++i)
        if (tdr[i] != before[i] && i != 64 && (i < 82 || i > 85)) return void(check.failure = "a byte outside the constraint");
    // Accepted here means that the update changed the descriptor; a call that leaves it alone is
    // no failure.
    check.accepted = tdr != before;
    if (check.accepted && before[64] != 0) check.failure = "a set flag updated again";
}

void fileName(const uint8_t* body, size_t size, PendingEntryCheck& check) {
    if (size < 4) return;
    const uint16_t pool = le16(body), table = le16(body + 2);
    // The name is cut to the field's size and ended with a zero. A zero byte inside it ends it
    // earlier, for the reader and for the view taken below alike.
    const size_t length = size - 4 < SQLU_FILES_NAME_SIZE ? size - 4 : SQLU_FILES_NAME_SIZE;
    auto name = std::make_unique<char[]>(length + 1);
    std::memcpy(name.get(), body + 4, length);
    name[length] = 0;
    // The same name is offered under each suffix, and the rules apply to those it is accepted for.
    for (const char* suffix : {".CT1", ".CT2", ".min"}) {
        if (!sqluvtl::loadFileNameAccepted(name.get(), suffix, pool, table)) continue;
        check.accepted = true;
        const std::string_view n(name.get());
        // Five characters are the least: a four-character suffix and something before it.
        if (n.size() < 5 || n.substr(n.size() - 4) != suffix) return void(check.failure = "the suffix");
        if (hasParentComponent(n)) return void(check.failure = "a '..' step accepted");
        if (n.find("load") == std::string_view::npos) return void(check.failure = "a name outside the scheme");
    }
}

}  // namespace

PendingEntryCheck checkPendingEntryInput(const std::uint8_t* data, std::size_t size) {
    PendingEntryCheck check;
    if (size == 0) return check;
    check.reader = data[0] % 3;
    // The body in a buffer of exactly its length.
    auto body = std::make_unique<uint8_t[]>(size - 1 ? size - 1 : 1);
    // An input of one byte still gets a buffer, but the reader is told its size is 0.
    if (size > 1) std::memcpy(body.get(), data + 1, size - 1);
    switch (check.reader) {
        case 0: objectList(body.get(), size - 1, check); break;
        case 1: constraint(body.get(), size - 1, check); break;
        default: fileName(body.get(), size - 1, check); break;
    }
    return check;
}
