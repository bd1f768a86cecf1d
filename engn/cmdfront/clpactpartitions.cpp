// The partition number actions: lists of numbers and ranges, and the single
// numbers of ADD DBPARTITIONNUM, KVTSTART and KVTSTOP.
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr uint32_t kEntry = 2;  // a partition number: signed 16 bits

// Where a command's list lives, and where a reversed range is reported.
struct PartitionList {
    uint32_t address, count, countWidth;
    int slot;
    uint32_t step;
    uint32_t reversed = kNone;  // flag, then first and last, 16 bits each
};

constexpr PartitionList kArchiveLog = {.address = 0x42c, .count = 0x42a, .countWidth = 2, .slot = 0, .step = 5, .reversed = 0x434};
constexpr PartitionList kInspect = {.address = 0x2c0, .count = 0x2e6, .countWidth = 2, .slot = 0, .step = 5, .reversed = 0x302};
constexpr PartitionList kReorg = {.address = 0x2a4, .count = 0x2a2, .countWidth = 2, .slot = 0, .step = 5, .reversed = 0x2a8};
constexpr PartitionList kRollforward = {.address = 0x564, .count = 0x560, .countWidth = 4, .slot = 3, .step = 5, .reversed = 0x568};
constexpr PartitionList kRedistributeAdd = {.address = 0x228, .count = 0x22c, .countWidth = 2, .slot = 0, .step = 5, .reversed = 0x23a};
constexpr PartitionList kRedistributeDrop = {.address = 0x230, .count = 0x234, .countWidth = 2, .slot = 1, .step = 5, .reversed = 0x23a};
constexpr PartitionList kLoadOutput = {.address = 0x1c0c8, .count = 0x1c0cc, .countWidth = 2, .slot = 10, .step = 20};
constexpr PartitionList kLoadPartitioning = {.address = 0x1c0d0, .count = 0x1c0d4, .countWidth = 2, .slot = 11, .step = 20};

// The selectors of the commands with two lists.
constexpr uint32_t kRedistributeList = 0x238, kLoadList = 0x1c10a;

// The current list of the command, or null when the command has none here.
const PartitionList* currentList() {
    switch (clp_cmd_id()) {
    case CLP_CMD_ARCHIVE_LOG: return &kArchiveLog;
    case CLP_CMD_INSPECT: return &kInspect;
    case CLP_CMD_REORG: return &kReorg;
    case CLP_CMD_ROLLFORWARD: return &kRollforward;
    case CLP_CMD_REDISTRIBUTE: {
        const uint64_t selector = clp_get_number(clp_parm(kRedistributeList, 2));
        return selector == clp_kw_ADD ? &kRedistributeAdd : selector == clp_kw_DROP ? &kRedistributeDrop : nullptr;
    }
    case CLP_CMD_LOAD: {
        const uint64_t selector = clp_get_number(clp_parm(kLoadList, 2));
        return selector == clp_kw_OUTPUT_NODES         ? &kLoadOutput
               : selector == clp_kw_PARTITIONING_NODES ? &kLoadPartitioning
                                                       : nullptr;
    }
    default: return nullptr;
    }
}

uint64_t countOf(const PartitionList& list) { return clp_get_number(clp_parm(list.count, list.countWidth)); }

