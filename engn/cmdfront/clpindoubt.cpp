// LIST INDOUBT TRANSACTIONS and LIST DRDA INDOUBT TRANSACTIONS: the lists
// the back end fetched, shown entry by entry, and with prompting the
// dialogue that commits, rolls back or forgets one entry after a question.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clpfront.h"
#include "clphandlers.h"
#include "clpindoubt.h"
#include "clplinereader.h"
#include "sqlotime.h"

namespace {

// Shows the indoubt entries that clp_bp_execute left in the parameter record and, when the record
// asks for prompting, reads commands that act on them. listIndoubt drives both statements: it
// executes, limits the count, prints the list, runs the dialogue and reports the final result. The
// dialogue hands commands to clp_indoubt_action or clp_drda_indoubt_action, which check number and
// state before resolve asks its question and executes again through the same record. resolve also
// changes cmd_name and clears the SQLCODE, so listIndoubt sets the name again before its closing
// report.
enum : int32_t {
    kMsgInternal = 1018,
    kMsgBadNumber = 1040,
    kMsgTooMany = 1041,
    kMsgNoNumber = 1042,
    kMsgBadCommand = 1043,
    kMsgCannotCommit = 1044,
    kMsgCannotRollback = 1045,
    kMsgCannotForget = 1046,
    kMsgEntryHead = 5300,
    kMsgEntryState = 5301,
    kMsgEntryTime = 5302,
    kMsgEntryRole = 5303,
    kMsgIdFirst = 5304,
    kMsgIdMore = 5305,
    kMsgAskCommit = 5310,
    kMsgAskRollback = 5311,
    kMsgAskForget = 5312,
    kMsgHelp1 = 5330,
    kMsgHelp2 = 5331,
    kMsgPrompt = 5332,
    kMsgTypeLocal = 5335,
    kMsgTypeGlobal = 5336,
    kMsgDrdaHead = 9200,
    kMsgDrdaEntry = 9201,
    kMsgDrdaState = 9202,
    kMsgDrdaText = 9203,
    kMsgDrdaName = 9204,
    kMsgDrdaIdFirst = 9205,
    kMsgDrdaIdMore = 9206,
};

constexpr uint32_t kListMax = 256;
// The entries start after the count word and fill the record up to the action word: 0x4 + 256 *
// 232 = 0xe804. The entry size, kListMax and these offsets therefore have to change together.
constexpr uint32_t kEntry = 232, kEntries = 0x4, kAction = 0xe804, kNumber = 0xe808, kPrompting = 0xe80c;
constexpr uint32_t kIdField = 148;  // the identifier's bytes within an entry, from +0x04 to +0x98
// Here the control words come first and the entries follow them, so the action, number and
// prompting offsets do not depend on the number of entries.
constexpr uint32_t kDrdaEntry = 248, kDrdaEntries = 0x10, kDrdaAction = 0x4, kDrdaNumber = 0x8, kDrdaPrompting = 0xc;
constexpr uint32_t kDrdaIdField = 140;  // from +0x00 to +0x8c
constexpr size_t kLineMax = 78;
constexpr char kListName[] = "LIST INDOUBT TRANSACTIONS", kDrdaListName[] = "LIST DRDA INDOUBT TRANSACTIONS";

// Reads a little-endian word byte by byte, so the entry needs no alignment. The top byte is
// widened to unsigned before its shift, because 0x80 or more shifted by 24 does not fit a signed
// int.
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void put32(uint32_t offset, uint32_t value) {
    uint8_t* p = clp_parms() + offset;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
std::string field(const uint8_t* p, size_t width) {
    // The field is taken at its full width, without looking for a terminator, so padding stays in
    // the text and the columns keep their width.
    return std::string(reinterpret_cast<const char*>(p), width);
}

// A message of kvtclp.mo as normal output and into the report file, not
// wrapped, then a line break.
void show(int32_t number, std::initializer_list<std::string> tokens = {}) {
    const sqlca ca = clp_message_sqlca(number, tokens);
    clp_print(CLP_REPORT, nullptr, kClpCatalogue, &ca, 0);
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
}

// A message of the dialogue: display output wrapped at 79 columns.
void say(int32_t number, std::initializer_list<std::string> tokens = {}) {
    const sqlca ca = clp_message_sqlca(number, tokens);
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, 1);
    clp_print(CLP_NORMAL, "\r\n", nullptr, nullptr, 0);
}

// A message's text alone (the first line, 79 characters at most).
std::string messageText(int32_t number) {
    // clp_format_inserts has to run first, since clp_message_text then supplies the text it
    // formatted. Without a line feed, find gives npos and the whole text is kept before the cut to
    // 79.
    clp_format_inserts(number, {});
    std::string text = clp_message_text();
    text = text.substr(0, text.find('\n'));
    return text.substr(0, 79);
}

// The internal-error report of a value outside a display table.
bool badValue() {
    // The constant false lets a caller report the value and clear its own flag in one expression.
    clp_fatal_msg(kMsgInternal, nullptr);
    return false;
}

}  // namespace

