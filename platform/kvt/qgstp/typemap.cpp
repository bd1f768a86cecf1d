// Type mappings between a server's remote types and the local ones: the
// engine's mappings for the server first, then the default table
// (tables/qgtypemap.def). Names compare after their trailing blanks go.
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <string_view>

#include "qgtrace.h"
#include "sqlqgclasses.h"
#include "sqlqgengine.h"

using kvt::qg::raise;

namespace {

enum class Direction { TO_LOCAL = SQLQG_TO_LOCAL, TO_REMOTE = SQLQG_TO_REMOTE };
enum class BitData { ANY, Y, N };
// Which of its two numbers a mapped type carries: NONE neither, LENGTH the length alone, DECIMAL
// both the length and the scale.
enum class Form { NONE, LENGTH, DECIMAL };

struct DefaultMapping {
    const char* type;
    Direction direction;
    const char* serverType;  // null: every server
    // Both ends are inclusive and count only when maxLength is above 0; a row with 0 there takes
    // any length, even an absent one.
    int32_t minLength, maxLength;
    BitData bitData;
    const char* mapped;
    Form form;
};

constexpr const char* ALL = nullptr;
const DefaultMapping kDefaults[] = {
#define KVT_QG_TYPEMAP(type, direction, server, minLength, maxLength, bitData, mapped, form, meaning) \
    {type, Direction::direction, server, minLength, maxLength, BitData::bitData, mapped, Form::form},
#include "qgtypemap.def"
#undef KVT_QG_TYPEMAP
};

std::string_view trimmed(const char* text) {
    std::string_view view(text ? text : "");
    while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
    return view;
}

// N stands for anything given that is not 'Y', so a blank matches N as well. A flag that is absent
// matches ANY alone.
bool bitDataMatches(BitData wanted, char given, bool absent) {
    if (wanted == BitData::ANY) return true;
    if (absent) return false;
    return (wanted == BitData::Y) == (given == 'Y');
}

// The user-defined mappings, in the order defined.
std::mutex g_mutex;
// Read and changed only under g_mutex. The lookup takes the first match, so an earlier mapping
// hides a later one that would also fit.
std::deque<kvt::qg::TypeMapping> g_userMappings;

// Longer text is cut to SQLQG_MAX_NAME bytes, so `to` needs room for one byte more, the
// terminator.
void copyText(char* to, std::string_view text) {
    const size_t n = std::min(text.size(), static_cast<size_t>(SQLQG_MAX_NAME));
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

// The result of a lookup lives in the calling thread's slot until its next
// lookup: the callers read it at once.
thread_local Local_Type t_result;

// Fills the slot with copies of the mapping's names, so the result holds nothing of g_userMappings
// once the lock is gone.
const Local_Type* userResult(const kvt::qg::TypeMapping& m, int32_t length, int16_t scale) {
    Local_Type& result = t_result;
    result = Local_Type{};
    copyText(result.type_schema, m.mappedSchema);
    copyText(result.type_name, m.mappedName);
    result.no_length = m.noLength;
    // A length of 0 in the mapping means the caller's own: for a request of 20, a mapping with 0
    // gives 20 and one with 50 gives 50. The scale follows the same rule below.
    result.length = m.noLength ? 0 : (m.length != 0 ? m.length : length);
    result.no_scale = m.noScale;
    result.scale = m.noScale ? 0 : (m.scale != 0 ? m.scale : scale);
    return &result;
}

const Local_Type* defaultResult(const DefaultMapping& row, int32_t length, bool lengthAbsent, int16_t scale,
                                bool scaleAbsent) {
    Local_Type& result = t_result;
    result = Local_Type{};
    // Built-in local types live in the system schema; remote DDL names the
    // remote built-in types without one.
    copyText(result.type_schema, row.direction == Direction::TO_LOCAL ? "SYSJQZ" : "");
    copyText(result.type_name, row.mapped);
    // A DECIMAL row asked with length 9 and scale 2 gives both back; a LENGTH row gives 9 and no
    // scale; a NONE row gives neither. A number marked as missing is set to 0.
    result.no_length = row.form == Form::NONE || lengthAbsent;
    result.length = result.no_length ? 0 : length;
    result.no_scale = row.form != Form::DECIMAL || scaleAbsent;
    result.scale = result.no_scale ? 0 : scale;
    return &result;
}

}  // namespace

namespace kvt::qg {

void addTypeMapping(const TypeMapping& mapping) {
    std::lock_guard lock(g_mutex);
    g_userMappings.push_back(mapping);
}

void clearTypeMappings() {
    std::lock_guard lock(g_mutex);
    g_userMappings.clear();
}

}  // namespace kvt::qg

int FencedRelational_Server::get_local_type(const char*, const char* type_name, int32_t length,
                                            int16_t length_absent, int16_t scale, int16_t scale_absent,
                                            char bit_data, int16_t bit_data_absent, int direction,
                                            const Local_Type** result) {
    kvt::qg::TraceCall trace(kvt::qg::kFnGetLocalType);
    // Checked before anything is read through the pointers; trimmed() would turn a null name into
    // an empty one and hide the mistake.
    if (type_name == nullptr || result == nullptr || (direction != SQLQG_TO_LOCAL && direction != SQLQG_TO_REMOTE))
        return trace.result(raise("get_local_type", "bad type mapping request"));
    const std::string_view name = trimmed(type_name);
    trace.data(1, name.data(), name.size());
    const std::string_view serverType = trimmed(get_type());
    {
        // Held through userResult() as well, since `m` refers into the deque and
        // clearTypeMappings() on another thread would destroy it.
        std::lock_guard lock(g_mutex);
        for (const kvt::qg::TypeMapping& m : g_userMappings) {
            // An empty server version fits every version and a bitData of 0 fits every request;
            // the direction, type name and server type must always agree.
            if (m.direction == direction && trimmed(m.typeName.c_str()) == name &&
                trimmed(m.serverType.c_str()) == serverType &&
                (m.serverVersion.empty() || trimmed(m.serverVersion.c_str()) == trimmed(get_version())) &&
                (m.bitData == 0 || (!bit_data_absent && m.bitData == bit_data))) {
                *result = userResult(m, length, scale);
                return trace.result(0);
            }
        }
    }
    // The first row that passes every test wins, so where ranges or servers overlap, the order of
    // the rows in the table decides.
    for (const DefaultMapping& row : kDefaults) {
        if (static_cast<int>(row.direction) != direction || name != row.type) continue;
        if (row.serverType && serverType != row.serverType) continue;
        // With a range of 1 to 254, lengths 1 and 254 pass, while 0, 255 and an absent length go
        // on to the next row.
        if (row.maxLength > 0 && (length_absent || length < row.minLength || length > row.maxLength)) continue;
        if (!bitDataMatches(row.bitData, bit_data, bit_data_absent != 0)) continue;
        *result = defaultResult(row, length, length_absent != 0, scale, scale_absent != 0);
        return trace.result(0);
    }
    // The return code is 0 here too, so a caller that must tell a missing mapping from a found one
    // has to set *result before the call.
    return trace.result(0);  // nothing maps the type: *result stays as it was
}
