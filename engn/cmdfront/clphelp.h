// The online help: the help table of helptable.def, the topic that a help
// statement chose, the message identifiers and their help catalogues, and
// the help printers of the handler table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "clphandlers.h"

struct ClpHelpItem {
    enum Kind : uint8_t { RANGE, COMMAND_MODE, MEMBER, LINE_END } kind;
    int32_t first = 0, last = 0;  // the messages, or the member's help id in first
};

struct ClpHelpRow {
    int32_t id;
    const char* words;  // the words after "?" that select it; alternatives separated by "|"
    const char* topic;  // the topic text, one per alternative or one for all
    std::initializer_list<ClpHelpItem> items;
};

// Every row of the help table, in id order; the row of `id` or null.
std::span<const ClpHelpRow> clp_help_rows();
const ClpHelpRow* clp_help_row(int32_t id);

// The topic text that cmd_parms +0 points at ("" when it points nowhere).
std::string clp_help_topic();
// Points cmd_parms +0 at `topic`, which is kept in cmd_parms.
void clp_set_help_topic(const std::string& topic);

// The message identifier of a help statement ("SQL0104N", "KVT1002E"):
// the name of its help catalogue into `catalogue` (room `size`), 0; or
// SQLO_CALL_FAILED when the identifier is not valid.
int clp_msg_catalog(const char* identifier, char* catalogue, size_t size);
// The explanation of the message `identifier` from its help catalogue into
// `buffer` of `size` bytes: its length, SQLO_CALL_FAILED when the
// identifier is not valid, or the message reader's negative result (the
// buffer then holds the reader's text for a missing message).
int clp_msg_text(const char* identifier, int size, char* buffer);

// The common tail of the help printers.
void clp_help_tail(int32_t id);

// The help printers of ids 167 to 350.
extern const ClpHandlerEntry* const clp_help_handlers;
extern const size_t clp_help_handler_count;

// The parameter record of a help statement.
inline constexpr uint32_t kClpHelpTopicWord = 0x0;
inline constexpr uint32_t kClpHelpState = 0x4, kClpHelpStateWidth = 6;
inline constexpr uint32_t kClpHelpIdentifier = 0x4, kClpHelpIdentifierWidth = 10;
inline constexpr uint32_t kClpHelpCatalogue = 0x10, kClpHelpCatalogueWidth = 16;
inline constexpr uint32_t kClpHelpTopic = 0x20, kClpHelpTopicWidth = 64;
