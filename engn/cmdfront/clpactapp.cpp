// The clause actions of the application and instance commands (FORCE
// APPLICATION, SET RUNTIME DEGREE, SET CLIENT) and of DROP DATABASE that
// other commands share. Each chooses its field by cmd_id and rejects,
// without a text number, under a command it does not serve.
#include <initializer_list>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

// FORCE APPLICATION and SET RUNTIME DEGREE: the count, then the handles.
constexpr uint32_t kHandleCount = 0x0, kHandles = 0x4, kHandleMax = 5000, kForceMode = 0x4e24;

void put(uint32_t offset, uint32_t width, uint64_t value) { clp_put_number(clp_parm(offset, width), value); }
uint64_t get(uint32_t offset, uint32_t width) { return clp_get_number(clp_parm(offset, width)); }

bool served(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids)
        if (id == clp_cmd_id()) return true;
    return false;
}

// An application handle: the next slot while the list has room. FORCE
// then drops the rest and keeps the count at 5000; SET RUNTIME DEGREE counts
// them still. A dropped handle must still be a number in canonical form.
int handle(bool countBeyond) {
    const uint32_t count = static_cast<uint32_t>(get(kHandleCount, 4));
    if (count < kHandleMax) {
        if (int rc = clp_token_to_uint32(clp_parm(kHandles + 4 * count, 4))) return rc;
        put(kHandleCount, 4, count + 1);
        return 0;
    }
    uint32_t ignored = 0;
    if (!clp_parse_ulong(clp_scanner.token_text, &ignored)) return clp_reject(CLP_TEXT_CANONICAL);
    if (countBeyond) put(kHandleCount, 4, count + 1);
    return 0;
}

}  // namespace

int clp_act_app_handle(sqlagp_parser*) {
    switch (clp_cmd_id()) {
    case CLP_CMD_FORCE_APPLICATION: return handle(false);
    case CLP_CMD_SET_RUNTIME_DEGREE: return handle(true);
    default: return clp_not_served();
    }
}

int clp_act_all_handles(sqlagp_parser*) {
    if (!served({CLP_CMD_FORCE_APPLICATION, CLP_CMD_SET_RUNTIME_DEGREE})) return clp_not_served();
    put(kHandleCount, 4, UINT32_MAX);
    return 0;
}

int clp_act_mode_async(sqlagp_parser*) {
    if (!served({CLP_CMD_FORCE_APPLICATION})) return clp_not_served();
    put(kForceMode, 2, 0);
    return 0;
}

// SET CLIENT's partition settings and CONNECT: the setting's keyword is the
// token before the value (CONNECT, CONNECT_DBPARTITIONNUM, ...).
int clp_act_client_setting(sqlagp_parser*) {
    if (!served({CLP_CMD_SET_CLIENT})) return clp_not_served();
    const int16_t setting = clp_parser.prev_token, word = clp_parser.current_token;
    uint32_t type = 0, at = 0;
    if (setting == clp_kw_CONNECT) type = 1, at = 0x0;
    if (setting == clp_kw_CONNECT_DBPARTITIONNUM || setting == clp_kw_CONNECT_NODE) type = 7, at = 0x14;
    if (setting == clp_kw_ATTACH_DBPARTITIONNUM || setting == clp_kw_ATTACH_NODE) type = 8, at = 0x18;
    if (type == 0) return clp_not_served();
    if (type == 7 && (word == clp_kw_CATALOG_DBPARTITIONNUM || word == clp_kw_CATALOG_NODE)) {
        put(at, 2, type);
        put(at + 2, 2, static_cast<uint16_t>(-2));
        return 0;
    }
    if (int rc = clp_token_to_ushort(clp_parm(at + 2, 2))) return rc;
    put(at, 2, type);
    return 0;
}

int clp_act_at_dbpartitionnum(sqlagp_parser*) {
    if (!served({CLP_CMD_DROP_DATABASE})) return clp_not_served();
    cmd_name = "DROP DATABASE AT NODE";
    put(0x3fc, 2, 1);
    return 0;
}
