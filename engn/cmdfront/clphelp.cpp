// The help printers: one per help id of the help table, each printing its
// row's messages of kvtclp.mo, line ends and members, then the common tail;
// the message printer of id 249 shows a message's explanation.
#include "clphelp.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "clpactions.h"
#include "clpfront.h"
#include "clpreaderstate.h"
#include "sqlomem.h"

namespace {

#define RANGE(a, b) ClpHelpItem{ClpHelpItem::RANGE, a, b}
#define COMMAND_MODE(a, b) ClpHelpItem{ClpHelpItem::COMMAND_MODE, a, b}
#define MEMBER(n) ClpHelpItem{ClpHelpItem::MEMBER, n, n}
#define LINE_END ClpHelpItem{ClpHelpItem::LINE_END}
#define CLP_HELP(id, words, topic, ...) ClpHelpRow{id, words, topic, {__VA_ARGS__}},
const ClpHelpRow kRows[] = {
#include "helptable.def"
};
#undef CLP_HELP
#undef LINE_END
#undef MEMBER
#undef COMMAND_MODE
#undef RANGE

constexpr int32_t kFirstHelp = CLP_CMD_FIRST_HELP, kLastHelp = kClpCommandCount - 1;
constexpr int32_t kMessagePrinter = 249;
constexpr int32_t kTailFirst = 2140, kTailLast = 2143, kTopicMessage = 1010;
constexpr size_t kExplanationSize = 32766;
constexpr const char* kLineEnd = "\r\n";

bool commandMode() { return clp_reader.fromWords != 0; }

// One help message, as plain text into the screen, the report and the
// output file; an empty text prints nothing.
void printHelpMessage(int32_t number) {
    sqlca ca;
    clp_init_sqlca(&ca);
    ca.sqlcode = number;
    std::memset(ca.sqlstate, ' ', sizeof ca.sqlstate);
    clp_print(CLP_REPORT, nullptr, kClpCatalogue, &ca, 0);
}

void printRange(int32_t first, int32_t last) {
    for (int32_t n = first; n <= last; ++n) printHelpMessage(n);
}

void printRow(const ClpHelpRow& row);

void printItem(const ClpHelpItem& item) {
    switch (item.kind) {
    case ClpHelpItem::RANGE: printRange(item.first, item.last); break;
    case ClpHelpItem::COMMAND_MODE:
        if (commandMode()) printRange(item.first, item.last);
        break;
    case ClpHelpItem::MEMBER:
        if (const ClpHelpRow* member = clp_help_row(item.first)) printRow(*member);
        break;
    case ClpHelpItem::LINE_END: clp_print(CLP_REPORT, kLineEnd, nullptr, nullptr, 0); break;
    }
}

void printRow(const ClpHelpRow& row) {
    for (const ClpHelpItem& item : row.items) printItem(item);
    clp_help_tail(row.id);
}

// The printer of the current help id.
int printCurrent() {
    if (const ClpHelpRow* row = clp_help_row(clp_cmd_id())) printRow(*row);
    return 0;
}

// Id 249: the explanation of the message that the statement names.
int printExplanation() {
    void* block = nullptr;
    if (sqlogmblk(nullptr, kExplanationSize, 0, &block) != 0 || !block) {
        clp_fatal_msg(CLP_MSG_SYSTEM_ERROR, nullptr);
        return 0;
    }
    char* text = static_cast<char*>(block);
    std::memset(text, 0, kExplanationSize);
    const std::string identifier = clp_cmdcb_text(clp_parm(kClpHelpIdentifier, kClpHelpIdentifierWidth));
    const int rc = clp_msg_text(identifier.c_str(), static_cast<int>(kExplanationSize), text);
    std::string shown = text;
    if (!shown.empty() && shown.back() != '\n') shown += kLineEnd;
    if (rc < 0) {
        clp_print(CLP_NORMAL, shown.c_str(), nullptr, nullptr, 0);
    } else {
        clp_print(CLP_REPORT, kLineEnd, nullptr, nullptr, 0);
        clp_print(CLP_REPORT, shown.c_str(), nullptr, nullptr, 0);
        clp_help_tail(kMessagePrinter);
    }
    sqlofmblkEx(block);
    return 0;
}

constexpr std::array<ClpHandlerEntry, kLastHelp - kFirstHelp + 1> handlers() {
    std::array<ClpHandlerEntry, kLastHelp - kFirstHelp + 1> entries{};
    for (int32_t id = kFirstHelp; id <= kLastHelp; ++id)
        entries[static_cast<size_t>(id - kFirstHelp)] = {id, id == kMessagePrinter ? printExplanation : printCurrent};
    return entries;
}

constexpr auto kHandlers = handlers();

}  // namespace

std::span<const ClpHelpRow> clp_help_rows() { return kRows; }

const ClpHelpRow* clp_help_row(int32_t id) {
    const auto found = std::find_if(std::begin(kRows), std::end(kRows), [id](const ClpHelpRow& r) { return r.id == id; });
    return found == std::end(kRows) ? nullptr : &*found;
}

std::string clp_help_topic() {
    const uint64_t word = clp_get_number(clp_parm(kClpHelpTopicWord, 4));
    if ((word & CLP_ADDRESS_OFFSET) == 0) return "";
    const uint32_t offset = static_cast<uint32_t>(word & CLP_ADDRESS_VALUE);
    return clp_cmdcb_text(clp_parm(offset, kClpHelpTopicWidth));
}

void clp_set_help_topic(const std::string& topic) {
    clp_put_cmdcb_text(clp_parm(kClpHelpTopic, kClpHelpTopicWidth), topic);
    clp_put_number(clp_parm(kClpHelpTopicWord, 4), CLP_ADDRESS_OFFSET | kClpHelpTopic);
}

void clp_help_tail(int32_t id) {
    if (clp_cmd_id() != id) return;  // a member printer run by a group
    const bool ownTail = id != 167 && id != 221 && id != kMessagePrinter && id != 251;
    if (ownTail && commandMode()) printRange(kTailFirst, kTailLast);
    const sqlca ca = clp_message_sqlca(kTopicMessage, {clp_help_topic()});
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, 1);
}

const ClpHandlerEntry* const clp_help_handlers = kHandlers.data();
const size_t clp_help_handler_count = kHandlers.size();
