// The command options: defaults, the four numeric settings, the options
// variable and the command line, applied in that order at each invocation.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "clpfront.h"
#include "clptrace.h"
#include "kvtnumbers.h"
#include "sqloenv.h"
#include "sqlotext.h"

namespace {

// Every letter takes a value, so that the scanner hands over what follows a
// letter and the front end decides whether to give it back.
constexpr const char* kOptionLetters = "A:a:C:c:E:e:F:f:G:g:L:l:N:n:O:o:P:p:R:r:S:s:T:t:U:u:V:v:W:w:X:x:Z:z:";
constexpr size_t kMaxVariableWords = 32;
constexpr size_t kOptionsTextMax = sizeof options_text - 1;

struct Scan {
    SQLO_OPTION_STATE state{};
    int word = 1;  // the word that the last letter came from
    int argc;
    char** argv;
    char sign() const { return state.sign == -1 ? '-' : '+'; }
    bool on() const { return state.sign == -1; }
    bool valueInWord() const {
        const char* w = argv[word];
        return state.value && state.value > w && state.value <= w + std::strlen(w);
    }
    // The value only as the rest of the letter's own word ("-v-").
    bool restIs(const char* text) const { return valueInWord() && std::strcmp(state.value, text) == 0; }
};

int reject(int32_t number, char sign, int letter) {
    const char token[3] = {sign, static_cast<char>(letter), '\0'};
    const sqlca ca = clp_message_sqlca(number, {token});
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, 1);
    return 2;
}

// Hands the value back to the scanner: a next word is scanned again; the
// rest of the letter's word is scanned as options under the same sign (-vo
// acts as -v -o).
void giveBack(Scan& s) {
    if (!s.state.value) return;
    if (s.valueInWord()) {
        s.argv[s.word] += 1;
        s.argv[s.word][0] = s.sign();
        s.state.index = s.word;
    } else {
        s.state.index -= 1;
    }
    s.state.position = 0;
}

uint8_t* flagOf(int letter) {
    ClpOptions& o = clp_options;
    switch (letter) {
    case 'a': return &o.opt_a;
    case 'c': return &o.opt_c;
    case 'g': return &o.opt_g;
    case 'n': return &o.opt_n;
    case 'o': return &o.opt_o;
    case 'p': return &o.opt_p;
    case 's': return &o.opt_s;
    case 't': return &o.opt_t;
    case 'v': return &o.opt_v;
    case 'w': return &o.opt_w;
    case 'x': return &o.opt_x;
    default: return nullptr;
    }
}

struct FileOption {
    uint8_t* flag;
    char* name;
};

FileOption fileOf(int letter) {
    ClpOptions& o = clp_options;
    switch (letter) {
    case 'f': return {&o.opt_f, o.opt_f_file};
    case 'l': return {&o.opt_l, o.opt_l_file};
    case 'r': return {&o.opt_r, o.opt_r_file};
    case 'z': return {&o.opt_z, o.opt_z_file};
    default: return {nullptr, nullptr};
    }
}

// The common handling of a flag option.
int clp_option_flag(Scan& s, uint8_t* flag, int typed) {
    *flag = s.on() ? 1 : 0;
    if (s.on() && s.restIs("-")) {
        *flag = 0;
        return 0;
    }
    if (s.on() && s.valueInWord() && s.state.value[0] == '-') return reject(CLP_MSG_BAD_OPTION_VALUE, '-', typed);
    giveBack(s);
    return 0;
}

int terminatorOption(Scan& s, int typed) {
    const char* value = s.state.value;
    if (!value || std::tolower(static_cast<unsigned char>(value[0])) != 'd') {
        const int rc = clp_option_flag(s, &clp_options.opt_t, typed);
        clp_options.opt_t_char = ';';
        return rc;
    }
    if (!s.on()) {
        clp_options.opt_t = 0;
        giveBack(s);
        return 0;
    }
    clp_options.opt_t = 1;
    if (std::strlen(value) != 2) return reject(CLP_MSG_BAD_OPTION_VALUE, '-', typed);
    clp_options.opt_t_char = value[1];
    return 0;
}

int errorCodeOption(Scan& s, int typed) {
    if (!s.on()) {
        clp_options.opt_e = 0;
        giveBack(s);
        return 0;
    }
    const char* value = s.state.value;
    if (sqlomcpi(value, "c", 0) == 0)
        clp_options.opt_e = 2;
    else if (sqlomcpi(value, "s", 0) == 0)
        clp_options.opt_e = 1;
    else if (s.restIs("-"))
        clp_options.opt_e = 0;
    else
        return reject(CLP_MSG_BAD_OPTION_VALUE, '-', typed);
    return 0;
}

int userOption(Scan& s, int typed) {
    clp_options.opt_u = s.on() ? 1 : 0;
    if (!s.on()) {
        giveBack(s);
        return 0;
    }
    const size_t length = std::strlen(s.state.value);
    if (length == 0) clp_options.opt_u = 0;
    if (length == 1) clp_options.opt_u_char = s.state.value[0];
    return length > 1 ? reject(CLP_MSG_BAD_OPTION_VALUE, '-', typed) : 0;
}

int fileOption(Scan& s, FileOption file, int typed) {
    *file.flag = s.on() ? 1 : 0;
    if (!s.on()) {
        giveBack(s);
        return 0;
    }
    if (s.restIs("-")) {
        *file.flag = 0;
        return 0;
    }
    // Whatever the value holds is the name: -z -v names the file "-v".
    if (std::strlen(s.state.value) > kClpFileNameMax) return reject(CLP_MSG_BAD_OPTION_VALUE, '-', typed);
    std::strcpy(file.name, s.state.value);
    return 0;
}

