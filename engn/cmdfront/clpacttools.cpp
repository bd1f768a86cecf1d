// The actions of CREATE and DROP TOOLS CATALOG. The database name is the
// shared clause's.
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

// kTablespace and kDropForce are the same byte: under CREATE it begins the tablespace name, under
// DROP it is the force flag, so the command id decides how the record is read. The names have 19,
// 33 and 19 bytes (0x13 - 0x0, 0x34 - 0x13, 0x47 - 0x34).
constexpr uint32_t kDatabase = 0x0, kCatalog = 0x13, kTablespace = 0x34, kCreateNew = 0x47, kCreateForce = 0x48,
                   kActivate = 0x49, kDropForce = 0x34;
constexpr size_t kCatalogMax = 30, kTablespaceMax = 18;
constexpr int32_t kTextCatalog = 485, kTextTablespace = 600;

bool creating() { return clp_cmd_id() == CLP_CMD_CREATE_TOOLS_CATALOG; }

}  // namespace

int clp_act_tools_create(sqlagp_parser*) {
    begin(CLP_CMD_CREATE_TOOLS_CATALOG);
    clp_clear_field(clp_parm(kDatabase, kCatalog - kDatabase));
    clp_clear_field(clp_parm(kCatalog, kTablespace - kCatalog));
    clp_clear_field(clp_parm(kTablespace, kCreateNew - kTablespace));
    clp_put_number(clp_parm(kCreateNew, 1), 0);
    clp_put_number(clp_parm(kCreateForce, 1), 0);
    // Activation is on unless clp_act_tools_inactive clears it; the other fields start at zero so
    // that a clause left out leaves nothing from an earlier command.
    clp_put_number(clp_parm(kActivate, 1), 1);
    return 0;
}

int clp_act_tools_drop(sqlagp_parser*) {
    begin(CLP_CMD_DROP_TOOLS_CATALOG);
    clp_clear_field(clp_parm(kDatabase, kCatalog - kDatabase));
    clp_clear_field(clp_parm(kCatalog, kDropForce - kCatalog));
    clp_put_number(clp_parm(kDropForce, 1), 0);
    return 0;
}

// The catalog's name through the name reader; a text that still begins and
// ends with a double quote (a quoted identifier inside quotes) loses them.
int clp_act_tools_name(sqlagp_parser*) {
    const kvtRecordField field = clp_parm(kCatalog, kCatalogMax + 1);
    if (int rc = clp_read_name(clp_kw_CATALOG, kTextCatalog, field, kCatalogMax)) return rc;
    std::string name = clp_cmdcb_text(field);
    // A lone quote is both first and last character, hence the length test; "AB" with its quotes
    // becomes AB.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
        clp_put_cmdcb_text(field, name);
    }
    return 0;
}

int clp_act_tools_new(sqlagp_parser*) {
    if (!creating()) return clp_not_served();
    clp_put_number(clp_parm(kCreateNew, 1), 1);
    return 0;
}

int clp_act_tools_tablespace(sqlagp_parser*) {
    // Refused under DROP, where the name would overwrite the force flag at 0x34.
    if (!creating()) return clp_not_served();
    return clp_read_name(clp_kw_TABLESPACE, kTextTablespace, clp_parm(kTablespace, kTablespaceMax + 1), kTablespaceMax);
}

int clp_act_tools_force(sqlagp_parser*) {
    const int32_t id = clp_cmd_id();
    // Both ids are tested because creating() is false for every other command too, and the byte at
    // 0x34 would then be written into a record of another layout.
    if (id != CLP_CMD_CREATE_TOOLS_CATALOG && id != CLP_CMD_DROP_TOOLS_CATALOG) return clp_not_served();
    clp_put_number(clp_parm(creating() ? kCreateForce : kDropForce, 1), 1);
    return 0;
}

int clp_act_tools_inactive(sqlagp_parser*) {
    if (!creating()) return clp_not_served();
    clp_put_number(clp_parm(kActivate, 1), 0);
    return 0;
}
