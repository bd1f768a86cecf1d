// The configuration commands' actions: the first actions of GET, RESET and
// UPDATE of the database, database manager, administration server and CLI
// configurations, their small clauses, and the list items after USING,
// which the table of clpcfglists.def drives.
#include <strings.h>

#include <cstring>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpcfglists.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "clplexer.h"

namespace {

#define W(word, value) ClpCfgWord{.keyword = clp_kw_##word, .code = value, .name = #word}
#define CLP_CFG(list_, keyword_, marker_, field_, form_, limit_, text_, automatic_, ...)                              \
    ClpCfgParam{.list = ClpCfgList::list_, .keyword = clp_kw_##keyword_, .name = #keyword_, .marker = marker_,        \
                .field = field_, .form = ClpCfgForm::form_, .limit = limit_, .textNumber = (text_) ? (text_) : -1,    \
                .automatic = (automatic_) != 0, .words = {__VA_ARGS__}},
constexpr ClpCfgParam kParams[] = {
#include "clpcfglists.def"
};
#undef CLP_CFG
#undef W

// The row that the last parameter keyword chose, for the value after it.
const ClpCfgParam* g_param = nullptr;

// The first action of a command: its id, its name text and, where the
// command's record starts from zero, `clear` bytes cleared.
void begin(int32_t id, uint32_t clear = 0) {
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
    if (clear) std::memset(clp_parms(), 0, clear);
    g_param = nullptr;
}

bool listOf(ClpCfgList* list) {
    switch (clp_cmd_id()) {
    case CLP_CMD_UPDATE_DB_CFG: *list = ClpCfgList::DB; return true;
    case CLP_CMD_UPDATE_DBM_CFG: *list = ClpCfgList::DBM; return true;
    case CLP_CMD_UPDATE_ADMIN_CFG: *list = ClpCfgList::ADMIN; return true;
    default: return false;
    }
}

uint32_t lastKeywordOffset(ClpCfgList list) {
    return list == ClpCfgList::DB ? kClpDbCfgLastKeyword : kClpDbmCfgLastKeyword;
}

bool isKeyword(int16_t code) { return code >= 0 && code <= 885; }

bool isQuoted(int16_t code) { return code == SQLAG_TOKEN_DSTRING || code == SQLAG_TOKEN_SSTRING; }

// A database manager text: at most `limit` characters in a field exactly
// that wide, so a value of the full limit is stored without its terminator,
// and nothing is ever written into the next field.
int copyInWidth(const ClpCfgParam& p) {
    const size_t length = clp_scanner.token_text ? clp_scanner.token_length : 0;
    if (length > p.limit) return clp_reject(p.textNumber);
    const kvtRecordField field = clp_parm(p.field, p.limit);
    if (kvtFieldRoom(sizeof cmdcb, field) != p.limit) return clp_reject(p.textNumber);
    const bool null = !isQuoted(clp_parser.current_token) && length == 4 &&
                      strncasecmp(clp_scanner.token_text, "NULL", 4) == 0;
    std::memset(cmdcb + field.offset, 0, field.width);
    if (!null && length > 0) std::memcpy(cmdcb + field.offset, clp_scanner.token_text, length);
    return 0;
}

// A log path: as a text, and DEFAULT in any case stores an empty path.
int copyPath(const ClpCfgParam& p) {
    const kvtRecordField field = clp_parm(p.field, clp_cfg_width(p));
    if (int rc = clp_copy_token_or_null(field, p.limit, p.textNumber)) return rc;
    std::string text(clp_scanner.token_text, clp_scanner.token_length);
    sqlnlstoup(static_cast<uint32_t>(text.size()), clp_codepage, text.data());
    if (text == "DEFAULT") kvtPutText(cmdcb, sizeof cmdcb, field, "", 0);
    return 0;
}

int storeNumber(const ClpCfgParam& p, kvtRecordField field) {
    switch (p.form) {
    case ClpCfgForm::USHORT: return clp_token_to_ushort(field);
    case ClpCfgForm::SHORT: return clp_token_to_short(field);
    case ClpCfgForm::UINT32: return clp_token_to_uint32(field);
    case ClpCfgForm::INT: return clp_token_to_int(field);
    case ClpCfgForm::UINT64: return clp_token_to_uint64(field);
    case ClpCfgForm::FLOAT: return clp_token_to_float(field);
    default: return clp_reject(CLP_TEXT_NONE);
    }
}

int storeValue(const ClpCfgParam& p) {
    const kvtRecordField field = clp_parm(p.field, clp_cfg_width(p));
    const int16_t code = clp_parser.current_token;
    if (isKeyword(code))
        for (const ClpCfgWord& w : p.words) {
            if (w.keyword < 0) break;
            if (w.keyword != code) continue;
            clp_put_number(field, static_cast<uint64_t>(static_cast<int64_t>(w.code)));
            return 0;
        }
    switch (p.form) {
    case ClpCfgForm::TEXT:
        return p.list == ClpCfgList::DBM ? copyInWidth(p) : clp_copy_token_or_null(field, p.limit, p.textNumber);
    case ClpCfgForm::PATH: return copyPath(p);
    case ClpCfgForm::NAME: return clp_copy_token(field, p.limit, p.textNumber);
    case ClpCfgForm::CODE8:
    case ClpCfgForm::CODE16:
    case ClpCfgForm::CODE32:
        // The administration list leaves the field as it was; the others
        // take only their words.
        return p.list == ClpCfgList::ADMIN ? 0 : clp_reject(CLP_TEXT_NONE);
    default: return storeNumber(p, field);
    }
}

// The administration server's commands: the local server, no node, user
// or password.
void adminDefaults() {
    clp_put_number(clp_parm(0x0, 4), 2);
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(0x4, 9), "", 0);
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(0xd, 0x40e - 0xd), "", 0);
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(0x40e, 0x421 - 0x40e), "", 0);
    std::memset(clp_parms() + 0x421, 0, 8);
}

