// The actions of GET, RESET and UPDATE ALERT CONFIGURATION: the object
// clause, DEFAULT, and the changes of UPDATE with their lists (the SET
// items' and the action attributes' value entries, and the UPDATE, DELETE
// and ADD ACTION entries), each list in its slot of cmdcb's blocks. The
// USING names are the indicator action's (clpacthealth.cpp); ADD ACTION's
// USER and USING are the shared clauses', which find the last entry.
#include <cstring>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

void begin(int32_t id) {
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
}

constexpr uint32_t kAliasWidth = 9, kTablespaceWidth = 19, kContainerWidth = 257;
constexpr size_t kTablespaceMax = 18, kContainerMax = 256;
constexpr int32_t kTextTablespace = 600, kTextContainer = 85;

// Where each command keeps the object clause's fields.
struct ObjectFields {
    int32_t id;
    uint32_t type, tablespace, container, alias;
};
constexpr ObjectFields kObjects[] = {
    {.id = CLP_CMD_GET_ALERT_CFG, .type = 0x4, .tablespace = 0xc, .container = 0x8f, .alias = 0x314},
    {.id = CLP_CMD_RESET_ALERT_CFG, .type = 0x0, .tablespace = 0x4, .container = 0x87, .alias = 0x30c},
    {.id = CLP_CMD_UPDATE_ALERT_CFG, .type = 0x0, .tablespace = 0x3f, .container = 0xc2, .alias = 0x2c},
};

const ObjectFields* objectFields() {
    for (const ObjectFields& o : kObjects)
        if (o.id == clp_cmd_id()) return &o;
    return nullptr;
}

void clearObject(const ObjectFields& o) {
    clp_clear_field(clp_parm(o.tablespace, kTablespaceWidth));
    clp_clear_field(clp_parm(o.container, kContainerWidth));
    clp_clear_field(clp_parm(o.alias, kAliasWidth));
}

struct ObjectType {
    int16_t keyword;
    uint32_t type;
};
constexpr ObjectType kObjectTypes[] = {
    {clp_kw_MANAGER, 0}, {clp_kw_DBM, 0}, {clp_kw_ON, 1}, {clp_kw_TABLESPACE, 2}, {clp_kw_CONTAINER, 3},
    {clp_kw_DATABASES, 1001}, {clp_kw_TABLESPACES, 1002}, {clp_kw_CONTAINERS, 1003},
};

// UPDATE ALERT CONFIGURATION's record and lists.
constexpr uint32_t kSetCount = 0x8, kValueCount = 0x18, kValueAddress = 0x1c, kChange = 0x348;
enum Change : uint32_t { kChangeSet = 0, kChangeUpdate = 1, kChangeDelete = 2, kChangeAdd = 3 };

struct ActionList {
    uint32_t entry, count, address;
    int slot;
};
constexpr ActionList kValues = {.entry = 272, .count = kValueCount, .address = kValueAddress, .slot = 0};
constexpr ActionList kUpdates = {.entry = 276, .count = 0xc, .address = 0x20, .slot = 1};
constexpr ActionList kDeletes = {.entry = 272, .count = 0x10, .address = 0x24, .slot = 2};
constexpr ActionList kAdds = {.entry = 2040, .count = 0x14, .address = 0x28, .slot = 3};
constexpr uint32_t kValueAt = 0x8;
constexpr uint32_t kScript = 32768, kTask = 16384, kStatementScript = 32769, kSystemScript = 32770;

constexpr size_t kActionNameMax = 260;
constexpr int32_t kTextScriptName = 440, kTextTaskName = 7605, kTextTermChar = 7606, kTextParms = 7607;
constexpr int32_t kTextUser = 710, kTextPassword = 430, kTextHost = 270, kTextDirectory = 440;

uint32_t change() { return static_cast<uint32_t>(clp_get_number(clp_parm(kChange, 4))); }

const ActionList* actionList() {
    switch (change()) {
    case kChangeUpdate: return &kUpdates;
    case kChangeDelete: return &kDeletes;
    case kChangeAdd: return &kAdds;
    default: return nullptr;
    }
}

uint32_t countOf(const ActionList& list) { return static_cast<uint32_t>(clp_get_number(clp_parm(list.count, 4))); }

uint8_t* lastEntry(const ActionList& list) {
    const uint32_t count = countOf(list);
    return count ? clp_list_element(list.slot, list.entry, count - 1) : nullptr;
}

// One more zeroed entry at the end of the list: the entry, or null with the
// list routine's failure in *rc.
uint8_t* append(const ActionList& list, int* rc) {
    *rc = clp_list_grow(list.entry, clp_parm(list.address, 4), clp_parm(list.count, 4), 5, list.slot);
    if (*rc != 0) return nullptr;
    uint8_t* entry = lastEntry(list);
    if (!entry) *rc = 1;
    else std::memset(entry, 0, list.entry);
    return entry;
}

