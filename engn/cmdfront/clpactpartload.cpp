// LOAD's partitioned options: each option's keyword sets its bit of the
// mask (and 0x1 beside it, but for MAP_FILE_OUTPUT and REDIRECT_PART_OUTPUT)
// and chooses where its value goes; an option given twice ends the parse
// with -27959 naming it. The partition numbers of the two lists are
// clpactpartitions.cpp's, which the list selector steers.
#include <cstring>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr uint32_t kMask = 0x1c0c4, kOutputCount = 0x1c0cc, kPartitioningCount = 0x1c0d4, kPortLow = 0x1c0d8;
constexpr uint32_t kPortHigh = 0x1c0da, kSelector = 0x1c10a;
// The statement copy's address word would lie at +0x1c1bc, the first byte
// after cmd_parms: the copy is found by its block slot alone.
constexpr int kStatementSlot = 14;
constexpr uint32_t kAnyOption = 0x1;
constexpr int32_t kOptionRepeated = -27959;

enum class Value { None, Word, Ushort, Short, Flag, List, Ports, Text };

// One option: its keyword (and its synonym), its bit, its value's form and
// field; a text option's block, size, limit and text number.
struct Option {
    int16_t keyword, synonym;
    uint32_t bit;
    Value value;
    uint32_t field = kNone;
    int slot = -1;
    uint32_t block = 0;
    size_t limit = 0;
    int32_t textNumber = CLP_TEXT_NONE;
};

const Option kOptions[] = {
    {clp_kw_OUTPUT_NODES, clp_kw_OUTPUT_DBPARTNUMS, 0x2, Value::List, kOutputCount},
    {clp_kw_PARTITIONING_NODES, clp_kw_PARTITIONING_DBPARTNUMS, 0x4, Value::List, kPartitioningCount},
    {clp_kw_PORT_RANGE, -1, 0x8, Value::Ports},
    {clp_kw_HOSTNAME, -1, 0x10, Value::Text, 0x1c0dc, 8, 256, 255, 270},
    {clp_kw_FILE_TRANSFER_CMD, -1, 0x20, Value::Text, 0x1c0e0, 9, 255, 254, 221},
    {clp_kw_PART_FILE_LOCATION, -1, 0x40, Value::Text, 0x1c0e4, 4, 261, 260, 440},
    {clp_kw_MAP_FILE_INPUT, -1, 0x80, Value::Text, 0x1c0e8, 5, 261, 260, 440},
    {clp_kw_MAP_FILE_OUTPUT, -1, 0x100, Value::Text, 0x1c0ec, 6, 261, 260, 440},
    {clp_kw_DISTFILE, -1, 0x200, Value::Text, 0x1c0f0, 7, 261, 260, 440},
    {clp_kw_MODE, -1, 0x400, Value::Word, 0x1c0f8},
    {clp_kw_MAX_NUM_PART_AGENTS, -1, 0x800, Value::Ushort, 0x1c0fa},
    {clp_kw_ISOLATE_PART_ERRS, -1, 0x1000, Value::Word, 0x1c0fc},
    {clp_kw_STATUS_INTERVAL, -1, 0x2000, Value::Ushort, 0x1c0fe},
    {clp_kw_CHECK_TRUNCATION, -1, 0x4000, Value::Flag, 0x1c100},
    {clp_kw_TRACE, -1, 0x8000, Value::Ushort, 0x1c102},
    {clp_kw_NEWLINE, -1, 0x10000, Value::Flag, 0x1c104},
    {clp_kw_OMIT_HEADER, -1, 0x20000, Value::Flag, 0x1c106},
    {clp_kw_RUN_STAT_DBPARTNUM, -1, 0x40000, Value::Short, 0x1c108},
    {clp_kw_REDIRECT_PART_OUTPUT, -1, 0x80000, Value::Text, 0x1c0f4, 13, 261, 260, 440},
};

// The value words of MODE and ISOLATE_PART_ERRS, with their codes.
struct Word {
    int16_t keyword;
    uint16_t code;
};
const Word kWords[] = {
    {clp_kw_PARTITION_AND_LOAD, 0}, {clp_kw_PARTITION_ONLY, 1},  {clp_kw_LOAD_ONLY, 2},
    {clp_kw_LOAD_ONLY_VERIFY_PART, 3}, {clp_kw_ANALYZE, 4},       {clp_kw_NO_ISOLATION, 0},
    {clp_kw_LOAD_ERRS_ONLY, 1},     {clp_kw_SETUP_AND_LOAD_ERRS, 2}, {clp_kw_SETUP_ERRS_ONLY, 3},
};