// Formats 32 bytes a line as two hex digits each, with a blank after every eighth byte. An
// identifier of 40 bytes gives one line of four groups and a second line of one group; a length of
// 0 gives no lines.
std::vector<std::string> clp_indoubt_hex_lines(const uint8_t* id, size_t length) {
    std::vector<std::string> lines;
    constexpr size_t kPerLine = 32, kGroup = 8;
    for (size_t at = 0; at < length; at += kPerLine) {
        std::string line;
        for (size_t i = at; i < length && i < at + kPerLine; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%2.2X", id[i]);
            line += hex;
            if ((i + 1) % kGroup == 0) line += ' ';
        }
        lines.push_back(line);
    }
    return lines;
}

namespace {

// The identifier's bytes: 12 and its two lengths as the back end sent them,
// never more than its field holds.
size_t idLength(const uint8_t* id, uint32_t room) {
    // The sum is made in 64 bits so that two large lengths cannot wrap round to a small one.
    // Lengths of 20 and 8 give 40 bytes; a sum above the room is cut to the room, which keeps the
    // hex dump inside the entry's identifier field.
    const uint64_t length = 12ull + get32(id + 4) + get32(id + 8);
    return static_cast<size_t>(length < room ? length : room);
}

}  // namespace

// Translates the coded type, state and role before it prints any of the entry's messages, so an
// entry with an unknown code gives the internal-error report and the result 1 instead of half an
// entry. The leading line break is already out by then.
int clp_show_indoubt(const uint8_t* entry, uint32_t number) {
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
    bool good = true;
    const uint8_t type = entry[0xdd];
    // The comma expression reports an unknown type and clears good while still yielding a text.
    // good must be declared above this line for that reason.
    const std::string typeText = type == 0 ? messageText(kMsgTypeLocal)
                                 : (type == 1 || type == 2) ? messageText(kMsgTypeGlobal)
                                                            : (good = badValue(), "");
    const std::string numberText = std::to_string(number);
    const std::string flag = entry[0xda] == 1 ? "y" : "n";
    static const std::pair<char, int32_t> kStates[] = {{'P', 5320}, {'X', 5321}, {'Y', 5322}, {'F', 5323}, {'A', 5324},
                                                       {'B', 5325}, {'C', 5326}, {'D', 5327}, {'E', 5328}, {'M', 5329}};
    std::string stateText;
    bool stateKnown = false;
    for (const auto& [letter, message] : kStates)
        if (entry[0xdc] == static_cast<uint8_t>(letter)) stateText = messageText(message), stateKnown = true;
    if (!stateKnown) good = badValue();
    char time[SQLO_TIME_TEXT_SIZE] = {};
    // The entry's first four bytes hold the time value that is turned into text here.
    sqlotims(get32(entry), 0, time, 0);
    const uint16_t role = static_cast<uint16_t>(entry[0xde] | entry[0xdf] << 8);
    // This return comes before the test of good, so a bad role ends the call at once, while a bad
    // type or state is only noted and the later checks still run.
    if (role > 1) {
        badValue();
        return 1;
    }
    if (!good) return 1;
    show(kMsgEntryHead, {numberText, typeText});
    show(kMsgEntryState, {field(entry + 0x98, 32), field(entry + 0xb8, 4), stateText});
    show(kMsgEntryTime, {time, field(entry + 0xbc, 30)});
    show(kMsgEntryRole, {flag, role == 0 ? "RM" : "TM"});
    // The identifier starts after the time word, at +4. Its first line goes out under one message
    // and the continuation lines under another.
    const std::vector<std::string> lines = clp_indoubt_hex_lines(entry + 4, idLength(entry + 4, kIdField));
    for (size_t i = 0; i < lines.size(); ++i) show(i == 0 ? kMsgIdFirst : kMsgIdMore, {lines[i]});
    return 0;
}

