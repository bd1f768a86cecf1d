// The questions that a running command asks (yes or no, and the three-way
// choice), read through the caller's line reader when one is set, else from
// standard input; and the front end's current drive and folder, which the
// commands that name files hand to the back end.
#include <unistd.h>

#include <string>

#include "clpfront.h"
#include "clplinereader.h"
#include "sqloinst.h"
#include "sqlotext.h"

namespace {

// The frame of a question: its text's and its answers' size, its answer
// words by message number with the answer each gives, and the answer when
// none can be read.
struct Question {
    int size;
    struct Word {
        int32_t message;
        int answer;
    } words[6];
    int wordCount;
    int none;
};

constexpr Question kYesNo{79, {{4022, 0}, {4023, 0}, {4024, 1}, {4025, 1}}, 4, 1};
constexpr Question kChoice{158, {{5111, 2}, {5112, 2}, {5113, 3}, {5114, 3}, {5115, 4}, {5116, 4}}, 6, 4};

// A message's first line, trimmed at both ends.
std::string word(int32_t number, int size) {
    const sqlca ca = clp_message_sqlca(number);
    std::string text(static_cast<size_t>(size) + 2, '\0');
    clp_format(text.data(), size, size, kClpCatalogue, ca);
    clp_cut_line(text.data(), 0);
    return clp_trim(text.data(), std::char_traits<char>::length(text.data()), 0);
}

// Reads one answer line: false at the end of the input or on a stop.
bool readAnswer(const std::string& question, int size, std::string& answer) {
    std::string line(kClpStatementMax + 1, '\0');
    if (clp_getstr_fn get = clp_getstr_callback.load()) {
        if (!get(question.c_str(), line.data(), size)) return false;
        line[static_cast<size_t>(size)] = '\0';
    } else if (clp_stdin_reader().readLine(line.data(), static_cast<size_t>(size)) <= 0) {
        return false;
    }
    clp_cut_line(line.data(), 0);
    answer = clp_trim(line.data(), std::char_traits<char>::length(line.data()), 0);
    return true;
}

// Equal without regard to case over the longer of the two lengths.
bool sameWord(const std::string& answer, const std::string& w) {
    return !w.empty() && answer.size() == w.size() && sqlomcpi(answer.c_str(), w.c_str(), w.size()) == 0;
}

int ask(const Question& q, int32_t message) {
    // Its first line and one blank.
    const std::string question = word(message, q.size) + " ";
    const bool callback = clp_getstr_callback.load() != nullptr;
    if (!callback) clp_screen(question.c_str());
    std::string words[6];
    for (int i = 0; i < q.wordCount; ++i) words[i] = word(q.words[i].message, q.size);
    int answer = q.none;
    clp_request_active = 1;
    std::string typed;
    bool answered = false;
    while (!answered && !clp_stop_input && readAnswer(question, q.size, typed)) {
        for (int i = 0; i < q.wordCount && !answered; ++i) {
            if (!sameWord(typed, words[i])) continue;
            answer = q.words[i].answer;
            answered = true;
        }
        if (!answered && !callback) clp_screen(question.c_str());
    }
    clp_request_active = 0;
    return answer;
}

}  // namespace

ClpLineReader& clp_stdin_reader() {
    static ClpLineReader reader(STDIN_FILENO);
    return reader;
}

void clp_ask_yes_no(int32_t message, int* answer_out) {
    *answer_out = 1;
    *answer_out = ask(kYesNo, message);
}

void clp_ask_choice(int32_t message, int* answer_out) {
    *answer_out = 4;
    *answer_out = ask(kChoice, message);
}

int clp_get_current_dir(char* drive, char* directory) {
    uint32_t room = kClpFileNameMax;
    if (sqloqcurdrvdir(0, directory, &room) != 0) return 1;
    if (sqloqcurdrvname(drive, 3) != 0) {
        clp_fatal_msg(CLP_MSG_SYSTEM_ERROR, nullptr);
        return 1;
    }
    return 0;
}

int clp_get_current_dir_stack(char* drive, char* directory) { return clp_get_current_dir(drive, directory); }
