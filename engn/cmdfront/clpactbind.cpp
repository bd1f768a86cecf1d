// The actions of BIND, PRECOMPILE and REBIND: the first actions set the id,
// the name text, the temporary message file and the 66 empty option slots;
// each option clause writes its slot's type code (@bind_option) and then
// its value or text (@bind_value and the raw-text readers), as its row of
// bindoptions.def says.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpbindoptions.h"
#include "clpfront.h"
#include "clplexer.h"
#include "sqlnls.h"

namespace {

constexpr uint8_t kB = kClpBindBind, kP = kClpBindPrep, kR = kClpBindRebind;

}  // namespace

const ClpBindOption clp_bind_options[] = {
#define CLP_BIND_OPTION(...) __VA_ARGS__,
#include "bindoptions.def"
#undef CLP_BIND_OPTION
};
const size_t clp_bind_option_count = sizeof clp_bind_options / sizeof clp_bind_options[0];

namespace {

enum : int32_t { kTextPackage = 400, kTextQueryoptNegative = 475, kTextSchemaList = 225, kTextGroupName = 690 };
constexpr size_t kFileNameMax = 260, kRawListMax = 2032, kRawGroupMax = 144;
constexpr size_t kPackagePartMax = 128, kPackageMax = 517;
constexpr uint32_t kBindFuncpathLength = 0x450, kBindGrantLength = 0x956;
constexpr uint32_t kPrepBindfileLength = 0x42c, kPrepPackageLength = 0xba4, kPrepGroupLength = 0x12de;

// The option whose keyword the clause just matched; null between clauses.
const ClpBindOption* g_option = nullptr;

uint8_t commandBit() {
    switch (clp_cmd_id()) {
    case CLP_CMD_BIND: return kB;
    case CLP_CMD_PRECOMPILE: return kP;
    case CLP_CMD_REBIND: return kR;
    default: return 0;
    }
}

uint32_t slotArea() { return clp_cmd_id() == CLP_CMD_REBIND ? kClpRebindSlotArea : kClpBindSlotArea; }
kvtRecordField slotType(uint32_t slot) { return clp_parm(slotArea() + 8 * slot, 4); }
kvtRecordField slotValue(uint32_t slot) { return clp_parm(slotArea() + 8 * slot + 4, 4); }

void emptySlots(uint32_t allocated, uint32_t used) {
    clp_put_number(clp_parm(allocated, 4), kClpBindSlots);
    clp_put_number(clp_parm(used, 4), kClpBindSlots);
    for (uint32_t k = 0; k < kClpBindSlots; ++k) clp_put_number(slotType(k), kClpBindEmptySlot);
}

int begin(int32_t id, const char* name) {
    clp_set_cmd_id(id);
    cmd_name = name;
    g_option = nullptr;
    return 0;
}

// The text of a keyword by its number.
std::string keywordText(int32_t number) {
    const sqlags_symbol* symbol = nullptr;
    sqlags_find_symbol(&clp_symbol_table, 0, nullptr, 0, number, &symbol, 1);
    return symbol ? std::string(symbol->text, static_cast<size_t>(symbol->length)) : std::string();
}

int16_t keywordNumber(const char* text) {
    const sqlags_symbol* symbol = nullptr;
    sqlags_find_symbol(&clp_symbol_table, 0, text, static_cast<int32_t>(std::strlen(text)), 0, &symbol, 0);
    return symbol ? static_cast<int16_t>(symbol->number) : static_cast<int16_t>(SQLAG_NO_TOKEN);
}

const ClpBindOption* optionOf(const std::string& keyword, uint8_t command) {
    for (size_t i = 0; i < clp_bind_option_count; ++i) {
        const ClpBindOption& o = clp_bind_options[i];
        if ((o.commands & command) && keyword == o.keyword) return &o;
    }
    return nullptr;
}

bool isQuoted(int16_t code) { return code == SQLAG_TOKEN_DSTRING || code == SQLAG_TOKEN_SSTRING; }

// The code of `word` among "WORD=code ..." (a fixed row: "=code").
bool valueCode(const char* values, const std::string& word, uint32_t* code) {
    const char* p = values;
    while (*p) {
        while (*p == ' ') ++p;
        const char* eq = std::strchr(p, '=');
        if (!eq) return false;
        const size_t length = static_cast<size_t>(eq - p);
        const uint32_t value = static_cast<uint32_t>(std::strtoul(eq + 1, nullptr, 10));
        if (length == word.size() && strncasecmp(p, word.data(), length) == 0) {
            *code = value;
            return true;
        }
        p = eq + 1;
        while (*p && *p != ' ') ++p;
    }
    return false;
}

// The token as a value word of the option (never a quoted string).
bool tokenWord(const ClpBindOption& o, uint32_t* code) {
    if (isQuoted(clp_parser.current_token) || !clp_scanner.token_text) return false;
    return valueCode(o.values, std::string(clp_scanner.token_text, clp_scanner.token_length), code);
}

// The option's text field under the current command: its length word.
uint32_t textField(const ClpBindOption& o) {
    if (clp_cmd_id() == CLP_CMD_REBIND) return o.slot == 56 ? kClpRebindVersion : 0;
    return clp_cmd_id() == CLP_CMD_BIND ? o.bindText : o.prepText;
}

kvtRecordField textOf(const ClpBindOption& o) { return clp_parm(textField(o) + 2, o.limit + 1u); }

void storeText(const ClpBindOption& o, const std::string& text) {
    const kvtRecordField field = textOf(o);
    kvtPutText(cmdcb, sizeof cmdcb, field, text.data(), text.size());
    clp_put_number(clp_parm(textField(o), 2), text.size());
}

// The token into the option's text field with its length, folded when the
// row says so and the token is not delimited.
int copyText(const ClpBindOption& o, bool nullRule) {
    const kvtRecordField field = textOf(o);
    const int rc = nullRule ? clp_copy_token_or_null(field, o.limit, o.textNumber)
                            : clp_copy_token(field, o.limit, o.textNumber);
    if (rc) return rc;
    const size_t length = nullRule && clp_token_is_null() ? 0 : clp_scanner.token_length;
    clp_put_number(clp_parm(textField(o), 2), length);
    if (o.upper && !isQuoted(clp_parser.current_token))
        sqlnlstoup(length, clp_codepage, reinterpret_cast<char*>(cmdcb + field.offset));
    return 0;
}

// A 16-bit number in the slot's 32-bit value.
int ushortValue(const ClpBindOption& o) {
    clp_put_number(slotValue(o.slot), 0);
    return clp_token_to_ushort(clp_parm(slotArea() + 8 * o.slot + 4, 2));
}

int numberValue(const ClpBindOption& o) {
    uint32_t code = 0;
    switch (o.form) {
    case ClpBindForm::UINT32: return clp_token_to_uint32(slotValue(o.slot));
    case ClpBindForm::USHORT: return ushortValue(o);
    case ClpBindForm::NOT_NEGATIVE: {
        if (int rc = clp_token_to_short_in_int(slotValue(o.slot))) return rc;
        return static_cast<int32_t>(clp_get_number(slotValue(o.slot))) < 0 ? clp_reject(kTextQueryoptNegative) : 0;
    }
    case ClpBindForm::DEC: {
        if (int rc = ushortValue(o)) return rc;
        const uint64_t dec = clp_get_number(slotValue(o.slot));
        return dec == 15 || dec == 31 ? 0 : clp_reject(CLP_TEXT_NONE);
    }
    case ClpBindForm::WORD_OR_USHORT:
    case ClpBindForm::WORD_OR_UINT32:
        if (tokenWord(o, &code)) {
            clp_put_number(slotValue(o.slot), code);
            return 0;
        }
        return o.form == ClpBindForm::WORD_OR_USHORT ? ushortValue(o) : clp_token_to_uint32(slotValue(o.slot));
    default: return clp_reject(CLP_TEXT_NONE);
    }
}

// The keywords that end the raw text of FUNCPATH (or of TRANSFORM GROUP):
// the command's option keywords that the table lets stop it, MESSAGES, and
// for PRECOMPILE SQL92E.
std::vector<int16_t> stopKeywords(bool group) {
    std::vector<int16_t> stops;
    const uint8_t command = commandBit();
    for (size_t i = 0; i < clp_bind_option_count; ++i) {
        const ClpBindOption& o = clp_bind_options[i];
        if (!(o.commands & command) || o.stops == ClpBindStops::NONE) continue;
        if (group && o.stops == ClpBindStops::PATH_ONLY) continue;
        stops.push_back(keywordNumber(o.keyword));
    }
    stops.push_back(clp_kw_MESSAGES);
    if (command == kP) stops.push_back(clp_kw_SQL92E);
    return stops;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The schema list without the blanks outside quotes: false when an item is
// empty (a comma at the start, after another or at the end), two items
// stand without a comma between them, or a quote is left open.
bool normaliseSchemaList(const std::string& raw, std::string* out) {
    bool quoted = false, itemHasText = false, gap = false;
    for (char c : raw) {
        if (quoted) {
            *out += c;
            if (c == '"') quoted = false;
            continue;
        }
        if (blank(c)) {
            gap = itemHasText;
            continue;
        }
        if (c == ',') {
            if (!itemHasText) return false;
            *out += c;
            itemHasText = gap = false;
            continue;
        }
        if (gap) return false;
        *out += c;
        itemHasText = true;
        if (c == '"') quoted = true;
    }
    return !quoted && itemHasText;
}

// Every run of blanks and tabs as one blank.
std::string oneBlankBetweenWords(const std::string& raw) {
    std::string out;
    for (char c : raw) {
        if (blank(c)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

int rawText(bool group, size_t limit, std::string* text) {
    const std::vector<int16_t> stops = stopKeywords(group);
    return clp_capture_raw(SQLAG_NO_TOKEN, static_cast<int>(stops.size()), stops.data(), limit, text);
}

}  // namespace

int clp_act_bind_start(sqlagp_parser*) {
    begin(CLP_CMD_BIND, "BIND");
    if (clp_default_msgfile(clp_parm(kClpBindMessageFile, kFileNameMax + 1)) != 0) return clp_reject(CLP_TEXT_NONE);
    clp_put_number(clp_parm(kBindFuncpathLength, 2), 0);
    clp_put_number(clp_parm(kBindGrantLength, 2), 0);
    emptySlots(kClpBindAllocated, kClpBindUsed);
    return 0;
}

int clp_act_prep_start(sqlagp_parser*) {
    begin(CLP_CMD_PRECOMPILE, clp_parser.current_token == clp_kw_PREP ? "PREP" : "PRECOMPILE");
    if (clp_default_msgfile(clp_parm(kClpBindMessageFile, kFileNameMax + 1)) != 0) return clp_reject(CLP_TEXT_NONE);
    for (uint32_t length : {kPrepBindfileLength, kPrepPackageLength, kPrepGroupLength})
        clp_put_number(clp_parm(length, 2), 0);
    emptySlots(kClpBindAllocated, kClpBindUsed);
    return 0;
}

int clp_act_rebind_start(sqlagp_parser*) {
    begin(CLP_CMD_REBIND, "REBIND PACKAGE");
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(0, kClpRebindNameWidth), "", 0);
    emptySlots(kClpRebindAllocated, kClpRebindUsed);
    return 0;
}

int clp_act_package_name(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_REBIND) return clp_not_served();
    return clp_read_package_name(clp_parm(0, kClpRebindNameWidth), kPackagePartMax, kPackageMax, kTextPackage);
}

int clp_act_bind_option(sqlagp_parser*) {
    g_option = optionOf(keywordText(clp_parser.current_token), commandBit());
    if (!g_option) return clp_not_served();
    const ClpBindOption& o = *g_option;
    clp_put_number(slotType(o.slot), o.type);
    uint32_t code = 0;
    if (o.form == ClpBindForm::FIXED && valueCode(o.values, "", &code)) clp_put_number(slotValue(o.slot), code);
    if (o.form == ClpBindForm::OPTIONAL_TEXT) storeText(o, "");
    return 0;
}

int clp_act_bind_after_replace(sqlagp_parser*) {
    constexpr uint32_t kActionSlot = 0, kActionType = 42, kReplace = 1;
    const bool replacing = clp_get_number(slotType(kActionSlot)) == kActionType &&
                           clp_get_number(slotValue(kActionSlot)) == kReplace;
    return replacing ? 0 : clp_reject(CLP_TEXT_NONE);
}

int clp_act_bind_value(sqlagp_parser*) {
    if (!g_option) return clp_not_served();
    const ClpBindOption& o = *g_option;
    uint32_t code = 0;
    switch (o.form) {
    case ClpBindForm::WORDS:
    case ClpBindForm::ACTION:
        if (!tokenWord(o, &code)) return clp_reject(CLP_TEXT_NONE);
        clp_put_number(slotValue(o.slot), code);
        return 0;
    case ClpBindForm::TEXT:
    case ClpBindForm::OPTIONAL_TEXT: return copyText(o, false);
    case ClpBindForm::TEXT_OR_NULL: return copyText(o, true);
    case ClpBindForm::QUOTED_TEXT:
        return isQuoted(clp_parser.current_token) ? copyText(o, false) : clp_reject(o.textNumber);
    default: return numberValue(o);
    }
}

int clp_act_bind_schema_list(sqlagp_parser*) {
    if (!g_option || g_option->form != ClpBindForm::SCHEMA_LIST) return clp_not_served();
    std::string raw, list;
    if (rawText(false, kRawListMax, &raw) != 0) return clp_reject(kTextSchemaList);
    size_t first = 0;
    while (first < raw.size() && blank(raw[first])) ++first;
    if (!normaliseSchemaList(raw.substr(first), &list)) return clp_reject(kTextSchemaList);
    // A list that does not fit its field is refused rather than left out.
    if (list.size() > g_option->limit) return clp_reject(kTextSchemaList);
    storeText(*g_option, list);
    return 0;
}

int clp_act_bind_group_name(sqlagp_parser*) {
    if (!g_option || g_option->form != ClpBindForm::GROUP_NAME) return clp_not_served();
    std::string raw;
    if (rawText(true, kRawGroupMax, &raw) != 0) return clp_reject(kTextGroupName);
    const std::string name = oneBlankBetweenWords(raw);
    // A name longer than its field is refused rather than left out.
    if (name.empty() || name.size() > g_option->limit) return clp_reject(kTextGroupName);
    storeText(*g_option, name);
    return 0;
}
