// HISTORY: the statements of the history ring, oldest or newest first,
// each numbered in a column of five with its continuation lines under its
// first line. The ring holds passwords as blanks already.
#include <cstdio>
#include <string>

#include "clpactions.h"
#include "clphandlers.h"
#include "clplocal.h"

using namespace clplocal;

namespace {

void display(const std::string& text) { clp_print(CLP_NORMAL, text.c_str(), nullptr, nullptr, 0); }

// One entry: its number, then its typed text line by line; each line feed
// is followed by five blanks so that the lines stand under the first.
void printEntry(int32_t number, const ClpHistorySlot& slot) {
    char column[16];
    std::snprintf(column, sizeof column, "%-5d", number);
    display(column);
    const std::string typed = slot.typed ? slot.typed : "";
    size_t start = 0;
    for (size_t lf = typed.find('\n'); lf != std::string::npos; lf = typed.find('\n', start)) {
        display(typed.substr(start, lf + 1 - start) + "     ");
        start = lf + 1;
    }
    display(typed.substr(start));
    display("\r\n");
}

// Prints slots from `from` to `to` (upward or downward), numbering as it
// goes, while the budget of entries lasts; an empty slot ends this part of
// the ring.
void walk(int32_t from, int32_t to, int step, int32_t& number, int& budget) {
    for (int32_t slot = from; budget > 0 && (step > 0 ? slot <= to : slot >= to); slot += step) {
        if (!clp_history[slot].typed) return;
        printEntry(number, clp_history[slot]);
        number += step;
        --budget;
    }
}

int showHistory() {
    if (!clp_history || clp_history_size <= 0) return 0;
    int32_t n = static_cast<int32_t>(clp_get_number(clp_parm(kHistoryCount, 4)));
    if (n >= clp_history_size) n = clp_history_size - 1;
    if (n <= 0) n = 1;
    int budget = n + 1;
    const int32_t last = clp_history_size - 1;
    if (clp_get_number(clp_parm(kHistoryOrder, 4)) == 0) {
        const int32_t s = clp_history_count - n - 1;
        int32_t start = clp_history_next, number = 1;
        if (s > 0) {
            start = clp_history_slot_of(s);
            number = s;
        }
        walk(start, last, 1, number, budget);
        walk(0, start - 1, 1, number, budget);
    } else {
        int32_t number = clp_history_count - 1;
        walk(clp_history_next - 1, 0, -1, number, budget);
        walk(last, clp_history_next, -1, number, budget);
    }
    return 0;
}

}  // namespace

const ClpHandlerEntry clp_history_handlers[] = {{CLP_CMD_HISTORY, showHistory}};
const size_t clp_history_handler_count = std::size(clp_history_handlers);
