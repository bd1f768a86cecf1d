// The help-topic actions: "?" chooses the overview, and the words after it
// choose a topic of the help table, an SQLSTATE (id 145) or a message
// identifier (id 249) with its help catalogue.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clphelp.h"
#include "clplexer.h"
#include "sqlomsg.h"
#include "kvtnumbers.h"
#include "sqlz.h"

namespace {

constexpr int32_t kHelpMessage = 249, kHelpSqlstate = 282;

// The help catalogue of each message prefix, searched in order; the prefix
// is compared without regard to case.
struct Catalogue {
    const char* prefix;
    const char* file;
};
constexpr Catalogue kCatalogues[] = {
    {"SQL", "kvtsqlh.mo"},  {"KVT", "kvtclph.mo"},  {"TOV", "kvttovh.mo"},  {"TKL", "kvttklh.mo"},
    {"CFGA", "kvtcfgh.mo"}, {"TCPP", "kvttcph.mo"}, {"LSNR", "kvtlsnh.mo"}, {"DUTL", "kvtduth.mo"},
    {"ADMC", "kvtadmh.mo"}, {"CLUS", "kvtclsh.mo"}, {"MGMT", "kvtmgth.mo"}, {"SATP", "kvtsath.mo"},
    {"DRDW", "kvtdrdh.mo"}, {"CATP", "kvtcath.mo"}, {"JDBN", "kvtjdbh.mo"}, {"PORT", "kvtprth.mo"},
    {"HUBS", "kvthubh.mo"}, {"HUBL", "kvtlogh.mo"}, {"TAGI", "kvttgih.mo"}, {"TAGE", "kvttgeh.mo"},
    {"QMD", "kvtqmdh.mo"},  {"BASE", "kvtbash.mo"}, {"ENGN", "kvtengh.mo"}, {"APPI", "kvtapph.mo"},
    {"ABND", "kvtabdh.mo"}, {"INST", "kvtinsh.mo"},
};
static_assert(std::size(kCatalogues) == 26);

constexpr size_t kIdentifierMin = 7, kIdentifierMax = 9, kNumberStart = 3, kStateMax = 5;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The identifier's catalogue and message number; false when it is not valid.
bool checkIdentifier(std::string_view id, const Catalogue** catalogue, uint32_t* number) {
    if (id.size() < kIdentifierMin || id.size() > kIdentifierMax) return false;
    size_t first = kNumberStart;
    while (first < id.size() && !isDigit(id[first])) ++first;
    std::string_view digits = id.substr(first);
    if (!digits.empty() && !isDigit(digits.back())) digits.remove_suffix(1);  // the severity letter
    if (digits.empty()) return false;
    uint64_t value = 0;
    for (char c : digits) {
        if (!isDigit(c)) return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) return false;
    }
    for (const Catalogue& c : kCatalogues) {
        const size_t n = std::strlen(c.prefix);
        if (id.size() >= n && strncasecmp(id.data(), c.prefix, n) == 0) {
            *catalogue = &c;
            *number = static_cast<uint32_t>(value);
            return true;
        }
    }
    return false;
}

std::string tokenText() { return std::string(clp_scanner.token_text, clp_scanner.token_length); }
int32_t code() { return clp_scanner.token_code; }

int next() {
    clp_scanner.token_code = SQLAG_NO_TOKEN;
    return clp_next_token(&clp_scanner);
}

// The token after the words taken so far, read when none is pending.
int pending() { return code() == SQLAG_NO_TOKEN ? clp_next_token(&clp_scanner) : 0; }

void select(int32_t id, const std::string& topic) {
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
    clp_set_help_topic(topic);
}

bool isState(const std::string& word) {
    if (word.size() == 2) return true;
    if (word.size() != kStateMax) return false;
    for (char c : word)
        if (isDigit(c)) return true;
    return false;
}

// An SQLSTATE: the help of id 145; the rest of the statement is dropped.
int takeState(const std::string& word) {
    clp_set_cmd_id(CLP_CMD_SQLSTATE);
    cmd_name = clp_command_info(CLP_CMD_SQLSTATE).name;
    const std::string state = word.substr(0, kStateMax);
    clp_put_cmdcb_text(clp_parm(kClpHelpState, kClpHelpStateWidth), state);
    int rc = next();
    while (rc == 0 && code() != SQLAG_TOKEN_END) rc = next();
    return rc;
}