// The entries' words are the host's.
void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }
uint32_t get32(const uint8_t* at) {
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::string tokenText() { return std::string(clp_scanner.token_text, clp_scanner.token_length); }

// The offsets of an action entry's condition and name, by the change and
// the entry's type.
struct EntryLayout {
    uint32_t condition, name;
};
EntryLayout layoutOf(uint32_t changeKind, uint32_t type) {
    switch (changeKind) {
    case kChangeUpdate: return {0x8, 0xc};
    case kChangeDelete: return {0x4, 0x8};
    default: return type == kTask ? EntryLayout{0x10c, 0x4} : EntryLayout{0x8, 0xc};
    }
}

// The attributes of UPDATE ACTION: the keyword, the value entry's kind, the
// text's limit and text number, whether a task takes it.
struct Attribute {
    int16_t keyword;
    uint32_t kind;
    size_t limit;
    int32_t textNumber;
    bool task;
};
constexpr Attribute kAttributes[] = {
    {.keyword = clp_kw_SCRIPTTYPE, .kind = 0, .limit = 0, .textNumber = CLP_TEXT_NONE, .task = false},
    {.keyword = clp_kw_WORKINGDIR, .kind = 1, .limit = 260, .textNumber = kTextDirectory, .task = false},
    {.keyword = clp_kw_TERMCHAR, .kind = 2, .limit = 1, .textNumber = kTextTermChar, .task = false},
    {.keyword = clp_kw_CMDLINEPARMS, .kind = 3, .limit = 200, .textNumber = kTextParms, .task = false},
    {.keyword = clp_kw_USERID, .kind = 4, .limit = 1024, .textNumber = kTextUser, .task = true},
    {.keyword = clp_kw_PASSWORD, .kind = 5, .limit = 18, .textNumber = kTextPassword, .task = true},
    {.keyword = clp_kw_SYSTEM, .kind = 8, .limit = 255, .textNumber = kTextHost, .task = true},
};
constexpr uint32_t kPasswordKind = 5;

const Attribute* attributeOfKind(uint32_t kind) {
    for (const Attribute& a : kAttributes)
        if (a.kind == kind) return &a;
    return nullptr;
}

// ADD ACTION's texts after the type: the field that the keyword before
// them named (DIRECTORY, the terminator's words, the parameters' words,
// ON), by the entry's type.
struct AddText {
    int16_t keyword;
    uint32_t type, offset;
    size_t limit;
    int32_t textNumber;
};
constexpr AddText kAddTexts[] = {
    {.keyword = clp_kw_DIRECTORY, .type = kScript, .offset = 0x111, .limit = 260, .textNumber = kTextDirectory},
    {.keyword = clp_kw_CHARACTER, .type = kScript, .offset = 0x2df, .limit = 1, .textNumber = kTextTermChar},
    {.keyword = clp_kw_CHAR, .type = kScript, .offset = 0x2df, .limit = 1, .textNumber = kTextTermChar},
    {.keyword = clp_kw_PARAMETERS, .type = kScript, .offset = 0x216, .limit = 200, .textNumber = kTextParms},
    {.keyword = clp_kw_PARMS, .type = kScript, .offset = 0x216, .limit = 200, .textNumber = kTextParms},
    {.keyword = clp_kw_ON, .type = kScript, .offset = 0x6f5, .limit = 255, .textNumber = kTextHost},
    {.keyword = clp_kw_ON, .type = kTask, .offset = 0x524, .limit = 255, .textNumber = kTextHost},
};
// The keyword before the text that follows: set by @alert_add_field.
int16_t g_addField = -1;

// The room from `offset` of an ADD ACTION entry up to its next field.
size_t addRoom(uint32_t type, uint32_t offset) {
    static constexpr uint32_t kScriptFields[] = {0xc, 0x111, 0x216, 0x2df, 0x2e1, 0x6e2, 0x6f5, 2040};
    static constexpr uint32_t kTaskFields[] = {0x4, 0x10c, 0x110, 0x511, 0x524, 2040};
    const uint32_t* begin = type == kTask ? kTaskFields : kScriptFields;
    const size_t n = type == kTask ? std::size(kTaskFields) : std::size(kScriptFields);
    for (size_t i = 0; i + 1 < n; ++i)
        if (begin[i] == offset) return begin[i + 1] - offset;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- first actions and the object

int clp_act_alert_get(sqlagp_parser*) {
    begin(CLP_CMD_GET_ALERT_CFG);
    clp_put_number(clp_parm(0x0, 4), 0);
    clp_put_number(clp_parm(0x8, 4), 0);
    clp_put_number(clp_parm(0x328, 4), 0);
    clearObject(*objectFields());
    return 0;
}

int clp_act_alert_reset(sqlagp_parser*) {
    begin(CLP_CMD_RESET_ALERT_CFG);
    clearObject(*objectFields());
    return 0;
}

int clp_act_alert_update(sqlagp_parser*) {
    begin(CLP_CMD_UPDATE_ALERT_CFG);
    clp_clear_field(clp_parm(0x8, 0x2c - 0x8));
    clearObject(*objectFields());
    g_addField = -1;
    return 0;
}

int clp_act_alert_object(sqlagp_parser*) {
    const ObjectFields* o = objectFields();
    if (!o) return clp_not_served();
    for (const ObjectType& t : kObjectTypes)
        if (t.keyword == clp_parser.current_token) {
            clp_put_number(clp_parm(o->type, 4), t.type);
            return 0;
        }
    return clp_not_served();
}

int clp_act_alert_tablespace(sqlagp_parser*) {
    const ObjectFields* o = objectFields();
    if (!o) return clp_not_served();
    return clp_read_name(clp_kw_TABLESPACE, kTextTablespace, clp_parm(o->tablespace, kTablespaceWidth), kTablespaceMax);
}

int clp_act_alert_container(sqlagp_parser*) {
    const ObjectFields* o = objectFields();
    if (!o) return clp_not_served();
    return clp_copy_token(clp_parm(o->container, kContainerWidth), kContainerMax, kTextContainer);
}

// DEFAULT: the configuration's defaults, never a named database's.
int clp_act_alert_default(sqlagp_parser*) {
    const ObjectFields* o = objectFields();
    if (!o || clp_cmd_id() != CLP_CMD_GET_ALERT_CFG || !clp_cmdcb_text(clp_parm(o->alias, kAliasWidth)).empty())
        return clp_not_served();
    clp_put_number(clp_parm(0x0, 4), 1);
    return 0;
}

// ---------------------------------------------------------------- the changes of UPDATE

int clp_act_alert_change(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_UPDATE_ALERT_CFG) return clp_not_served();
    const int16_t k = clp_parser.current_token;
    const uint32_t c = k == clp_kw_SET ? kChangeSet : k == clp_kw_UPDATE ? kChangeUpdate : k == clp_kw_DELETE ? kChangeDelete : kChangeAdd;
    clp_put_number(clp_parm(kChange, 4), c);
    return 0;
}

// SET: one value entry of the item's kind, counted among the SET items.
int clp_act_alert_item(sqlagp_parser*) {
    constexpr int16_t kItems[] = {clp_kw_ALARM, clp_kw_WARNING, clp_kw_SENSITIVITY, clp_kw_ACTIONSENABLED,
                                  clp_kw_THRESHOLDSCHECKED};
    if (clp_cmd_id() != CLP_CMD_UPDATE_ALERT_CFG || change() != kChangeSet) return clp_not_served();
    for (uint32_t kind = 0; kind < std::size(kItems); ++kind)
        if (kItems[kind] == clp_parser.current_token) {
            int rc = 0;
            uint8_t* entry = append(kValues, &rc);
            if (!entry) return rc;
            put32(entry, kind);
            const kvtRecordField sets = clp_parm(kSetCount, 4);
            clp_put_number(sets, clp_get_number(sets) + 1);
            return 0;
        }
    return clp_not_served();
}

int clp_act_alert_value(sqlagp_parser*) {
    uint8_t* entry = lastEntry(kValues);
    if (clp_cmd_id() != CLP_CMD_UPDATE_ALERT_CFG || !entry) return clp_not_served();
    const uint32_t kind = get32(entry);
    if (kind >= 3) {  // ACTIONSENABLED, THRESHOLDSCHECKED
        put32(entry + kValueAt, clp_parser.current_token == clp_kw_YES ? 1 : 0);
        return 0;
    }
    const std::string text = tokenText();
    if (kind == 2) {
        uint32_t value = 0;
        if (!clp_parse_ulong(text.c_str(), &value)) return clp_reject(CLP_TEXT_CANONICAL);
        put32(entry + kValueAt, value);
        return 0;
    }
    int64_t value = 0;
    if (!clp_parse_int64(text.c_str(), &value)) return clp_reject(CLP_TEXT_CANONICAL);
    std::memcpy(entry + kValueAt, &value, sizeof value);
    return 0;
}

// SCRIPT or TASK of UPDATE, DELETE or ADD ACTION: a zeroed entry of the
// change's list with its type.
int clp_act_alert_action(sqlagp_parser*) {
    const ActionList* list = actionList();
    if (clp_cmd_id() != CLP_CMD_UPDATE_ALERT_CFG || !list) return clp_not_served();
    int rc = 0;
    uint8_t* entry = append(*list, &rc);
    if (!entry) return rc;
    put32(entry, clp_parser.current_token == clp_kw_TASK ? kTask : kScript);
    return 0;
}

int clp_act_alert_action_name(sqlagp_parser*) {
    const ActionList* list = actionList();
    uint8_t* entry = list ? lastEntry(*list) : nullptr;
    if (clp_cmd_id() != CLP_CMD_UPDATE_ALERT_CFG || !entry) return clp_not_served();
    const uint32_t type = get32(entry);
    const EntryLayout layout = layoutOf(change(), type);
    const size_t room = change() == kChangeAdd ? addRoom(type, layout.name) : list->entry - layout.name;
    return clp_copy_token_into(entry + layout.name, room, kActionNameMax, type == kTask ? kTextTaskName : kTextScriptName,
                               CLP_COPY_PLAIN);
}

int clp_act_alert_condition(sqlagp_parser*) {
    const ActionList* list = actionList();
    uint8_t* entry = list ? lastEntry(*list) : nullptr;
    if (clp_cmd_id() != CLP_CMD_UPDATE_ALERT_CFG || !entry) return clp_not_served();
    const int16_t k = clp_parser.current_token;
    uint32_t condition = 0;
    if (k == clp_kw_WARNING) condition = static_cast<uint32_t>(-2);
    else if (k == clp_kw_ALARM) condition = static_cast<uint32_t>(-3);
    else if (k == clp_kw_ALLALERT) condition = static_cast<uint32_t>(-1);
    else if (!clp_parse_ulong(tokenText().c_str(), &condition)) return clp_reject(CLP_TEXT_CANONICAL);
    put32(entry + layoutOf(change(), get32(entry)).condition, condition);
    return 0;
}

// An attribute of UPDATE ACTION: a value entry of its kind, counted in the
// action's entry. A task takes USERID, PASSWORD and SYSTEM only.
int clp_act_alert_attribute(sqlagp_parser*) {
    uint8_t* action = lastEntry(kUpdates);
    if (clp_cmd_id() != CLP_CMD_UPDATE_ALERT_CFG || change() != kChangeUpdate || !action) return clp_not_served();
    for (const Attribute& a : kAttributes) {
        if (a.keyword != clp_parser.current_token) continue;
        if (get32(action) == kTask && !a.task) return clp_not_served();
        int rc = 0;
        uint8_t* entry = append(kValues, &rc);
        if (!entry) return rc;
        put32(entry, a.kind);
        put32(action + 4, get32(action + 4) + 1);
        return 0;
    }
    return clp_not_served();
}

// The attribute's value: the script's kind, or a text within its limit (the
// value entry holds at most 263 bytes of it). A password is blanked in the
// statement at once, taken or not.
int clp_act_alert_attribute_value(sqlagp_parser*) {
    uint8_t* entry = lastEntry(kValues);
    const Attribute* a = entry ? attributeOfKind(get32(entry)) : nullptr;
    if (clp_cmd_id() != CLP_CMD_UPDATE_ALERT_CFG || !a) return clp_not_served();
    if (a->keyword == clp_kw_SCRIPTTYPE) {
        put32(entry + kValueAt, clp_parser.current_token == clp_kw_KVT ? kStatementScript : kSystemScript);
        return 0;
    }
    const int rc = clp_copy_token_into(entry + kValueAt, kValues.entry - kValueAt, a->limit, a->textNumber, CLP_COPY_PLAIN);
    if (a->kind == kPasswordKind) clp_blank_password_token();
    return rc;
}

int clp_act_alert_script_type(sqlagp_parser*) {
    uint8_t* entry = lastEntry(kAdds);
    if (clp_cmd_id() != CLP_CMD_UPDATE_ALERT_CFG || change() != kChangeAdd || !entry) return clp_not_served();
    put32(entry + 4, clp_parser.current_token == clp_kw_KVT ? kStatementScript : kSystemScript);
    return 0;
}

int clp_act_alert_add_field(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_UPDATE_ALERT_CFG || change() != kChangeAdd) return clp_not_served();
    g_addField = clp_parser.current_token;
    return 0;
}

int clp_act_alert_add_text(sqlagp_parser*) {
    uint8_t* entry = lastEntry(kAdds);
    if (clp_cmd_id() != CLP_CMD_UPDATE_ALERT_CFG || change() != kChangeAdd || !entry) return clp_not_served();
    const uint32_t type = get32(entry);
    for (const AddText& t : kAddTexts)
        if (t.keyword == g_addField && t.type == type)
            return clp_copy_token_into(entry + t.offset, addRoom(type, t.offset), t.limit, t.textNumber, CLP_COPY_PLAIN);
    return clp_not_served();
}
