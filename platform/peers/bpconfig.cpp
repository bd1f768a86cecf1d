// The configuration commands of the back-end peer over sqlfxdb, sqlfudb,
// sqlfxsys and sqlfusys. An update applies every parameter whose marker is
// set, all or none; GET sends one line per parameter; RESET writes the
// parameter table's defaults.
#include "bpconfig.h"

#include <cstring>
#include <optional>

#include "cfgfile.h"
#include "clprecords.h"
#include "sqlf.h"

namespace kvtpeers {

namespace {

using kvt::inst::ConfigBlock;
using kvt::inst::ConfigScope;
using kvt::inst::ParamInfo;
using kvt::inst::ParamType;

// The rows of the list table that the back end needs: which record, where
// the marker and the value lie, and in which form.
struct ListRow {
    const char* list;
    const char* name;
    // Byte offsets from the start of the command parameters, not of the control block.
    uint32_t marker, field;
    // The form's name as text; numberAt and itemOf choose the width, sign and copying rule by it.
    const char* form;
    uint32_t limit;
};

// These two macros exist only for the include below. W expands to nothing, and CLP_CFG keeps the
// first six arguments as one row and drops the rest.
#define W(word, value)
#define CLP_CFG(list_, keyword_, marker_, field_, form_, limit_, text_, automatic_, ...) \
    ListRow{#list_, #keyword_, marker_, field_, #form_, limit_},
// Row order matters: where rows share a marker, update takes the first one and names it in a
// refusal.
constexpr ListRow kRows[] = {
#include "clpcfglists.def"
};
#undef CLP_CFG
#undef W

constexpr int32_t kGetDb = 26, kGetDbm = 27, kResetDb = 60, kResetDbm = 61, kUpdateDb = 79, kUpdateDbm = 80;
// UPDATE keeps its database alias at 0x620, while GET and RESET have it at the very start, so the
// two offsets are not interchangeable.
constexpr uint32_t kDbAlias = 0x620, kAlias = 0x0, kShowDetail = 0x14, kAliasWidth = 9;
// The automatic bits are the two above the lowest: a marker of 1 passes the test in update, and a
// marker of 3 leaves 2 and is refused.
constexpr uint8_t kMarkerSet = 1, kAutomaticBits = 6;

const uint8_t* parms(const uint8_t* cmdcb) { return cmdcb + CLPF_cmd_parms.offset; }

// Stops at the first zero byte or at the width, so a field filled to its end needs no terminator.
std::string textAt(const uint8_t* p, uint32_t width) { return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), width)); }

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The parameter of a row: its own keyword's, else that of another keyword
// of its marker.
const ParamInfo* paramOf(const ListRow& row, ConfigScope scope) {
    // The fallback serves keywords that the parameter table does not know by name but that share a
    // marker with one it does. Null means that none of them is known, and update refuses the row.
    if (const ParamInfo* p = kvt::inst::findParam(scope, row.name)) return p;
    for (const ListRow& other : kRows)
        if (is(other.list, row.list) && other.marker == row.marker)
            if (const ParamInfo* p = kvt::inst::findParam(scope, other.name)) return p;
    return nullptr;
}

int64_t numberAt(const uint8_t* p, const char* form) {
    // Copies the bytes instead of casting the pointer, since a field may lie at an unaligned
    // offset. The argument serves only to choose the type.
    auto load = [p](auto v) {
        std::memcpy(&v, p, sizeof v);
        return static_cast<int64_t>(v);
    };
    // The form decides the sign: two bytes of 0xFF are 65535 as USHORT and -1 as SHORT. A form not
    // listed here is read as one unsigned byte.
    if (is(form, "USHORT")) return load(uint16_t{});
    if (is(form, "SHORT") || is(form, "CODE16")) return load(int16_t{});
    if (is(form, "UINT32")) return load(uint32_t{});
    if (is(form, "INT") || is(form, "CODE32")) return load(int32_t{});
    if (is(form, "UINT64")) return load(uint64_t{});
    return load(uint8_t{});
}

bool isText(const char* form) { return is(form, "TEXT") || is(form, "PATH") || is(form, "NAME"); }

// One item's value in the interface's binary form for its parameter.
struct Item {
    // Points into the parameter table and is not owned by the item.
    const ParamInfo* param;
    // The sqlfupd entries point into this buffer, so the item must live until the interface call
    // has returned.
    std::vector<char> value;
};

