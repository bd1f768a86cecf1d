// The rules of loadlogreccheck.h.
#include "loadlogreccheck.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "sqluint.h"

namespace {

// Puts the low byte first whatever the machine's order: the bytes 0x34 0x12 give 0x1234.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Whether a component between separators ('/' or '\\') is "..".
bool hasParentComponent(std::string_view path) {
    // The loop goes one step past the last character so that the final component is compared too.
    // For "/a/.." the step at i = 5 compares the two characters from 3 on and finds the parent
    // step, while a name such as "a..b" is no match.
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            if (path.substr(start, i - start) == "..") return true;
            start = i + 1;
        }
    return false;
}

// Holds an accepted body against its raw bytes. A refusal is fine as long as it carries the one
// expected code.
void loadStart(const uint8_t* body, size_t size, LoadLogRecCheck& check) {
    SQLU_LOAD_START ls;
    const int rc = sqluReadLoadStartBody(body, uint32_t(size), &ls);
    check.accepted = rc == 0;
    if (rc != 0) {
        if (rc != SQLU_RC_BAD_LOAD_RECORD) check.failure = "a refusal other than 0x87040055";
        return;
    }
    // Comes first because the offsets used below lie inside the body only when it has its full
    // length.
    if (size != SQLU_LOAD_START_BODY_SIZE) return void(check.failure = "a body of another length accepted");
    if (std::memcmp(body, ls.version2 ? "LD02" : "LD01", 4) != 0) return void(check.failure = "the tag");
    // The count bounds the index into poolIds, so it is tested before the loop.
    if (ls.poolCount < 1 || ls.poolCount > SQLU_LOAD_MAX_POOLS) return void(check.failure = "the pool count");
    for (int32_t i = 0; i < ls.poolCount; ++i)
        if (ls.poolIds[i] != le16(body + SQLU_LOAD_POOL_IDS_OFFSET + 2 * i) || ls.poolIds[i] == 0 ||
            ls.poolIds[i] == SQLU_POOL_LIST_END)
            return void(check.failure = "a pool id");
    // The end mark must follow the last id directly: with three pools it is read 6 bytes after the
    // start of the list.
    if (le16(body + SQLU_LOAD_POOL_IDS_OFFSET + 2 * ls.poolCount) != SQLU_POOL_LIST_END)
        return void(check.failure = "the end mark");
    // The slots point into the body and are no copy, so the body has to outlive ls.
    if (ls.slots != body + SQLU_LOAD_OBJECT_LIST_OFFSET) return void(check.failure = "the slots");
    // Every slot is read, whatever it holds. The flags are not compared with anything; the call is
    // there to exercise its reads.
    for (int n = 0; n < SQLU_LOAD_OBJECT_SLOTS; ++n) {
        SQLB_OBJECT_DESC object;
        sqluSlotObject(ls.slots, n, &object);
        const uint8_t* slot = ls.slots + n * SQLU_LOAD_SLOT_SIZE;
        if (object.poolId != le16(slot) || object.objectId != le16(slot + 2)) return void(check.failure = "a slot");
        (void)sqluSlotFlags(ls.slots, n);
    }
}

void loadLoc(const uint8_t* body, size_t size, LoadLogRecCheck& check) {
    uint16_t pool = 0, table = 0;
    const int rc = sqluReadLoadLocBody(body, uint32_t(size), &pool, &table);
    check.accepted = rc == 0;
    if (rc != 0 && rc != SQLU_RC_BAD_LOAD_RECORD) check.failure = "a refusal other than 0x87040055";
    // The size is tested first, so the ids are not read from a body shorter than four bytes.
    if (rc == 0 && (size < 4 || pool != le16(body) || table != le16(body + 2))) check.failure = "the ids";
}

// The two expected ids come from the input as well and apart from the body, so they can agree or
// disagree with what the path names.
void locContent(const uint8_t* ids, const uint8_t* body, size_t size, LoadLogRecCheck& check) {
    const int rc = sqluCheckLocContent(body, size, le16(ids), le16(ids + 2));
    check.accepted = rc == 0;
    if (rc != 0) {
        if (rc != SQLU_SQLCODE_TEMP_FILE) check.failure = "a refusal other than -3508";
        return;
    }
    const std::string_view path(reinterpret_cast<const char*>(body), size - 1);
    // The terminator has to be the last byte and the only zero one: a content of "/a" and a zero
    // byte has size 3 and gives a path of 2 characters.
    if (size == 0 || size > SQLU_NAME_SIZE || body[size - 1] != 0 || path.find('\0') != std::string_view::npos)
        check.failure = "a content that is no whole terminated path accepted";
    else if (path.empty() || path[0] != '/' || hasParentComponent(path))
        check.failure = "a relative path or a parent step accepted";
}

}  // namespace

LoadLogRecCheck checkLoadLogRecInput(const std::uint8_t* data, std::size_t size) {
    LoadLogRecCheck check;
    if (size == 0) return check;
    check.reader = data[0] % 3;
    // The third reader takes four id bytes after the pick, so its body starts at byte 5; an input
    // too short for them is left unjudged.
    const size_t skip = check.reader == 2 ? 5 : 1;
    if (size < skip) return check;
    // The body in a buffer of exactly its length.
    const size_t length = size - skip;
    // An empty body still gets one byte, so the readers receive a real address together with a
    // length of 0.
    std::unique_ptr<uint8_t[]> body(new uint8_t[length ? length : 1]);
    if (length) std::memcpy(body.get(), data + skip, length);
    switch (check.reader) {
        case 0: loadStart(body.get(), length, check); break;
        case 1: loadLoc(body.get(), length, check); break;
        default: locContent(data + 1, body.get(), length, check); break;
    }
    return check;
}
