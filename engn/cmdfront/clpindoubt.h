// The in-doubt transaction lists' display and resolution (clpindoubt.cpp):
// what the two LIST ... INDOUBT TRANSACTIONS handlers show of the entries
// the back end returned in cmd_parms, and the commit, rollback and forget
// of one entry after a question.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Entry `number` (232 bytes): 0, or 1 when its type, state or role is not
// one of the display's (reported with 1018, nothing else shown).
int clp_show_indoubt(const uint8_t* entry, uint32_t number);
// Entries 1 to `count`, then a line break: the last entry's result.
int clp_list_indoubt_entries(const uint8_t* entries, uint32_t count);
// The DRDA entries (248 bytes) with their heading: 0, or 1 at the first
// entry with a letter outside the display's tables.
int clp_show_drda_indoubt_list(const uint8_t* entries, uint32_t count);
// Action 0 shows, 1 commits, 2 rolls back, 3 forgets (not DRDA) the entry
// whose number the user typed (`text`; null with action 0: the whole list).
void clp_indoubt_action(int32_t action, const char* text, uint32_t count);
void clp_drda_indoubt_action(int32_t action, const char* text, uint32_t count);
// The dialogue's prompt, after the help lines when `first` is 1.
void clp_indoubt_prompt(int first);
// An identifier's bytes as hexadecimal lines: 32 bytes a line, a blank
// after every eighth.
std::vector<std::string> clp_indoubt_hex_lines(const uint8_t* id, size_t length);