int clp_list_indoubt_entries(const uint8_t* entries, uint32_t count) {
    int rc = 0;
    // Numbers shown to the user start at 1 while the entries are laid out from 0, hence n - 1. An
    // entry that cannot be shown does not stop the loop.
    for (uint32_t n = 1; n <= count; ++n) rc = clp_show_indoubt(entries + (n - 1) * kEntry, n);
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
    return rc;
}

namespace {

// Only ever sets *good to false, so one flag can collect the outcome of several calls if the
// caller starts it as true.
std::string drdaState(uint8_t letter, bool* good) {
    switch (letter) {
    case 'C': return "CM";
    case 'I': return "ID";
    case 'R': return "RB";
    case 'X': return "HC";
    case 'Y': return "HR";
    default: *good = false; return "";
    }
}

}  // namespace

int clp_show_drda_indoubt_list(const uint8_t* entries, uint32_t count) {
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
    show(kMsgDrdaHead);
    for (uint32_t n = 1; n <= count; ++n) {
        const uint8_t* e = entries + (n - 1) * kDrdaEntry;
        bool good = true;
        const std::string first = drdaState(e[0xf6], &good), second = drdaState(e[0xf7], &good);
        const std::string role = e[0xf5] == 'R' ? "AR" : e[0xf5] == 'S' ? "AS" : (good = false, "");
        // Unlike the other list, an unknown state or role ends this one at the first such entry,
        // without an internal-error report; the entries before it have been printed.
        if (!good) return 1;
        show(kMsgDrdaEntry, {std::to_string(n), field(e + 0xe3, 8), field(e + 0xec, 8), role});
        show(kMsgDrdaState, {first, second, field(e + 0xd1, 17)});
        show(kMsgDrdaText, {field(e + 0xb0, 32)});
        show(kMsgDrdaName, {field(e + 0x8c, 35)});
        // In these entries the identifier stands at the very start, so the entry pointer itself is
        // passed, with the smaller field of 140 bytes as the limit.
        const std::vector<std::string> lines = clp_indoubt_hex_lines(e, idLength(e, kDrdaIdField));
        for (size_t i = 0; i < lines.size(); ++i) show(i == 0 ? kMsgDrdaIdFirst : kMsgDrdaIdMore, {lines[i]});
        clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
    }
    return 0;
}

// Only a value of 1 brings the two help messages before the prompt. The prompt ends in a blank and
// no line break, so that the answer is typed on the same line, and it goes to the registered
// output callback if there is one, else to the screen.
void clp_indoubt_prompt(int first) {
    if (first == 1) {
        say(kMsgHelp1);
        say(kMsgHelp2);
    }
    const std::string prompt = messageText(kMsgPrompt) + " ";
    if (clp_putstr_fn put = clp_putstr_callback.load()) put(prompt.c_str());
    else clp_screen(prompt.c_str());
}

namespace {

// The entry number typed: 1 to count, else 1040 with the text.
bool entryNumber(const char* text, uint32_t count, uint32_t* n) {
    // The parser runs only when there is a text, and *n is tested only after it has succeeded.
    // With a count of 0 no number passes.
    if (text && clp_parse_ulong(text, n) && *n >= 1 && *n <= count) return true;
    say(kMsgBadNumber, {text ? text : ""});
    return false;
}

// A state that refuses the action: its message, shown and logged.
void refuseState(int32_t message, const char* text) {
    // The same message is built as an sqlca for the statement log, since say() only displays it.
    const sqlca ca = clp_message_sqlca(message, {text});
    say(message, {text});
    clp_log_statement(0, kClpCatalogue, &ca);
}

// strchr also finds the terminating zero of its string, so without the first test a state byte of
// 0 would match every list of letters.
bool stateIn(uint8_t state, const char* letters) { return state != 0 && std::strchr(letters, state) != nullptr; }

// The question, the request and its report; the SQLCODE folded and cleared.
void resolve(int32_t action, uint32_t n, uint32_t actionField, uint32_t numberField) {
    static const char* const kNames[] = {"", "COMMIT INDOUBT TRANSACTION", "ROLLBACK INDOUBT TRANSACTION",
                                         "FORGET INDOUBT TRANSACTION"};
    // The name is set before the question and stays in place afterwards; listIndoubt puts its own
    // name back once the dialogue has ended.
    cmd_name = kNames[action];
    // Starts as "no": only an answer of 0 lets the action go on, so the entry stays untouched if
    // the question leaves this value alone.
    int answer = 1;
    // The three questions are numbered in the order of the actions: action 2 gives 5310 + 2 - 1 =
    // 5311, the rollback question.
    clp_ask_yes_no(kMsgAskCommit + action - 1, &answer);
    if (answer != 0) return;
    put32(actionField, static_cast<uint32_t>(action));
    put32(numberField, n);
    // The result is printed only if the execution itself returned 0, but the SQLCODE goes into the
    // exit flags in either case.
    if (clp_bp_execute(0) == 0) clp_print_result(1, kSqlCatalogue, clp_cmdcb_sqlca());
    sqlca ca = clp_cmdcb_sqlca();
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    // The code has been counted in the exit flags by now. Clearing it keeps listIndoubt's closing
    // report from taking it up a second time.
    ca.sqlcode = 0;
    clp_put_cmdcb_sqlca(ca);
}

}  // namespace

