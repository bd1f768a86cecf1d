// The lexer's state during a parse, the class table, and the token callback
// that hands the engine keywords by number.
#include <array>
#include <cstring>

#include "clp_grammar.h"
#include "clpfront.h"
#include "clplexer.h"
#include "clptrace.h"
#include "sqlomem.h"

// Keeps the single scanner and parser of a parse, the table of character classes and the callback
// that delivers tokens to the engine. clp_init_char_classes goes first, since it sets the code
// page and classes that the later steps use. clp_lex_begin then resets the state and installs
// clp_next_token, which skips blanks, tracks positions in the text and swaps words for keyword
// numbers. clp_lex_end releases the token buffer. All this state is global, so two parses cannot
// overlap.
sqlagl_scanner clp_scanner;
sqlagp_parser clp_parser;
const char* text_pos = "";
const char* token_start = "";
const char* token_end = "";
int16_t clp_end_flag = 0;
const char* clp_text_cut = "";
uint32_t clp_codepage = 0;
SQLNLS_CHARCLASS clp_char_classes[256];

namespace {

// The built-in classes (clplexer.h): every byte 1 long.
constexpr std::array<SQLNLS_CHARCLASS, 256> builtinClasses() {
    // Bytes that no later step names, such as 131, keep class 0.
    std::array<SQLNLS_CHARCLASS, 256> t{};
    for (auto& e : t) e = {.charClass = 0, .length = 1};
    auto set = [&](const char* members, uint8_t cls) {
        for (const char* m = members; *m; ++m) t[static_cast<unsigned char>(*m)].charClass = cls;
    };
    for (int c = '0'; c <= '9'; ++c) t[c].charClass = 1;
    // The second index is the lower-case partner: 'A' is 65, and 65 + 97 - 65 gives 97, 'a'.
    for (int c = 'A'; c <= 'Z'; ++c) t[c].charClass = t[c + 'a' - 'A'].charClass = 2;
    set("\"%&'*+;<=>[]^{|}~`\t\n\r\x7f", 3);
    // Set directly, because set() stops at a zero byte and could not reach it.
    t[0].charClass = 4;
    for (int c : {128, 129, 130, 132, 134, 135, 142, 143, 144, 145, 146, 148, 152, 153, 154, 164, 165, 166, 167, 225})
        t[c].charClass = 6;
    set("#$@", 7);
    set(":", 8);
    set("_", 9);
    set(".", 10);
    set("!", 11);
    set("?", 12);
    set("/", 13);
    set("\\", 14);
    set(",", 15);
    set(" ", 16);
    set("(", 17);
    set(")", 18);
    set("-", 19);
    return t;
}

constexpr std::array<SQLNLS_CHARCLASS, 256> kBuiltin = builtinClasses();

// Words and separators that may be keywords, folded to upper case in the
// active code page and looked up by text.
void lookUpKeyword(sqlagl_scanner& s) {
    const int32_t code = s.token_code;
    if (code != SQLAG_TOKEN_WORD && code != SQLAG_TOKEN_SEP && code != SQLAG_TOKEN_NAME) return;
    // Folding keeps the byte length, so a word longer than every keyword is none.
    if (s.token_length > clp_keyword_longest || s.symbols == nullptr) return;
    // The length check above bounds the copy, so clp_keyword_longest must not exceed kClpWordMax.
    // The extra byte copied is the terminator.
    char upper[kClpWordMax + 1];
    std::memcpy(upper, s.token_text, s.token_length + 1u);
    sqlnlstoup(s.token_length, clp_codepage, upper);
    const sqlags_symbol* found = nullptr;
    // A word that is not in the table keeps the code the lexer gave it.
    if (sqlags_find_symbol(s.symbols, 0, upper, s.token_length, 0, &found, 0) == 0) s.token_code = found->number;
}

}  // namespace

const SQLNLS_CHARCLASS* const clp_builtin_char_classes = kBuiltin.data();

namespace {
// Until the first clp_init_char_classes, the classes are the built-in ones.
const bool g_classesFilled = (std::memcpy(clp_char_classes, kBuiltin.data(), sizeof clp_char_classes), true);
}  // namespace