// The option whose value the actions after its keyword store.
const Option* g_current = nullptr;

const Option* optionOf(int16_t keyword) {
    for (const Option& o : kOptions)
        if (o.keyword == keyword || o.synonym == keyword) return &o;
    return nullptr;
}

void put(uint32_t offset, uint32_t width, uint64_t value) { clp_put_number(clp_parm(offset, width), value); }
uint64_t get(uint32_t offset, uint32_t width) { return clp_get_number(clp_parm(offset, width)); }

// -27959 with the option's keyword and "2"; the parse ends with it.
int repeated(const Option& o) {
    const std::string keyword = clp_keyword_text(o.keyword);
    sqlca ca;
    clp_init_sqlca(&ca);
    const char* texts[] = {keyword.c_str(), "2"};
    const uint16_t lengths[] = {static_cast<uint16_t>(keyword.size()), 1};
    clp_set_sqlca(&ca, kOptionRepeated, nullptr, 2, texts, lengths);
    clp_put_cmdcb_sqlca(ca);
    return kOptionRepeated;
}

// A fresh block for a text option, its name copied in; REDIRECT_PART_OUTPUT
// also keeps the whole statement in block 14.
int storeText(const Option& o) {
    uint8_t* block = nullptr;
    int rc = clp_attach_block(o.slot, o.block, clp_parm(o.field, 4), &block);
    if (rc == 16) clp_msg_1054(cmd_name, "11");
    if (rc) return rc;
    if (int copied = clp_copy_token_into(block, o.block, o.limit, o.textNumber, CLP_COPY_PLAIN)) return copied;
    if (o.keyword != clp_kw_REDIRECT_PART_OUTPUT) return 0;
    const size_t length = std::strlen(clp_cmd_text);
    rc = clp_attach_block(kStatementSlot, static_cast<uint32_t>(length + 1), clp_parm(CLPF_cmd_parms.width, 4), &block);
    if (rc == 16) clp_msg_1054(cmd_name, "11");
    if (rc) return rc;
    std::memcpy(block, clp_cmd_text, length);
    return 0;
}

}  // namespace

int clp_act_part_option(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_LOAD) return clp_not_served();
    const Option* o = optionOf(clp_parser.current_token);
    if (!o) return clp_not_served();
    const uint64_t mask = get(kMask, 4);
    if (mask & o->bit) return repeated(*o);
    const bool alone = o->keyword == clp_kw_MAP_FILE_OUTPUT || o->keyword == clp_kw_REDIRECT_PART_OUTPUT;
    put(kMask, 4, mask | o->bit | (alone ? 0 : kAnyOption));
    g_current = o;
    if (o->value == Value::Flag) put(o->field, 2, 1);
    if (o->value == Value::List) {
        put(kSelector, 2, static_cast<uint16_t>(o->keyword));
        put(o->field, 2, 0);
    }
    return 0;
}

int clp_act_part_value(sqlagp_parser*) {
    if (!g_current || g_current->value != Value::Word) return clp_not_served();
    for (const Word& w : kWords)
        if (w.keyword == clp_parser.current_token) {
            put(g_current->field, 2, w.code);
            return 0;
        }
    return clp_not_served();
}

int clp_act_part_number(sqlagp_parser*) {
    if (!g_current) return clp_not_served();
    if (g_current->value == Value::Ushort) return clp_token_to_ushort(clp_parm(g_current->field, 2));
    if (g_current->value == Value::Short) return clp_token_to_short(clp_parm(g_current->field, 2));
    return clp_not_served();
}

int clp_act_port_low(sqlagp_parser*) { return clp_token_to_ushort(clp_parm(kPortLow, 2)); }
int clp_act_port_high(sqlagp_parser*) { return clp_token_to_ushort(clp_parm(kPortHigh, 2)); }

int clp_act_part_text(sqlagp_parser*) {
    if (!g_current || g_current->value != Value::Text) return clp_not_served();
    return storeText(*g_current);
}
