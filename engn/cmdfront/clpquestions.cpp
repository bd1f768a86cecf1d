// The yes/no question that a command asks while it runs: the answer line
// through the caller's line reader when one is set, else standard input.
#include <unistd.h>

#include <string>

#include "clpfront.h"
#include "clplinereader.h"
#include "sqlotext.h"

namespace {

constexpr int kAnswerMax = 79;

// A message's first line, trimmed at both ends.
std::string word(int32_t number) {
    const sqlca ca = clp_message_sqlca(number);
    char text[kAnswerMax + 2] = {};
    clp_format(text, kAnswerMax, kAnswerMax, kClpCatalogue, ca);
    clp_cut_line(text, 0);
    return clp_trim(text, std::char_traits<char>::length(text), 0);
}

// Reads one answer line: false at the end of the input or on a stop.
bool readAnswer(const std::string& question, std::string& answer) {
    char line[kClpStatementMax + 1] = {};
    if (clp_getstr_fn get = clp_getstr_callback.load()) {
        if (!get(question.c_str(), line, kAnswerMax)) return false;
        line[kAnswerMax] = '\0';
    } else if (clp_stdin_reader().readLine(line, kAnswerMax) <= 0) {
        return false;
    }
    clp_cut_line(line, 0);
    answer = clp_trim(line, std::char_traits<char>::length(line), 0);
    return true;
}

}  // namespace

ClpLineReader& clp_stdin_reader() {
    static ClpLineReader reader(STDIN_FILENO);
    return reader;
}

void clp_ask_yes_no(int32_t message, int* answer_out) {
    *answer_out = 1;
    const std::string question = word(message) + " ";
    const bool callback = clp_getstr_callback.load() != nullptr;
    if (!callback) clp_screen(question.c_str());
    const std::string yes[] = {word(4022), word(4023)}, no[] = {word(4024), word(4025)};
    clp_request_active = 1;
    std::string answer;
    while (!clp_stop_input && readAnswer(question, answer)) {
        auto is = [&](const std::string& w) { return !w.empty() && sqlomcpi(answer.c_str(), w.c_str(), 0) == 0; };
        if (is(yes[0]) || is(yes[1])) {
            *answer_out = 0;
            break;
        }
        if (is(no[0]) || is(no[1])) break;
        if (!callback) clp_screen(question.c_str());
    }
    clp_request_active = 0;
}