constexpr size_t kNodeMax = 8;
constexpr int32_t kTextNode = 370, kTextSection = 43, kTextCliKeyword = 41, kTextCliValue = 42;
constexpr int kPairsFull = 1;

kvtRecordField pairField(uint32_t index, bool value) {
    const uint32_t entry = kClpCliPairs + index * kClpCliPairSize;
    return value ? clp_parm(entry + kClpCliKeywordMax + 1, kClpCliValueMax + 1) : clp_parm(entry, kClpCliKeywordMax + 1);
}

}  // namespace

std::span<const ClpCfgParam> clp_cfg_params() { return kParams; }

const ClpCfgParam* clp_cfg_param(ClpCfgList list, int16_t keyword) {
    for (const ClpCfgParam& p : kParams)
        if (p.list == list && p.keyword == keyword) return &p;
    return nullptr;
}

uint32_t clp_cfg_width(const ClpCfgParam& p) {
    switch (p.form) {
    case ClpCfgForm::TEXT:
    case ClpCfgForm::PATH:
    case ClpCfgForm::NAME: return p.list == ClpCfgList::DBM ? p.limit : p.limit + 1;
    case ClpCfgForm::CODE8: return 1;
    case ClpCfgForm::USHORT:
    case ClpCfgForm::SHORT:
    case ClpCfgForm::CODE16: return 2;
    case ClpCfgForm::UINT64: return 8;
    default: return 4;
    }
}

// ---------------------------------------------------------------- first actions

int clp_act_db_cfg_get(sqlagp_parser*) {
    begin(CLP_CMD_GET_DB_CFG);
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(0x0, 9), "", 0);
    clp_put_number(clp_parm(0x14, 4), 0);
    return 0;
}

int clp_act_dbm_cfg_get(sqlagp_parser*) {
    begin(CLP_CMD_GET_DBM_CFG);
    clp_put_number(clp_parm(0x14, 4), 0);
    return 0;
}

int clp_act_db_cfg_reset(sqlagp_parser*) {
    begin(CLP_CMD_RESET_DB_CFG);
    return 0;
}

int clp_act_dbm_cfg_reset(sqlagp_parser*) {
    begin(CLP_CMD_RESET_DBM_CFG);
    return 0;
}

int clp_act_db_cfg_update(sqlagp_parser*) {
    begin(CLP_CMD_UPDATE_DB_CFG, kClpDbCfgRecordSize);
    return 0;
}

int clp_act_dbm_cfg_update(sqlagp_parser*) {
    begin(CLP_CMD_UPDATE_DBM_CFG, kClpDbmCfgRecordSize);
    return 0;
}

int clp_act_admin_cfg_get(sqlagp_parser*) {
    begin(CLP_CMD_GET_ADMIN_CFG);
    adminDefaults();
    return 0;
}

int clp_act_admin_cfg_reset(sqlagp_parser*) {
    begin(CLP_CMD_RESET_ADMIN_CFG);
    adminDefaults();
    return 0;
}

int clp_act_admin_cfg_update(sqlagp_parser*) {
    begin(CLP_CMD_UPDATE_ADMIN_CFG);
    adminDefaults();
    return 0;
}

int clp_act_cli_cfg_get(sqlagp_parser*) {
    begin(CLP_CMD_GET_CLI_CFG);
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(kClpCliSection, kClpCliSectionMax + 1), "", 0);
    clp_put_number(clp_parm(kClpCliLevel, 4), 0);
    return 0;
}

int clp_act_cli_cfg_update(sqlagp_parser*) {
    begin(CLP_CMD_UPDATE_CLI_CFG);
    clp_put_number(clp_parm(kClpCliLevel, 4), 2);
    clp_put_number(clp_parm(kClpCliPairCount, 4), 0);
    return 0;
}

// ---------------------------------------------------------------- clauses