// A letter that the scanner refused: unknown, or the last word without
// its value.
int refused(const Scan& s) {
    const int typed = s.state.letter;
    const int letter = std::tolower(typed);
    if (uint8_t* flag = flagOf(letter)) {
        *flag = s.on() ? 1 : 0;
        if (letter == 't') clp_options.opt_t_char = ';';
        return 0;
    }
    const FileOption file = fileOf(letter);
    if (file.flag || letter == 'e') {
        if (s.on()) return reject(CLP_MSG_BAD_OPTION_VALUE, '-', typed);
        if (file.flag) *file.flag = 0;
        if (letter == 'e') clp_options.opt_e = 0;
        return 0;
    }
    return reject(CLP_MSG_BAD_OPTION, s.sign(), typed);
}

int handle(Scan& s, int typed) {
    const int letter = std::tolower(typed);
    switch (letter) {
    case 't': return terminatorOption(s, typed);
    case 'e': return errorCodeOption(s, typed);
    case 'u': return userOption(s, typed);
    default: break;
    }
    if (uint8_t* flag = flagOf(letter)) return clp_option_flag(s, flag, typed);
    return fileOption(s, fileOf(letter), typed);
}

}  // namespace

void clp_options_defaults() {
    ClpOptions& o = clp_options;
    o.bp_start_tries = 60;
    o.bp_start_wait = 1;
    o.bp_queue_wait = 5;
    o.bp_input_wait = 5;
    o.opt_c = o.opt_o = o.opt_p = o.opt_w = 1;
    o.opt_l = o.opt_r = o.opt_f = o.opt_a = o.opt_t = o.opt_s = o.opt_v = o.opt_z = o.opt_g = o.opt_n = o.opt_x = 0;
    o.opt_e = 0;
    o.opt_t_char = ';';
    o.opt_l_file[0] = o.opt_r_file[0] = o.opt_f_file[0] = '\0';
}

int clp_options_parse(int* first_word, int argc, char** argv) {
    Scan s;
    s.argc = argc;
    s.argv = argv;
    s.state.index = 1;
    for (;;) {
        s.word = s.state.index;
        const int letter = sqloGetOption(argc, argv, kOptionLetters, &s.state);
        if (letter == -1) break;
        const int rc = letter == '?' ? refused(s) : handle(s, letter);
        if (rc != 0) return 2;
    }
    *first_word = s.state.index < argc ? s.state.index : argc;
    return 0;
}

namespace {

struct NumericSetting {
    int variable;
    uint32_t ClpOptions::*field;
    uint32_t minimum;
};
constexpr NumericSetting kNumericSettings[] = {
    {.variable = SQLO_ENV_BP_START_TRIES, .field = &ClpOptions::bp_start_tries, .minimum = 0},
    {.variable = SQLO_ENV_BP_START_WAIT, .field = &ClpOptions::bp_start_wait, .minimum = 1},
    {.variable = SQLO_ENV_BP_QUEUE_WAIT, .field = &ClpOptions::bp_queue_wait, .minimum = 1},
    {.variable = SQLO_ENV_BP_INPUT_WAIT, .field = &ClpOptions::bp_input_wait, .minimum = 1},
};

bool blank(const char* text) { return !text || std::strspn(text, " ") == std::strlen(text); }

int numericSettings() {
    for (const NumericSetting& setting : kNumericSettings) {
        const char* value = nullptr;
        sqloGetEnvInternal(setting.variable, &value);
        if (blank(value)) continue;
        uint32_t number = 0;
        if (!clp_parse_ulong(value, &number) || number < setting.minimum) {
            const char* name = sqloGetEnvName(setting.variable);
            const sqlca ca = clp_message_sqlca(CLP_MSG_BAD_SETTING, {value, name ? name : ""});
            clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, 1);
            options_text[0] = '\0';
            return 2;
        }
        clp_options.*setting.field = number;
    }
    return 0;
}

// Keeps the variable's text for LIST COMMAND OPTIONS, cut on a character
// boundary; the options themselves are read from the whole text.
void keepOptionsText(const std::string& text) {
    size_t length = std::min(text.size(), kOptionsTextMax);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(options_text, text.data(), length);
    options_text[length] = '\0';
}

int optionsVariable() {
    const char* value = nullptr;
    sqloGetEnvInternal(SQLO_ENV_CLP_OPTIONS, &value);
    if (blank(value)) {
        options_text[0] = '\0';
        return 0;
    }
    keepOptionsText(value);
    std::string copy = value;
    std::vector<char*> words{nullptr};
    // Only the blank separates words; at most 32 are taken.
    char* rest = nullptr;
    for (char* word = strtok_r(copy.data(), " ", &rest); word && words.size() <= kMaxVariableWords;
         word = strtok_r(nullptr, " ", &rest))
        words.push_back(word);
    int ignored = 0;
    return clp_options_parse(&ignored, static_cast<int>(words.size()), words.data());
}

}  // namespace

int clp_options_setup(int* first_word, int argc, char** argv) {
    ClpTrace trace(CLP_TRACE_OPTIONS);
    clp_options_defaults();
    // The parse-only entry shows nothing, its option messages neither.
    if (clp_atld_mode) clp_options.opt_o = 0;
    if (numericSettings() != 0 || optionsVariable() != 0) return trace.result(2);
    // The scan rewrites words to give values back: it works on copies, so
    // that the caller's words stay as they were.
    std::vector<std::string> copies(argv, argv + argc);
    std::vector<char*> words;
    for (std::string& word : copies) words.push_back(word.data());
    return trace.result(clp_options_parse(first_word, argc, words.data()));
}