// Action 0 lists, 1 commits, 2 rolls back and 3 forgets. The number is checked before it is used
// as an index and the state before the question is asked, so a refused request never reaches
// clp_bp_execute.
void clp_indoubt_action(int32_t action, const char* text, uint32_t count) {
    const uint8_t* entries = clp_parms() + kEntries;
    if (action == 0 && !text) {
        clp_list_indoubt_entries(entries, count);
        return;
    }
    uint32_t n = 0;
    if (!entryNumber(text, count, &n)) return;
    const uint8_t state = entries[(n - 1) * kEntry + 0xdc];
    // The letters are the states that permit the action: P and M can be committed, E, M and P
    // rolled back, and M, X and Y forgotten. An entry in state X therefore passes only the forget
    // test.
    if (action == 1 && !stateIn(state, "PM")) return refuseState(kMsgCannotCommit, text);
    if (action == 2 && !stateIn(state, "EMP")) return refuseState(kMsgCannotRollback, text);
    if (action == 3 && !stateIn(state, "MXY")) return refuseState(kMsgCannotForget, text);
    clp_show_indoubt(entries + (n - 1) * kEntry, n);
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
    // A list request with a number gets this far as action 0 and must stop after the display,
    // because resolve has a name and a question only for 1 to 3.
    if (action >= 1 && action <= 3) resolve(action, n, kAction, kNumber);
}

void clp_drda_indoubt_action(int32_t action, const char* text, uint32_t count) {
    const uint8_t* entries = clp_parms() + kDrdaEntries;
    if (action == 0 && !text) {
        clp_show_drda_indoubt_list(entries, count);
        clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
        return;
    }
    uint32_t n = 0;
    if (!entryNumber(text, count, &n)) return;
    const uint8_t state = entries[(n - 1) * kDrdaEntry + 0xf6];
    // Here one state, I, permits both commit and rollback, and it is the first of the entry's two
    // state bytes that decides.
    if (action == 1 && state != 'I') return refuseState(kMsgCannotCommit, text);
    if (action == 2 && state != 'I') return refuseState(kMsgCannotRollback, text);
    clp_show_drda_indoubt_list(entries, n);
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
    if (action == 1 || action == 2) resolve(action, n, kDrdaAction, kDrdaNumber);
}

