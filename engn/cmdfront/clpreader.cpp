// The statement reader: the input of an invocation (command words, the
// option f file or standard input) and the loop that assembles statements
// and hands each to the dispatcher.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "clplinereader.h"
#include "clpreaderstate.h"
#include "clptrace.h"
#include "sqlf.h"

namespace {

constexpr size_t kCompoundKeyMax = 15;
// A line as read, or the command words with the CR LF that ends them.
char g_line[kClpStatementMax + 3];
// The compound key, in lower case: its comparisons ignore ASCII case.
char g_compoundKey[20];

void clearStatement() {
    clp_reader.typed[0] = '\0';
    g_compoundKey[0] = '\0';
    clp_cmd_text[0] = '\0';
}

// Up to 15 characters of the typed text, blanks and line ends skipped.

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void buildCompoundKey() {
    size_t n = 0;
    for (const char* p = clp_reader.typed; *p && n < kCompoundKeyMax; ++p) {
        if (isSpace(*p)) continue;
        g_compoundKey[n++] = lower(*p);
    }
    g_compoundKey[n] = '\0';
}

// `prefix` in lower case.
bool keyStarts(const char* prefix) { return std::strncmp(g_compoundKey, prefix, std::strlen(prefix)) == 0; }

// A compound body keeps its lines: the statement becomes the typed text
// when the server takes such bodies whole.
void compoundBody() {
    static const char* const kBodies[] = {"createprocedure", "createfunction", "createtrigger", "createmethod",
                                          "beginatomic"};
    bool body = false;
    for (const char* b : kBodies) body = body || keyStarts(b);
    if (!body) return;
    if (clp_cmdcb_text(CLPF_cmdcb_server_prdid).empty()) clp_run_server_level();
    const std::string level = clp_cmdcb_text(CLPF_cmdcb_server_prdid);
    if (level.empty()) return;
    if ((keyStarts("createprocedure") && level > "SQL06010") || level > "SQL07010") {
        std::strncpy(clp_cmd_text, clp_reader.typed, kClpStatementMax);
        clp_cmd_text[kClpStatementMax] = '\0';
    }
}

// RUNCMD, EDIT and their short forms never enter the history.
bool keptInHistory() {
    const char* k = g_compoundKey;
    const bool shortForm = (k[0] == 'r' || k[0] == 'e') && (k[1] == '\0' || (k[1] >= '0' && k[1] <= '9') || k[1] == '-');
    return !shortForm && !keyStarts("runcmd") && !keyStarts("edit") && !keyStarts("eeditor");
}

// The end of a statement: the blank line of options v and f.
void statementDone() {
    const int32_t id = clp_cmd_id();
    clearStatement();
    if ((clp_options.opt_v || clp_options.opt_f) && id != CLP_CMD_ECHO) clp_print(CLP_NORMAL, "\r\n", nullptr, nullptr, 0);
}

// A statement taken again from the history runs only when the user says so.
bool confirmed() {
    clp_prompt(CLP_MSG_PROMPT);
    clp_screen((std::string(clp_cmd_text) + "\n").c_str());
    int answer = 1;
    clp_ask_yes_no(CLP_MSG_RUN_QUESTION, &answer);
    return answer == 0;
}

// Runs one assembled statement: the parse, the history, then the handler.
int runStatement(int from_words, int rerun) {
    buildCompoundKey();
    compoundBody();
    if (rerun && !confirmed()) {
        statementDone();
        return 0;
    }
    int result = 0;
    const bool runHandler = clp_dispatch_parse(&result);
    // Stored after the parse, so that a password that the parse blanked
    // never reaches HISTORY, EDIT or RUNCMD, and before the handler runs.
    if (!from_words && clp_history_size > 0 && keptInHistory()) clp_history_add();
    if (runHandler) result = clp_dispatch_run();
    statementDone();
    return result;
}

// An unfinished statement at the end of the input is logged, its secrets
// blanked, and reported with message 1007; it never runs.
void unfinishedStatement() {
    std::string text = clp_cmd_text;
    clp_mask_secrets(text);
    std::strcpy(clp_cmd_text, text.c_str());
    clp_log_statement(1, nullptr, nullptr);
    clp_print(CLP_NORMAL, "\n", nullptr, nullptr, 0);
    clp_print_result(0, kClpCatalogue, clp_message_sqlca(CLP_MSG_END_INSIDE_STATEMENT));
}

}  // namespace