int clp_next_token(sqlagl_scanner* scanner) {
    sqlagl_scanner& s = *scanner;
    int result = 0;
    for (;;) {
        // Read before the call, which may change it. Once the scanner is past the end, the
        // previous token and both positions stay as they were.
        const bool past = s.past_end != 0;
        if (!past) {
            // Repeating this while blanks are skipped does no harm, as current_token changes only
            // after the loop. token_start does move on, so it ends at the token and not at the
            // blanks before it.
            clp_parser.prev_token = clp_parser.current_token;
            token_start = text_pos;
        }
        result = sqlagl_get_token(&s);
        if (!past) token_end = text_pos;
        if (result != 0 || s.token_code != SQLAG_TOKEN_BLANKS || s.mode == CLP_MODE_NAME) break;
    }
    if (result == 0) lookUpKeyword(s);
    clp_parser.last_token = clp_parser.prev_token;
    clp_parser.current_token = static_cast<int16_t>(s.token_code);
    return result;
}

int clp_lex_begin(const char* text) {
    // Must come before the scanner is reset below, or the buffer of an earlier parse would be
    // lost.
    clp_lex_end();
    sqlagl_scanner& s = clp_scanner;
    s = sqlagl_scanner{};
    s.mode = CLP_MODE_COMMAND;
    s.token_code = SQLAG_NO_TOKEN;
    s.lexer = clp_lex;
    s.char_classes = clp_char_classes;
    s.symbols = &clp_symbol_table;
    sqlagp_parser& p = clp_parser;
    p.expected_token = p.prev_token = p.current_token = p.last_token = -1;
    p.token_callback = clp_next_token;
    p.scanner = &s;
    p.end_flag = &clp_end_flag;
    p.current_token_field = &p.current_token;
    p.last_token_field = &p.last_token;
    // The text is not copied, so the caller must keep it alive and unchanged during the parse.
    text_pos = token_start = token_end = text;
    clp_end_flag = 0;
    const size_t length = std::strlen(text);
    uint32_t dangling = 0;
    if (sqlnlsFixDangling(clp_codepage, text, length, &dangling) != 0) dangling = 0;
    // Marks where the complete characters end: with 10 bytes and 1 dangling byte it points at text
    // + 9. If the check fails, the whole text counts as complete.
    clp_text_cut = text + length - dangling;
    void* buffer = nullptr;
    if (sqlogmblk(nullptr, kClpTokenBufferSize, 0, &buffer) != 0) return CLP_LEX_NO_BUFFER;
    s.token_text = static_cast<char*>(buffer);
    s.token_text[0] = '\0';
    return 0;
}

void clp_lex_end() {
    if (clp_scanner.token_text != nullptr) (void)sqlofmblkEx(clp_scanner.token_text);
    // Cleared so that a second call frees nothing.
    clp_scanner.token_text = nullptr;
}

namespace {

// The code page's class map, kept for the next parse: a code page's map
// never changes, and making it converts every byte value.
struct KeptMap {
    uint32_t codepage = 0;
    SQLNLS_CHARCLASS classes[256];
};
KeptMap g_kept;

// Fills clp_char_classes for `codepage`; on failure the built-in classes stay.
int mapClasses(uint32_t codepage) {
    if (g_kept.codepage == 0 || g_kept.codepage != codepage) {
        SQLNLS_MAPWORK work{};
        const int rc = sqlnls_getmap(codepage, &work, g_kept.classes);
        if (rc != 0) {
            // The failed call may have overwritten part of the kept classes, so they are marked as
            // unusable and the next call builds them again.
            g_kept.codepage = 0;
            return rc;
        }
        g_kept.codepage = codepage;
    }
    std::memcpy(clp_char_classes, g_kept.classes, sizeof clp_char_classes);
    return 0;
}

}  // namespace

void clpResetLexerForTests() {
    g_kept.codepage = 0;
    clp_lex_end();
    clp_scanner = sqlagl_scanner{};
    clp_parser = sqlagp_parser{};
    text_pos = token_start = token_end = clp_text_cut = "";
    clp_end_flag = 0;
    clp_codepage = 0;
    std::memcpy(clp_char_classes, clp_builtin_char_classes, sizeof clp_char_classes);
}

int clp_init_char_classes() {
    ClpTrace trace(CLP_TRACE_INIT_CHAR_CLASSES);
    sqlca ca;
    clp_init_sqlca(&ca);
    // The built-in classes go in first, so a failure in either step below leaves a usable table.
    // If only the map fails, clp_codepage already holds the new code page.
    std::memcpy(clp_char_classes, clp_builtin_char_classes, sizeof clp_char_classes);
    sqlnls_countrycode country{};
    int rc = sqlagi_gtcp(&country);
    if (rc == 0) {
        clp_codepage = static_cast<uint32_t>(country.codepage);
        rc = mapClasses(clp_codepage);
    }
    const int32_t sqlcode = rc == 0 ? 0 : clp_parse_error(rc, &ca);
    clp_put_cmdcb_sqlca(ca);
    return trace.result(sqlcode);
}