void setLast(const PartitionList& list, int16_t value) {
    const uint32_t last = static_cast<uint32_t>(countOf(list) - 1);
    if (uint8_t* entry = clp_list_element(list.slot, kEntry, last)) {
        entry[0] = static_cast<uint8_t>(static_cast<uint16_t>(value));
        entry[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
    }
}

// One more entry at the end of the list: 0, or the failure of the growth,
// reported with message 1054 ("11" for LOAD's lists, "10" for the others).
int append(const PartitionList& list, int16_t value) {
    const int rc = clp_list_grow(kEntry, clp_parm(list.address, 4), clp_parm(list.count, list.countWidth), list.step,
                                 list.slot);
    if (rc == 16) clp_msg_1054(cmd_name, clp_cmd_id() == CLP_CMD_LOAD ? "11" : "10");
    if (rc != 0) return rc;
    setLast(list, value);
    return 0;
}

int16_t entryAt(const PartitionList& list, uint32_t index) {
    const uint8_t* entry = clp_list_element(list.slot, kEntry, index);
    return entry ? static_cast<int16_t>(entry[0] | entry[1] << 8) : 0;
}

bool afterPartitionKeyword() {
    const int16_t before = clp_parser.prev_token;
    return before == clp_kw_DBPARTITIONNUM || before == clp_kw_NODENUM || before == clp_kw_NODE;
}

// A single number: its flag (32 bits) and the number (16 bits).
int single(uint32_t flag, uint32_t number) {
    clp_put_number(clp_parm(flag, 4), 1);
    return clp_token_to_short(clp_parm(number, 2));
}

// LOAD's reversed range: -2032 naming the list's keyword, which ends the parse.
int loadReversed() {
    const bool output = clp_get_number(clp_parm(kLoadList, 2)) == clp_kw_OUTPUT_NODES;
    const std::string text = clp_keyword_text(output ? clp_kw_OUTPUT_NODES : clp_kw_PARTITIONING_NODES);
    sqlca ca;
    clp_init_sqlca(&ca);
    const char* texts[] = {text.c_str()};
    const uint16_t lengths[] = {static_cast<uint16_t>(text.size())};
    constexpr int32_t kParameterNotValid = -2032;
    clp_set_sqlca(&ca, kParameterNotValid, nullptr, 1, texts, lengths);
    clp_put_cmdcb_sqlca(ca);
    return kParameterNotValid;
}

}  // namespace

int clp_act_partition_number(sqlagp_parser*) {
    if (const PartitionList* list = currentList()) {
        // The entry is counted before its number is read, also when the
        // number is refused.
        if (int rc = append(*list, 0)) return rc;
        int16_t value = 0;
        if (!clp_token_short_value(&value)) return clp_reject(CLP_TEXT_SHORT);
        setLast(*list, value);
        return 0;
    }
    switch (clp_cmd_id()) {
    case CLP_CMD_ADD_NODE: return afterPartitionKeyword() ? single(0x8, 0xc) : clp_not_served();
    case CLP_CMD_KVTSTART: return afterPartitionKeyword() ? single(0x314, 0x318) : clp_not_served();
    case CLP_CMD_KVTSTOP: return single(0xf0, 0xf4);
    default: return clp_not_served();
    }
}

int clp_act_start_partition(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_KVTSTART || !afterPartitionKeyword()) return clp_not_served();
    return single(0xf8, 0xfc);
}

int clp_act_partition_range(sqlagp_parser*) {
    const PartitionList* list = currentList();
    if (!list) return clp_not_served();
    int16_t last = 0;
    if (!clp_token_short_value(&last)) return clp_reject(CLP_TEXT_SHORT);
    const uint64_t count = countOf(*list);
    if (count == 0) return clp_not_served();
    const int16_t first = entryAt(*list, static_cast<uint32_t>(count - 1));
    if (last < first) {
        if (clp_cmd_id() == CLP_CMD_LOAD) return loadReversed();
        clp_put_number(clp_parm(list->reversed, 2), 1);
        clp_put_number(clp_parm(list->reversed + 2, 2), static_cast<uint16_t>(first));
        clp_put_number(clp_parm(list->reversed + 4, 2), static_cast<uint16_t>(last));
        return 0;
    }
    // Every number of the range is tried, so that each that does not fit is
    // reported.
    int result = 0;
    for (int32_t n = first + 1; n <= last; ++n) {
        const int rc = append(*list, static_cast<int16_t>(n));
        if (rc != 0 && result == 0) result = rc;
    }
    return result;
}
