// The packed form of an option list: a count (32-bit), then per option the
// name's length (16-bit), the name, the value's length (32-bit), the value
// and the action (32-bit), little-endian, field by field.
#include <cstring>

#include "qgtrace.h"
#include "sqlqgcatalog.h"

using kvt::qg::raise;

namespace {

void put(char*& at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) *at++ = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads `bytes` little-endian bytes; false when fewer are left.
bool take(const char*& at, const char* end, int bytes, uint32_t& value) {
    if (end - at < bytes) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(*at++)) << (8 * i);
    return true;
}

}  // namespace

int Catalog_Info::get_packed_length() const {
    int length = 4;
    for (const Catalog_Option* o = m_first; o; o = o->get_next_option())
        length += 2 + o->get_name_length() + 4 + o->get_value_length() + 4;
    return length;
}

int Catalog_Info::pack(char* buffer, int length) const {
    if (buffer == nullptr || length < get_packed_length()) return raise("pack", "buffer too small for options");
    char* at = buffer;
    put(at, static_cast<uint32_t>(m_count), 4);
    for (const Catalog_Option* o = m_first; o; o = o->get_next_option()) {
        put(at, static_cast<uint32_t>(o->get_name_length()), 2);
        std::memcpy(at, o->get_name(), static_cast<size_t>(o->get_name_length()));
        at += o->get_name_length();
        put(at, static_cast<uint32_t>(o->get_value_length()), 4);
        std::memcpy(at, o->get_value(), static_cast<size_t>(o->get_value_length()));
        at += o->get_value_length();
        put(at, static_cast<uint32_t>(o->get_action()), 4);
    }
    return 0;
}

int Catalog_Info::unpack_options(const char* buffer, int length) {
    kvt::qg::TraceCall trace(kvt::qg::kFnUnpackOptions);
    clear_options();
    if (buffer == nullptr || length < 0) return trace.result(raise("unpack_options", "no packed options"));
    const char* at = buffer;
    const char* end = buffer + length;
    uint32_t count = 0;
    bool whole = take(at, end, 4, count);
    // Each option takes at least 10 bytes: a count beyond that is a lie,
    // caught before anything is added.
    whole = whole && count <= static_cast<uint32_t>(end - at) / 10;
    for (uint32_t i = 0; whole && i < count; ++i) {
        uint32_t nameLength = 0, valueLength = 0, action = 0;
        if (!take(at, end, 2, nameLength) || end - at < static_cast<long>(nameLength)) break;
        const char* name = at;
        at += nameLength;
        if (!take(at, end, 4, valueLength) || end - at < static_cast<long>(valueLength)) break;
        const char* value = at;
        at += valueLength;
        if (!take(at, end, 4, action)) break;
        // add_option's own checks refuse what a packed list may not hold;
        // their error record is the one this call reports.
        if (valueLength > static_cast<uint32_t>(SQLQG_MAX_OPTION_VALUE) ||
            add_option(name, static_cast<int>(nameLength), value, static_cast<int>(valueLength),
                       static_cast<int>(action), "") != 0)
            break;
        if (i + 1 == count) whole = at == end;
    }
    if (count == 0) whole = whole && at == end;
    if (!whole || m_count != static_cast<int>(count)) {
        clear_options();
        return trace.result(raise("unpack_options", "packed options cut or malformed"));
    }
    return trace.result(0);
}