// Empty when the value cannot be expressed in the parameter's type; update then refuses the whole
// command.
std::optional<Item> itemOf(const ListRow& row, const ParamInfo* param, const uint8_t* record) {
    // At least eight zeroed bytes, so the fixed copies of 2, 4 and 8 bytes below fit whatever size
    // the parameter states.
    Item item{param, std::vector<char>(std::max<uint32_t>(param->size, 8), 0)};
    const uint8_t* at = record + row.field;
    if (isText(row.form)) {
        // A database manager text fills its field without a terminator.
        const std::string text = textAt(at, is(row.list, "DBM") ? row.limit : row.limit + 1);
        // The terminator counts too: eight characters need a parameter size of at least 9.
        if (text.size() + 1 > param->size) return std::nullopt;
        std::memcpy(item.value.data(), text.c_str(), text.size() + 1);
        return item;
    }
    if (is(row.form, "FLOAT")) {
        // The four bytes are copied as they are, so the parameter must be a float as well; nothing
        // is converted.
        if (param->type != ParamType::FLOAT) return std::nullopt;
        std::memcpy(item.value.data(), at, 4);
        return item;
    }
    // Widened to 64 bits first, so that each case can test the range before it uses the narrowed
    // copy. A SHORT of -1 for a U16 parameter is refused and does not become 65535.
    const int64_t n = numberAt(at, row.form);
    switch (param->type) {
    case ParamType::U16: {
        const uint16_t v = static_cast<uint16_t>(n);
        if (n < 0 || n > 65535) return std::nullopt;
        std::memcpy(item.value.data(), &v, 2);
        return item;
    }
    case ParamType::S16: {
        const int16_t v = static_cast<int16_t>(n);
        if (n < -32768 || n > 32767) return std::nullopt;
        std::memcpy(item.value.data(), &v, 2);
        return item;
    }
    case ParamType::S32: {
        const int32_t v = static_cast<int32_t>(n);
        if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
        std::memcpy(item.value.data(), &v, 4);
        return item;
    }
    case ParamType::S64: std::memcpy(item.value.data(), &n, 8); return item;
    // A numeric form cannot fill a parameter of any other type.
    default: return std::nullopt;
    }
}

// The keyword becomes the only token, so the message can name the parameter at fault.
void refuse(BpAdminAnswer& a, const char* keyword) {
    a.code = SQLF_RC_INVALID_VALUE;
    a.tokens = {keyword};
}

void fromSqlca(BpAdminAnswer& a, const sqlca& ca) {
    a.code = ca.sqlcode;
    a.tokens.clear();
    std::string token;
    // Reads no further than the field, whatever the length says, and a length of zero or less
    // gives no tokens.
    for (int i = 0; i < ca.sqlerrml && i < static_cast<int>(sizeof ca.sqlerrmc); ++i) {
        if (static_cast<unsigned char>(ca.sqlerrmc[i]) == 0xFF) {
            a.tokens.push_back(token);
            token.clear();
        } else {
            token += ca.sqlerrmc[i];
        }
    }
    // The last token has no separator after it, so it is added here, even when empty.
    if (ca.sqlerrml > 0) a.tokens.push_back(token);
}

// The outcome that the callers use is in ca; they ignore the returned code. The alias matters only
// for a database.
int32_t callUpdate(bool database, const std::string& alias, std::vector<sqlfupd>& items, sqlca& ca) {
    const auto count = static_cast<uint16_t>(items.size());
    return database ? sqlfudb(alias.c_str(), count, items.data(), &ca) : sqlfusys(count, items.data(), &ca);
}

// Every parameter whose marker is set, one item each.
void update(bool database, const uint8_t* record, BpAdminAnswer& a) {
    const char* list = database ? "DB" : "DBM";
    const ConfigScope scope = database ? ConfigScope::Database : ConfigScope::DatabaseManager;
    std::vector<Item> items;
    std::vector<uint32_t> done;
    for (const ListRow& row : kRows) {
        if (!is(row.list, list) || record[row.marker] == 0) continue;
        // Rows that share a marker stand for one parameter, so only the first of them makes an
        // item; a second would send the same token twice.
        if (std::find(done.begin(), done.end(), row.marker) != done.end()) continue;
        done.push_back(row.marker);
        const ParamInfo* param = paramOf(row, scope);
        // AUTOMATIC: no parameter of the table takes it here.
        if (!param || (record[row.marker] & kAutomaticBits)) return refuse(a, row.name);
        std::optional<Item> item = itemOf(row, param, record);
        // Returning here is what keeps the update all or none: the interface has not been called
        // yet, and the items collected so far are simply dropped.
        if (!item) return refuse(a, row.name);
        items.push_back(std::move(*item));
    }
    std::vector<sqlfupd> calls;
    // Each entry borrows its item's buffer. With no marker set the list is empty and the call is
    // still made, with a count of zero.
    for (Item& i : items) calls.push_back(sqlfupd{static_cast<uint16_t>(i.param->token), i.value.data()});
    sqlca ca{};
    callUpdate(database, database ? textAt(record + kDbAlias, kAliasWidth) : "", calls, ca);
    fromSqlca(a, ca);
}