// "?" and one word: an SQLSTATE or a message identifier; anything else
// fails the parse, and the overview chosen before stays.
int helpWord(const std::string& word) {
    if (isState(word)) return takeState(word);
    char catalogue[kClpHelpCatalogueWidth] = {};
    if (clp_msg_catalog(word.c_str(), catalogue, sizeof catalogue) != 0) return SQLAGP_SYNTAX_ERROR;
    clp_put_cmdcb_text(clp_parm(kClpHelpIdentifier, kClpHelpIdentifierWidth), word);
    clp_put_cmdcb_text(clp_parm(kClpHelpCatalogue, kClpHelpCatalogueWidth), catalogue);
    select(kHelpMessage, "? " + word);
    clp_scanner.token_code = SQLAG_NO_TOKEN;
    return 0;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Whether some topic's words begin with `words`; `exact` gets the row and
// the alternative whose words are exactly these.
struct Match {
    const ClpHelpRow* row = nullptr;
    size_t alternative = 0;
};

bool topicsBeginWith(const std::string& words, Match& exact) {
    bool any = false;
    exact = Match{};
    for (const ClpHelpRow& row : clp_help_rows()) {
        if (!*row.words) continue;
        const std::vector<std::string_view> alternatives = split(row.words, '|');
        for (size_t a = 0; a < alternatives.size(); ++a) {
            const std::string_view w = alternatives[a];
            if (w == words) exact = Match{&row, a};
            if (w.size() >= words.size() && w.substr(0, words.size()) == words &&
                (w.size() == words.size() || w[words.size()] == ' '))
                any = true;
        }
    }
    return any;
}

void selectTopic(const Match& m) {
    const std::vector<std::string_view> topics = split(m.row->topic, '|');
    const std::string_view topic = m.alternative < topics.size() ? topics[m.alternative] : topics.front();
    select(m.row->id, std::string(topic));
}

bool isKeyword(int32_t c) { return c >= 0 && c < SQLAG_TOKEN_BLANKS; }

}  // namespace

int clp_act_help_overview(sqlagp_parser*) {
    select(CLP_CMD_HELP_OVERVIEW, "?");
    return 0;
}

int clp_act_help_words(sqlagp_parser*) {
    if (int rc = pending()) return rc;
    if (code() == SQLAG_TOKEN_END) return 0;
    if (code() == SQLAG_TOKEN_WORD) return helpWord(tokenText());
    // A command's keywords, one at a time: the longest topic they name is
    // chosen; a word that no topic goes on with fails the parse there.
    std::string words;
    bool named = false;
    while (code() != SQLAG_TOKEN_END) {
        if (clp_cmd_id() == kHelpSqlstate && code() == SQLAG_TOKEN_WORD && isState(tokenText()))
            return takeState(tokenText());
        if (!isKeyword(code()) && code() != SQLAG_TOKEN_WORD) return SQLAGP_SYNTAX_ERROR;
        std::string word = tokenText();
        sqlnlstoup(word.size(), clp_codepage, word.data());
        if (word == "DB") word = "DATABASE";
        const std::string longer = words.empty() ? word : words + " " + word;
        Match exact;
        if (!topicsBeginWith(longer, exact)) return SQLAGP_SYNTAX_ERROR;
        words = longer;
        named = exact.row != nullptr;
        if (named) selectTopic(exact);
        if (int rc = next()) return rc;
    }
    return named ? 0 : SQLAGP_SYNTAX_ERROR;
}

int clp_msg_catalog(const char* identifier, char* catalogue, size_t size) {
    const Catalogue* found = nullptr;
    uint32_t number = 0;
    if (!identifier || !checkIdentifier(identifier, &found, &number) || std::strlen(found->file) >= size)
        return static_cast<int>(SQLO_CALL_FAILED);
    std::strcpy(catalogue, found->file);
    return 0;
}

int clp_msg_text(const char* identifier, int size, char* buffer) {
    const Catalogue* found = nullptr;
    uint32_t number = 0;
    if (!identifier || !checkIdentifier(identifier, &found, &number) || number > INT32_MAX)
        return static_cast<int>(SQLO_CALL_FAILED);
    const int rc = sqlogmsg(found->file, static_cast<int>(number), nullptr, nullptr, buffer, size, nullptr, 0, 0, 0);
    return rc < 0 ? rc : 0;
}