int clp_act_cfg_detail(sqlagp_parser*) {
    switch (clp_cmd_id()) {
    case CLP_CMD_GET_DB_CFG:
    case CLP_CMD_GET_DBM_CFG: clp_put_number(clp_parm(0x14, 4), 1); return 0;
    case CLP_CMD_GET_HEALTH_SNAPSHOT: clp_put_number(clp_parm(0x90, 4), 1); return 0;
    default: return clp_not_served();
    }
}

int clp_act_admin_cfg_node(sqlagp_parser*) {
    const int32_t id = clp_cmd_id();
    if (id != CLP_CMD_GET_ADMIN_CFG && id != CLP_CMD_RESET_ADMIN_CFG && id != CLP_CMD_UPDATE_ADMIN_CFG)
        return clp_not_served();
    if (int rc = clp_copy_token(clp_parm(0x4, kNodeMax + 1), kNodeMax, kTextNode)) return rc;
    clp_put_number(clp_parm(0x0, 4), 1);
    return 0;
}

int clp_act_cli_level(sqlagp_parser*) {
    const int32_t id = clp_cmd_id();
    if (id != CLP_CMD_GET_CLI_CFG && id != CLP_CMD_UPDATE_CLI_CFG) return clp_not_served();
    clp_put_number(clp_parm(kClpCliLevel, 4), clp_parser.current_token == clp_kw_GLOBAL ? 3 : 1);
    return 0;
}

int clp_act_cli_section(sqlagp_parser*) {
    const int32_t id = clp_cmd_id();
    if (id != CLP_CMD_GET_CLI_CFG && id != CLP_CMD_UPDATE_CLI_CFG) return clp_not_served();
    return clp_copy_token(clp_parm(kClpCliSection, kClpCliSectionMax + 1), kClpCliSectionMax, kTextSection);
}

int clp_act_cli_keyword(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_UPDATE_CLI_CFG) return clp_not_served();
    const uint64_t count = clp_get_number(clp_parm(kClpCliPairCount, 4));
    if (count >= kClpCliPairsMax) return kPairsFull;
    return clp_copy_token(pairField(static_cast<uint32_t>(count), false), kClpCliKeywordMax, kTextCliKeyword);
}

int clp_act_cli_value(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_UPDATE_CLI_CFG) return clp_not_served();
    const kvtRecordField countField = clp_parm(kClpCliPairCount, 4);
    const uint64_t count = clp_get_number(countField);
    if (count >= kClpCliPairsMax) return kPairsFull;
    if (int rc = clp_copy_token_or_null(pairField(static_cast<uint32_t>(count), true), kClpCliValueMax, kTextCliValue))
        return rc;
    clp_put_number(countField, count + 1);
    return 0;
}

// ---------------------------------------------------------------- list items

int clp_act_cfg_keyword(sqlagp_parser*) {
    ClpCfgList list{};
    g_param = listOf(&list) ? clp_cfg_param(list, clp_parser.current_token) : nullptr;
    if (!g_param) return clp_not_served();
    if (list != ClpCfgList::ADMIN) clp_put_number(clp_parm(lastKeywordOffset(list), 4), static_cast<uint64_t>(g_param->keyword));
    return 0;
}

int clp_act_cfg_value(sqlagp_parser*) {
    if (!g_param) return clp_not_served();
    const ClpCfgParam& p = *g_param;
    const kvtRecordField marker = clp_parm(p.marker, 1);
    clp_put_number(marker, 1);
    if (p.automatic && clp_parser.current_token == clp_kw_AUTOMATIC) {
        // AUTOMATIC instead of the number: the value stays as it was.
        clp_put_number(marker, clp_get_number(marker) | 6);
        return 0;
    }
    return storeValue(p);
}

int clp_act_cfg_automatic(sqlagp_parser*) {
    ClpCfgList list{};
    if (!listOf(&list) || list == ClpCfgList::ADMIN) return clp_not_served();
    const auto keyword = static_cast<int16_t>(clp_get_number(clp_parm(lastKeywordOffset(list), 4)));
    const ClpCfgParam* p = clp_cfg_param(list, keyword);
    if (!p || !p->automatic) return clp_reject(CLP_TEXT_NONE);
    const kvtRecordField marker = clp_parm(p->marker, 1);
    if (clp_get_number(marker) != 1) return clp_reject(CLP_TEXT_NONE);  // AUTOMATIC given twice
    clp_put_number(marker, 3);
    return 0;
}

int clp_act_cfg_when(sqlagp_parser*) {
    const bool deferred = clp_parser.current_token == clp_kw_DEFERRED;
    switch (clp_cmd_id()) {
    case CLP_CMD_UPDATE_DB_CFG:
        clp_put_number(clp_parm(deferred ? kClpDbCfgDeferred : kClpDbCfgImmediate, 4), 1);
        return 0;
    case CLP_CMD_UPDATE_DBM_CFG:
        clp_put_number(clp_parm(deferred ? kClpDbmCfgDeferred : kClpDbmCfgImmediate, 4), 1);
        return 0;
    default: return clp_not_served();
    }
}