namespace {

// One line of the dialogue: false at the end of the input.
bool readLine(std::string& line) {
    char buffer[kClpStatementMax + 1] = {};
    if (clp_getstr_fn get = clp_getstr_callback.load()) {
        if (!get("", buffer, static_cast<int>(kLineMax))) return false;
        // The callback is told a limit of 78, and the terminator is set at that position so that
        // the text ends there whatever the callback wrote.
        buffer[kLineMax] = '\0';
    } else if (clp_stdin_reader().readLine(buffer, kLineMax) <= 0) {
        return false;
    }
    clp_cut_line(buffer, 0);
    line = buffer;
    return true;
}

// The first two words of a line, blanks and tabs around them removed.
void words(const std::string& line, std::string& first, std::string& second) {
    std::vector<std::string> found;
    std::string word;
    // The added blank closes the last word, which would otherwise be lost at the end of the line.
    // For "c 3 x" the words are "c" and "3"; the third is ignored.
    for (char c : line + " ") {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) found.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    first = found.size() > 0 ? found[0] : "";
    second = found.size() > 1 ? found[1] : "";
}

// Accepts exactly one letter in either case, so "c" and "C" match but "commit" does not. The
// letter passed in must be lower case for the conversion to work.
bool is(const std::string& word, char letter) {
    return word.size() == 1 && (word[0] == letter || word[0] == letter - 'a' + 'A');
}

struct Kind {
    bool drda;
    const char* name;
    // The byte offset in the parameter record of the word that asks for the dialogue when it is 1.
    uint32_t prompting;
};

// The prompting loop: until q or the end of the input.
void dialogue(const Kind& kind, uint32_t count) {
    std::string line, first, second;
    // The stop flag is tested before the read, so once it is set no further line is waited for.
    while (!clp_stop_input && readLine(line)) {
        words(line, first, second);
        if (first.empty()) {
            // An empty line asks again, without the help lines.
            clp_indoubt_prompt(0);
            continue;
        }
        if (is(first, 'q')) return;
        // f is a command only for the list that is not DRDA; otherwise it falls through to -1 and
        // is answered as a bad command, with the help lines shown again.
        int32_t action = is(first, 'c') ? 1 : is(first, 'r') ? 2 : is(first, 'f') && !kind.drda ? 3 : is(first, 'l') ? 0 : -1;
        if (action < 0) {
            say(kMsgBadCommand, {first});
            clp_indoubt_prompt(1);
            continue;
        }
        // Only listing works without a number: "l" passes null on and shows the whole list, while
        // "c" alone gets message 1042.
        if (second.empty() && action > 0) {
            say(kMsgNoNumber);
        } else {
            const char* number = second.empty() ? nullptr : second.c_str();
            if (kind.drda) clp_drda_indoubt_action(action, number, count);
            else clp_indoubt_action(action, number, count);
        }
        clp_indoubt_prompt(0);
    }
}

int listIndoubt(const Kind& kind) {
    if (int rc = clp_bp_execute(0)) return rc;
    if (clp_options.opt_o && clp_cmdcb_sqlca().sqlcode == 0) {
        const int32_t reported = static_cast<int32_t>(get32(clp_parms()));
        // A negative count from the record is taken as 0, so it cannot turn into a huge unsigned
        // number.
        uint32_t n = reported > 0 ? static_cast<uint32_t>(reported) : 0;
        // A reported 300 gives message 1041 with 300 - 256 = 44, and the first 256 entries are
        // shown. The limit must be applied before the list and the dialogue use n, as both index
        // the record with it.
        if (n > kListMax) {
            const sqlca ca = clp_message_sqlca(kMsgTooMany, {std::to_string(n - kListMax)});
            say(kMsgTooMany, {std::to_string(n - kListMax)});
            clp_log_statement(0, kClpCatalogue, &ca);
            n = kListMax;
        }
        const int shown = kind.drda ? clp_show_drda_indoubt_list(clp_parms() + kDrdaEntries, n)
                                    : clp_list_indoubt_entries(clp_parms() + kEntries, n);
        if (get32(clp_parms() + kind.prompting) != 1) {
            if (shown != 0) return shown;
        } else {
            clp_indoubt_prompt(1);
            if (shown != 0) return shown;
            dialogue(kind, n);
        }
    }
    // An action in the dialogue may have left its own statement name here, and the closing report
    // should run under the name of the list command.
    cmd_name = kind.name;
    const sqlca ca = clp_cmdcb_sqlca();
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    clp_print_result(0, kSqlCatalogue, ca);
    return 0;
}

// Both handlers share one flow; the flag selects the entry layout and the permitted commands, and
// the offset says where the prompting word lies.
int listIndoubtTransactions() { return listIndoubt({false, kListName, kPrompting}); }
int listDrdaIndoubtTransactions() { return listIndoubt({true, kDrdaListName, kDrdaPrompting}); }

}  // namespace

const ClpHandlerEntry clp_indoubt_handlers[] = {
    {CLP_CMD_LIST_INDOUBT, listIndoubtTransactions},
    {CLP_CMD_LIST_DRDA_INDOUBT, listDrdaIndoubtTransactions},
};
const size_t clp_indoubt_handler_count = sizeof clp_indoubt_handlers / sizeof clp_indoubt_handlers[0];
