/*
 * Drives the size, write and read functions of one payload list through a round trip: read the
 * input, write the list, read that back and write it again. The kind byte selects the element type
 * through a table of instantiated checks, except for the result set, which also needs a row count
 * and is called directly. Both ways end in the same check template, which stops at the first
 * broken property and leaves its message in the result.
 */
#include "payloadlistcheck.h"

#include <iterator>
#include <vector>

#include "payloadlists.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Packs into a buffer of exactly the computed size, so that a writer going
// past it shows under the address sanitizer; false when the size was wrong.
template <class List, class Size, class Write>
bool pack(const List& list, Size size, Write write, Bytes& out) {
    out.assign(size(list), 0);
    unsigned position = 0;
    write(list, out.data(), &position);
    return position == out.size();
}

template <class List, class Size, class Write, class Read>
void check(const unsigned char* data, unsigned length, int rows, Size size, Write write,
           Read read, PayloadListCheck& result) {
    List list;
    unsigned position = 0;
    result.accepted = read(list, data, length, &position, rows);
    if (!result.accepted) {
        // The reader must not have touched either output, so a caller can go on from the old
        // position after a refusal.
        if (position != 0 || !list.isEmpty())
            result.failure = "a refused read moved the position or kept elements";
        return;
    }
    // Ending before the buffer's end is fine: bytes after the list are not an error.
    if (position > length) {
        result.failure = "the read ended past the buffer";
        return;
    }
    Bytes first, second;
    if (!pack(list, size, write, first)) {
        result.failure = "the size differs from the bytes written";
        return;
    }
    List again;
    unsigned end = 0;
    // The row count now comes from the list that was read, not from the input. Readers adapted by
    // listReader ignore it.
    if (!read(again, first.data(), static_cast<unsigned>(first.size()), &end,
              static_cast<int>(list.entries())) ||
        end != first.size()) {
        result.failure = "what was written does not read back";
        return;
    }
    // The two written forms are compared with each other and not with the input, so an input that
    // encodes the same list differently still passes.
    if (!pack(again, size, write, second) || second != first)
        result.failure = "the list read back writes other bytes";
}

// A list reader with the result-set reader's arguments (the rows unused).
template <class E>
auto listReader(bool (*read)(RWTValSlist<E>&, const unsigned char*, unsigned, unsigned*)) {
    return [read](RWTValSlist<E>& list, const unsigned char* buffer, unsigned length,
                  unsigned* position, int) { return read(list, buffer, length, position); };
}

template <class E>
void checkList(const unsigned char* data, unsigned length, PayloadListCheck& result) {
    constexpr ListOps<E> ops = listOps<E>();
    check<RWTValSlist<E>>(data, length, 0, ops.size, ops.write, listReader(ops.read), result);
}

void checkKind(int kind, const unsigned char* data, unsigned length, PayloadListCheck& result) {
    using Check = void (*)(const unsigned char*, unsigned, PayloadListCheck&);
    // The index is the kind number from the input: 0 is ZQPrimaryKeyData and 14 is ZQYXNData.
    // Reordering the entries changes what stored inputs mean.
    static constexpr Check kKinds[] = {
        checkList<ZQPrimaryKeyData>, checkList<ZQForeignKeyData>, checkList<ZQAttributeData>,
        checkList<ZQTableNameData>,  checkList<ZQJRTableNameData>, checkList<ZQColAttrData>,
        checkList<ZQCfgParm>,        checkList<ZQSTRING>,          checkList<ZQBOName>,
        checkList<ZQBONode>,         checkList<ZQBOBapi>,          checkList<ZQBapiParam>,
        checkList<ZQRfcStElemDesc>,  checkList<ZQRfcFieldDesc>,    checkList<ZQYXNData>,
    };
    static_assert(std::size(kKinds) == kPayloadListKinds - 1, "the result set is the last kind");
    kKinds[kind](data, length, result);
}

}  // namespace

PayloadListCheck checkPayloadListInput(const std::uint8_t* data, std::size_t size) {
    PayloadListCheck result;
    if (size == 0) return result;
    result.kind = data[0] % kPayloadListKinds;
    if (result.kind != kPayloadListKinds - 1) {
        checkKind(result.kind, data + 1, static_cast<unsigned>(size - 1), result);
        return result;
    }
    // The result set needs its kind byte and four bytes of row count before the buffer starts.
    if (size < 5) {
        result.kind = -1;
        return result;
    }
    const std::uint32_t rowBits = std::uint32_t{data[1]} | std::uint32_t{data[2]} << 8 |
                                  std::uint32_t{data[3]} << 16 | std::uint32_t{data[4]} << 24;
    // The count is signed, so FF FF FF FF reaches the reader as -1 and negative counts are tried
    // as well.
    const auto rows = static_cast<std::int32_t>(rowBits);
    check<RWTValSlist<ZQResultSetData>>(data + 5, static_cast<unsigned>(size - 5), rows,
                                        CalculateResultSetSize, CopyResultSetToBuffer,
                                        GetResultSetFromBuffer, result);
    return result;
}
