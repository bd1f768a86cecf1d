// The command history that HISTORY, EDIT and RUNCMD read: a ring of n + 1
// slots, each the statement as typed (lines joined by CR LF) and as parsed.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "clpreaderstate.h"
#include "kvtnumbers.h"
#include "sqloenv.h"

ClpHistorySlot* clp_history = nullptr;
int32_t clp_history_size = 0, clp_history_next = 0, clp_history_count = 1;

namespace {

constexpr int32_t kDefaultEntries = 20;
constexpr int32_t kMostEntries = 500;

// Entries from the setting: 20 when unset, not a number, below 1 or above 500.
int32_t historyEntries() {
    const char* value = nullptr;
    sqloGetEnvInternal(SQLO_ENV_CLP_HISTORY, &value);
    int64_t n = 0;
    if (!value || !clp_parse_int64(value, &n) || n < 1 || n > kMostEntries) return kDefaultEntries;
    return static_cast<int32_t>(n);
}

void freeSlot(ClpHistorySlot& slot) {
    std::free(slot.typed);
    std::free(slot.parsed);
    // Clearing the pointers lets the slot be freed again or refilled without a double free.
    slot = ClpHistorySlot{};
}

}  // namespace

int clp_history_init() {
    clp_history_free();
    const int32_t slots = historyEntries() + 1;
    clp_history = static_cast<ClpHistorySlot*>(std::calloc(static_cast<size_t>(slots), sizeof(ClpHistorySlot)));
    if (!clp_history) return 1;
    clp_history_size = slots;
    clp_history_next = 0;
    clp_history_count = 1;
    return 0;
}

void clp_history_free() {
    for (int32_t i = 0; clp_history && i < clp_history_size; ++i) freeSlot(clp_history[i]);
    std::free(clp_history);
    clp_history = nullptr;
    clp_history_size = 0;
    clp_history_next = 0;
    clp_history_count = 1;
    clp_reader.historyText.clear();
    clp_reader.historyText.shrink_to_fit();
}

void clp_history_add() {
    if (!clp_history) return;
    ClpHistorySlot& slot = clp_history[clp_history_next];
    freeSlot(slot);
    slot.typed = strdup(clp_reader.historyText.c_str());
    slot.parsed = strdup(clp_cmd_text);
    ++clp_history_count;
    clp_history_next = (clp_history_next + 1) % clp_history_size;
}

void clp_history_append(const char* line) {
    if (!clp_reader.historyText.empty()) clp_reader.historyText += "\r\n";
    // The separator must be in already, because the size passed here is the offset at which the
    // new line will begin.
    clp_place_line_segments(clp_reader.historyText.size());
    clp_reader.historyText += line;
}

// In a ring of 21 slots, number 21 gives slot 20 and number 22 gives slot 0 again.
int32_t clp_history_slot_of(int32_t number) {
    const int32_t within = number % clp_history_size;
    return within == 0 ? clp_history_size - 1 : within - 1;
}

const ClpHistorySlot* clp_history_get(int32_t number) {
    if (!clp_history) return nullptr;
    // Negative numbers count back from the newest: with a count of 30, -1 becomes 29. In 21 slots
    // the oldest number still held is then 30 - 21 = 9.
    if (number < 0) number += clp_history_count;
    const int32_t oldest = clp_history_count == 1 ? 0 : std::max(clp_history_count - clp_history_size, 1);
    if (number <= 0 || number > clp_history_count - 1 || number < oldest) {
        const sqlca ca = clp_message_sqlca(CLP_MSG_HISTORY_NUMBER);
        clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, 1);
        return nullptr;
    }
    return &clp_history[clp_history_slot_of(number)];
}

const char* clp_history_typed_text(int32_t number) {
    const ClpHistorySlot* slot = clp_history_get(number);
    return slot ? slot->typed : nullptr;
}