// The readable parameters of a scope, read through the interface into a
// block, whose text forms the lines show.
void show(bool database, const uint8_t* record, BpAdminAnswer& a) {
    const ConfigScope scope = database ? ConfigScope::Database : ConfigScope::DatabaseManager;
    std::vector<const ParamInfo*> params;
    // Parameters that can only be written are left out of the request.
    for (const ParamInfo* p : kvt::inst::paramsOf(scope))
        if (p->access != kvt::inst::ParamAccess::WRITEONLY) params.push_back(p);
    std::vector<std::vector<char>> values;
    std::vector<sqlfupd> items;
    // The three vectors run in step: entry i of params, values and items is the same parameter,
    // and the interface writes its value into values[i].
    for (const ParamInfo* p : params) values.emplace_back(std::max<uint32_t>(p->size, 8), 0);
    for (size_t i = 0; i < params.size(); ++i) items.push_back(sqlfupd{static_cast<uint16_t>(params[i]->token), values[i].data()});
    sqlca ca{};
    const std::string alias = database ? textAt(record + kAlias, kAliasWidth) : "";
    const auto count = static_cast<uint16_t>(items.size());
    if (database) sqlfxdb(alias.c_str(), count, items.data(), &ca);
    else sqlfxsys(count, items.data(), &ca);
    fromSqlca(a, ca);
    // An error answers with code and tokens only. After a warning the lines still follow.
    if (ca.sqlcode < 0) return;
    // Serves only as a converter: each binary value is put in and read back as text.
    ConfigBlock block(scope);
    bool detail = false;
    std::memcpy(&detail, record + kShowDetail, 1);
    a.lines = true;
    for (size_t i = 0; i < params.size(); ++i) {
        std::string text;
        // A parameter that the block cannot take or render loses its line, and the others are
        // still shown.
        if (block.setBinary(params[i]->token, values[i].data(), params[i]->size, true) != 0 ||
            block.get(params[i]->token, text) != 0)
            continue;
        // The current and the deferred value are the same: nothing applies
        // a change later here.
        a.text.push_back(std::string(params[i]->name) + " = " + text + (detail ? "  " + text : ""));
    }
}

// The table's defaults of every parameter that can be updated.
void reset(bool database, const uint8_t* record, BpAdminAnswer& a) {
    const ConfigScope scope = database ? ConfigScope::Database : ConfigScope::DatabaseManager;
    // A block that nothing has been set in holds the defaults, which is all that this method needs
    // from it.
    const ConfigBlock defaults(scope);
    std::vector<std::vector<char>> values;
    std::vector<const ParamInfo*> params;
    // List parameters are passed over even when they can be updated.
    for (const ParamInfo* p : kvt::inst::paramsOf(scope))
        if (p->access == kvt::inst::ParamAccess::UPDATABLE && p->type != ParamType::LIST) params.push_back(p);
    for (const ParamInfo* p : params) {
        values.emplace_back(std::max<uint32_t>(p->size, 8), 0);
        (void)defaults.getBinary(p->token, values.back().data(), p->size);
    }
    std::vector<sqlfupd> items;
    for (size_t i = 0; i < params.size(); ++i) items.push_back(sqlfupd{static_cast<uint16_t>(params[i]->token), values[i].data()});
    sqlca ca{};
    // All the defaults go in one call, with the alias read from the start of the record, unlike in
    // update.
    callUpdate(database, database ? textAt(record + kAlias, kAliasWidth) : "", items, ca);
    fromSqlca(a, ca);
}

}  // namespace

// True only says that the number is one of these commands; a refusal or an error is in the answer.
// The block is const here, so results travel in the answer alone.
bool runConfigCommand(int32_t id, const uint8_t* cmdcb, BpAdminAnswer& answer) {
    const uint8_t* record = parms(cmdcb);
    switch (id) {
    case kGetDb: show(true, record, answer); return true;
    case kGetDbm: show(false, record, answer); return true;
    case kResetDb: reset(true, record, answer); return true;
    case kResetDbm: reset(false, record, answer); return true;
    case kUpdateDb: update(true, record, answer); return true;
    case kUpdateDbm: update(false, record, answer); return true;
    default: return false;
    }
}

}  // namespace kvtpeers