int clp_statement_loop(int from_words, int rerun) {
    ClpTrace trace(CLP_TRACE_LOOP);
    g_compoundKey[0] = '\0';
    std::strcpy(g_line, clp_cmd_text);
    clp_reader.typed[0] = '\0';
    if (from_words) {
        std::strcat(g_line, "\r\n");
        clp_cmd_text[0] = '\0';
    } else if (rerun) {
        // The statement to run again is now the line read: it is not
        // joined to itself.
        clp_cmd_text[0] = '\0';
    } else {
        clp_prompt(CLP_MSG_PROMPT);
    }
    const int quiet = from_words || rerun;
    int result = 0, continuation = 0, comment = 0;
    while (!clp_stop_input) {
        if (g_line[0] == '\0') {
            const int got = clp_reader.input ? clp_reader.input->readLine(g_line, kClpLineMax) : 0;
            if (got <= 0) break;
            // A longer line would be split into statements of its pieces.
            if (got == 2) {
                g_line[0] = '\0';
                clp_stop_input = 1;
                result = clp_statement_too_long();
                break;
            }
        }
        if (!continuation) {
            clp_reader.historyText.clear();
            clp_reader.segments.clear();
        }
        const int rc = clp_add_line(g_line, clp_cmd_text, &continuation, &comment, clp_reader.typed, quiet);
        if (rc != 0) {
            clp_stop_input = 1;
            result = rc;
            break;
        }
        clp_history_append(g_line);
        g_line[0] = '\0';
        if (continuation) continue;
        if (comment || clp_cmd_text[0] == '\0') {
            if (from_words) clp_stop_input = 1;
        } else {
            result = runStatement(from_words, rerun);
            if (from_words) clp_stop_input = 1;
            if (result != 0) {
                clp_stop_input = 1;
                break;
            }
            const int32_t code = clp_cmdcb_sqlca().sqlcode;
            if (code < 0 && code != -1026 && clp_options.opt_s) clp_stop_input = 1;
        }
        if (rerun) break;
        if (!clp_stop_input) clp_prompt(CLP_MSG_PROMPT);
    }
    if (clp_cmd_text[0] != '\0') unfinishedStatement();
    return trace.result(result);
}

namespace {

int openFailed(const char* name) {
    clp_format_inserts(CLP_MSG_FILE_ERROR, {name});
    const std::string report = std::string(clp_message_text()) + "\n";
    clp_print(CLP_NORMAL, report.c_str(), nullptr, nullptr, 0);
    return 1;
}

int readFrom(ClpLineReader& reader) {
    clp_reader.input = &reader;
    const int rc = clp_statement_loop(0, 0);
    clp_reader.input = nullptr;
    return rc;
}

// Joins the command words into one statement and blanks them in the
// caller's vector, so that a password typed as a word does not stay there,
// also when the statement is refused as too long.
int joinWords(int first_word, int argc, char** argv) {
    size_t length = 0;
    int rc = 0;
    for (int i = first_word; i < argc; ++i) {
        const size_t word = std::strlen(argv[i]);
        if (rc == 0 && length + word + 1 > kClpStatementMax) rc = clp_statement_too_long();
        if (rc == 0) {
            if (length > 0) clp_cmd_text[length++] = ' ';
            std::memcpy(clp_cmd_text + length, argv[i], word);
            length += word;
            clp_cmd_text[length] = '\0';
        }
        std::memset(argv[i], ' ', word);
    }
    if (rc != 0) clp_cmd_text[0] = '\0';
    return rc;
}

}  // namespace

namespace {

int runInput(int first_word, int argc, char** argv) {
    clp_cmd_text[0] = '\0';
    clp_reader.fromWords = 0;
    if (first_word >= argc) {
        if (clp_options.opt_f) {
            const int fd = open(clp_options.opt_f_file, O_RDONLY | O_CLOEXEC);
            if (fd < 0) return openFailed(clp_options.opt_f_file);
            ClpLineReader file(fd);
            const int rc = readFrom(file);
            close(fd);
            return rc;
        }
        if (clp_options.opt_p) clp_banner(CLP_SCREEN);
        return readFrom(clp_stdin_reader());
    }
    if (clp_options.opt_f) {
        clp_fatal_msg(CLP_MSG_FILE_WITH_WORDS, nullptr);
        if (clp_result_mode) {
            sqlca ca = clp_cmdcb_sqlca();
            sqlf_error_format(CLP_SQL_BAD_OPTION, clp_message_id().c_str(), &ca);
            clp_put_cmdcb_sqlca(ca);
        }
        return 2;
    }
    clp_reader.fromWords = 1;
    if (joinWords(first_word, argc, argv) != 0) return 2;
    return clp_statement_loop(1, 0);
}

}  // namespace

int clp_run_input(int first_word, int argc, char** argv) {
    ClpTrace trace(CLP_TRACE_RUN_INPUT);
    const int rc = runInput(first_word, argc, argv);
    clp_bp_close(rc, clp_cmd_id());
    return trace.result(rc);
}

void clpResetReaderForTests() {
    clp_reader.fromWords = 0;
    clp_reader.quoteNow = clp_reader.quoteAtLineStart = CLP_OUTSIDE_QUOTES;
    clp_reader.historyText.clear();
    clp_reader.segments.clear();
    clp_reader.lineSegments = 0;
    clp_reader.typed[0] = '\0';
    clp_reader.input = nullptr;
    clearStatement();
    g_line[0] = '\0';
}
