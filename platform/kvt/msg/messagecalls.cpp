// The C message calls over the catalogue reader: inserts from the caller's
// arrays or an sqlca's tokens, line breaking, and the copy into the caller's
// buffer, which is never written past its size.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "kvtnumbers.h"
#include "sqlomsg.h"

namespace {

using Inserts = std::vector<std::string_view>;

constexpr int kNoconvInserts = 11;
constexpr std::size_t kMaxTokenBytes = sizeof(sqlca::sqlerrmc);
constexpr std::string_view kStateCatalogue = "kvtstate.mo";

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(text.size() - std::count_if(text.begin(), text.end(), isContinuation));
}

// Appends one paragraph (text without line feeds) as lines of at most width
// characters, broken at blanks; a word longer than a line is cut on a
// character boundary.
void wrapParagraph(std::string_view paragraph, std::size_t width, std::string& out) {
    std::string line;
    std::size_t used = 0;
    auto endLine = [&] {
        out += line;
        out += '\n';
        line.clear();
        used = 0;
    };
    std::size_t start = 0;
    while (start <= paragraph.size()) {
        std::size_t end = std::min(paragraph.find(' ', start), paragraph.size());
        std::string_view word = paragraph.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        std::size_t length = characters(word);
        if (used > 0 && used + 1 + length > width) endLine();
        while (length > width) {  // a word that no line holds
            std::size_t cut = 0;
            for (std::size_t n = 0; n < width; ++n)
                do ++cut; while (cut < word.size() && isContinuation(word[cut]));
            out += word.substr(0, cut);
            out += '\n';
            word.remove_prefix(cut);
            length -= width;
        }
        if (used > 0) {
            line += ' ';
            ++used;
        }
        line += word;
        used += length;
    }
    endLine();
}

// The text in lines of at most width characters, each ending in a line feed;
// width 0 leaves it as it is.
std::string wrap(std::string_view text, int width) {
    if (width == 0) return std::string(text);
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        wrapParagraph(text.substr(start, end - start), static_cast<std::size_t>(width), out);
        if (end == std::string_view::npos || end + 1 == text.size()) break;
        start = end + 1;
    }
    return out;
}

// Writes the text into the caller's buffer, cut to fit with its terminator.
int copyOut(char* buffer, int size, std::string text) {
    kvt::cutUtf8(text, static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<int>(text.size());
}

// The arguments every call checks: a buffer to write (else nothing can be
// written) and a line width; 0 when they are usable.
int checkOutput(char* buffer, int size, int width) {
    if (!buffer || size < 1) return KVT_MSG_BAD_BUFFER;
    buffer[0] = '\0';
    return width < 0 ? KVT_MSG_BAD_WIDTH : 0;
}

// The first `count` inserts of the caller's arrays; none without texts.
Inserts callerInserts(const uint16_t* lengths, const char* const* texts, int count) {
    Inserts inserts;
    if (!texts) return inserts;
    for (int i = 0; i < count; ++i) {
        if (!texts[i]) inserts.emplace_back();
        else inserts.emplace_back(texts[i], lengths ? lengths[i] : std::strlen(texts[i]));
    }
    return inserts;
}

// The sqlca's tokens: each ends at a 0xFF byte, the last one may lack it;
// never more than the 70 bytes of sqlerrmc are read.
Inserts sqlcaTokens(const sqlca& ca) {
    const std::size_t used = std::min<std::size_t>(std::max<int>(ca.sqlerrml, 0), kMaxTokenBytes);
    const std::string_view area(ca.sqlerrmc, used);
    Inserts tokens;
    std::size_t start = 0;
    while (start < area.size() && tokens.size() < SQLO_MAX_INSERTS) {
        const std::size_t end = std::min(area.find(SQLCA_TOKEN_SEPARATOR, start), area.size());
        tokens.push_back(area.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

// The catalogue message with its inserts, wrapped and copied out; `written`
// receives its length. Answers that length, or KVT_MSG_NOT_FOUND after the
// fixed text of a missing message.
int catalogueMessage(const char* catalogue, int number, const Inserts& inserts, char* buffer, int size,
                     int width, int& written) {
    const std::string text = kvt::formatMessage(catalogue, number, inserts, std::string::npos);
    written = copyOut(buffer, size, wrap(text, width));
    return kvt::hasMessage(catalogue, number) ? written : KVT_MSG_NOT_FOUND;
}

int messageWithInserts(const char* catalogue, int number, const uint16_t* lengths, const char* const* texts,
                       int count, char* buffer, int size, uint16_t* length) {
    if (length) *length = 0;
    if (const int rc = checkOutput(buffer, size, 0)) return rc;
    if (!catalogue) return KVT_MSG_BAD_ARGUMENT;
    int written = 0;
    const Inserts inserts = callerInserts(lengths, texts, count);
    const int rc = catalogueMessage(catalogue, number, inserts, buffer, size, 0, written);
    if (length) *length = static_cast<uint16_t>(std::min(written, int{UINT16_MAX}));
    return rc;
}

}  // namespace

extern "C" {

int sqlogmsg(const char* catalogue, int number, const uint16_t* lengths, const char* const* texts,
             char* buffer, int size, uint16_t* length, int, int, int) {
    return messageWithInserts(catalogue, number, lengths, texts, SQLO_MAX_INSERTS, buffer, size, length);
}

int sqlogmsg_noconv(const char* catalogue, int number, const uint16_t* lengths, const char* const* texts,
                    char* buffer, int size, uint16_t* length, int, int, const void*) {
    return messageWithInserts(catalogue, number, lengths, texts, kNoconvInserts, buffer, size, length);
}

int sqlaintp_api(char* buffer, int size, int width, const char* catalogue, const struct sqlca* ca) {
    if (const int rc = checkOutput(buffer, size, width)) return rc;
    if (!catalogue || !ca) return KVT_MSG_BAD_ARGUMENT;
    int written = 0;
    return catalogueMessage(catalogue, ca->sqlcode, sqlcaTokens(*ca), buffer, size, width, written);
}

int sqlogstt(char* buffer, int size, int width, const char* sqlstate) {
    if (const int rc = checkOutput(buffer, size, width)) return rc;
    if (!sqlstate) return KVT_MSG_BAD_ARGUMENT;
    const std::string state(sqlstate, strnlen(sqlstate, 5));
    const Inserts inserts = {state};
    auto text = kvt::formatStateMessage(kStateCatalogue, state, inserts);
    if (!text) text = kvt::formatStateMessage(kStateCatalogue, state.substr(0, 2) + "000", inserts);
    if (!text) return KVT_MSG_NOT_FOUND;
    return copyOut(buffer, size, wrap(*text, width));
}

}  // extern "C"
