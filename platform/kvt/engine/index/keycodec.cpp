// Index keys to bytes and back, and their order.
#include "keycodec.h"

#include <cstring>

#include "indexpages.h"
#include "sortrecord.h"

namespace kvt::index {

using kvt::sort::isVarying;
using kvt::sort::valueBytes;

// A count out of range becomes 0, which keeps every later loop inside the fixed arrays. parts_ may
// be below columns_: the columns after it are stored in the key but do not order it.
KeyCodec::KeyCodec(const SQLI_IXCB& index)
    : columns_(index.keyColumnCount <= SQLI_MAX_KEY_PARTS ? index.keyColumnCount : 0),
      parts_(index.partCount <= columns_ ? index.partCount : 0), nls_(index.nls) {
    for (uint32_t i = 0; i < columns_; ++i) {
        fields_[i] = index.parts[i];
        order_[i] = {uint16_t(i), index.parts[i].order, index.parts[i].compareType};
        const bool nullable = (fields_[i].flags & SQLS_FIELD_NULLABLE) != 0;
        const int32_t n = valueBytes(fields_[i].type, fields_[i].length);
        // Adds up the worst case for each column: a nullable four-byte fixed column adds 1 + 0 + 4
        // = 5.
        longest_ += uint32_t(nullable) + (isVarying(fields_[i].type) ? 2 : 0) + uint32_t(n > 0 ? n : 0);
    }
    // Each condition guards the shortcut in compareEntryKey: a null byte or a second column would
    // make the key other than four bare bytes, and a descending order would reverse the result.
    int32Key_ = columns_ == 1 && parts_ == 1 && order_[0].order == 0 && order_[0].compareType == SQLV_COMPARE_INT32 &&
                !(fields_[0].flags & SQLS_FIELD_NULLABLE) && valueBytes(fields_[0].type, fields_[0].length) == 4;
}

int KeyCodec::encode(const sqlz_value* key, std::vector<uint8_t>& out) const {
    out.clear();
    for (uint32_t i = 0; i < columns_; ++i) {
        const SQLI_KEY_PART& f = fields_[i];
        const sqlz_value& v = key[i];
        const bool nullable = (f.flags & SQLS_FIELD_NULLABLE) != 0, null = (v.flags & 1) != 0;
        if (null && !nullable) return SQLS_REQUEST_NOT_VALID;
        if (nullable) out.push_back(null ? 1 : 0);
        if (null) continue;
        int32_t n = valueBytes(f.type, f.length);
        if (isVarying(f.type)) {
            if (v.length < 0 || v.length > f.length) return SQLS_REQUEST_NOT_VALID;
            n = v.length;
            // Low byte first, so a length of 300 goes out as 2C 01; decode reads it back with
            // get16.
            out.push_back(uint8_t(n));
            out.push_back(uint8_t(n >> 8));
        }
        // An empty value may come without a data pointer.
        if (n < 0 || (n > 0 && !v.data)) return SQLS_REQUEST_NOT_VALID;
        const auto* b = static_cast<const uint8_t*>(v.data);
        out.insert(out.end(), b, b + n);
    }
    // The entry keeps its key length in a u16, so 65535 bytes is the most it can describe.
    return out.size() > 0xFFFF ? SQLI_KEY_TOO_LONG : 0;
}

bool KeyCodec::decode(const uint8_t* bytes, uint32_t length, sqlz_value* out) const {
    uint32_t at = 0;
    for (uint32_t i = 0; i < columns_; ++i) {
        const SQLI_KEY_PART& f = fields_[i];
        sqlz_value& v = out[i];
        v.type = f.type;
        v.codepage = f.codepage;
        v.flags = 0;
        v.length = f.length;
        v.data = nullptr;
        if (f.flags & SQLS_FIELD_NULLABLE) {
            if (at >= length || bytes[at] > 1) return false;
            if (bytes[at++] == 1) {
                v.flags = 1;
                continue;
            }
        }
        int32_t n = valueBytes(f.type, f.length);
        if (isVarying(f.type)) {
            if (at + 2 > length) return false;
            n = get16(bytes + at);
            at += 2;
            if (n > f.length) return false;
            v.length = int16_t(n);
        }
        if (n < 0 || at + uint32_t(n) > length) return false;
        // Nothing is copied, so the values hold only while the caller's bytes stay in place and
        // unchanged.
        v.data = const_cast<uint8_t*>(bytes + at);
        at += uint32_t(n);
    }
    // Bytes left over after the last column also refuse the key.
    return at == length;
}

int KeyCodec::compareKeys(const sqlz_value* a, const sqlz_value* b, uint32_t parts) const {
    // A `parts` of 0, or one beyond parts_, compares all the ordering parts.
    const int rc = sqlvKeyCompareParts(nls_, order_, parts && parts < parts_ ? parts : parts_, a, b);
    return rc == SQLV_EQUAL ? 0 : rc == SQLV_LESS ? -1 : 1;
}

// *bad is set but never cleared here: the caller starts it at false and tests it before using the
// result.
int KeyCodec::compareEntryKey(const sqlz_value* key, const uint8_t* entry, bool* bad) const {
    if (int32Key_) {
        // The commonest key, one ascending INTEGER that takes no null: its
        // four native bytes are the entry's whole key.
        if (node::keyLength(entry) != 4) {
            *bad = true;
            return 0;
        }
        int32_t a, b;
        std::memcpy(&a, key[0].data, 4);
        std::memcpy(&b, node::keyBytes(entry), 4);
        // Subtracting a and b could overflow; with 5 against 9 this gives 0 - 1 = -1.
        return (a > b) - (a < b);
    }
    sqlz_value other[SQLI_MAX_KEY_PARTS];
    if (!decode(node::keyBytes(entry), node::keyLength(entry), other)) {
        *bad = true;
        return 0;
    }
    return compareKeys(key, other);
}

int KeyCodec::compareEntry(const sqlz_value* key, uint32_t rid, const uint8_t* entry, bool* bad) const {
    if (const int c = compareEntryKey(key, entry, bad)) return c;
    const uint32_t other = node::rid(entry);
    // Equal keys are told apart by row id, compared unsigned, so 0x80000001 sorts after 0x105.
    return rid < other ? -1 : rid > other ? 1 : 0;
}

}  // namespace kvt::index
