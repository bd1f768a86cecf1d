// Joining the lines of a statement: terminator, backslash continuation,
// comment lines, quotes that span lines and the length limit.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "clpfront.h"
#include "clpreaderstate.h"

ClpReaderState clp_reader;
char clp_cmd_text[kClpStatementMax + 1];

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// Line ends count as blank at the end of a line: a file with CR LF lines
// ends its statements as one with LF lines does.
bool isTrailing(char c) { return isBlank(c) || c == '\n' || c == '\r'; }

// Appends to the typed text, which holds `have` bytes; answers its length.
size_t appendTyped(char* typed, size_t have, const char* text, size_t length) {
    length = std::min(length, kClpTypedSize - 1 - have);
    std::memcpy(typed + have, text, length);
    typed[have + length] = '\0';
    return have + length;
}

// A continuation backslash: the last character, alone or after a blank.
bool continues(std::string_view text) {
    const size_t n = text.size();
    return n > 0 && text[n - 1] == '\\' && (n == 1 || isBlank(text[n - 2]));
}

void trackQuotes(std::string_view text) {
    int q = clp_reader.quoteNow;
    for (size_t at = 0; at < text.size(); ++at) {
        if (q == CLP_OUTSIDE_QUOTES) {
            if (text[at] == '\'') q = CLP_IN_APOSTROPHES;
            if (text[at] == '"') q = CLP_IN_QUOTES;
            continue;
        }
        // Inside quotes only the same quote character leaves.
        const void* close = std::memchr(text.data() + at, q == CLP_IN_APOSTROPHES ? '\'' : '"', text.size() - at);
        if (!close) break;
        at = static_cast<size_t>(static_cast<const char*>(close) - text.data());
        q = CLP_OUTSIDE_QUOTES;
    }
    clp_reader.quoteNow = q;
}

// The typed text of a line that adds to the statement; `kept` is the line
// up to its last character that is not a line end, tab or blank.
void typeLine(char* typed, size_t have, std::string_view line, std::string_view kept) {
    const ClpOptions& o = clp_options;
    if (o.opt_t && kept.back() == o.opt_t_char) {
        appendTyped(typed, have, kept.data(), kept.size() - 1);
    } else if (!o.opt_t && continues(kept)) {
        have = appendTyped(typed, have, kept.data(), kept.size() - 1);
        appendTyped(typed, have, "\n", 1);
    } else {
        appendTyped(typed, have, line.data(), line.size());
    }
}

// Decides whether the statement ends with this text, cutting a final
// terminator or continuation backslash off it.
void endOfStatement(std::string_view& text, int* continuation, int quiet) {
    const ClpOptions& o = clp_options;
    *continuation = 0;
    if (o.opt_t) {
        if (!text.empty() && text.back() == o.opt_t_char) {
            text.remove_suffix(1);
        } else if (!clp_reader.fromWords) {
            *continuation = 1;
            if (!quiet) clp_prompt(CLP_MSG_CONTINUE_PROMPT);
        }
    } else if (continues(text)) {
        text.remove_suffix(1);
        if (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
        *continuation = 1;
        if (!quiet) clp_prompt(CLP_MSG_CONTINUE_PROMPT);
    }
}

// The text without blanks and tabs at its ends.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

int clp_statement_too_long() {
    const sqlca ca = clp_message_sqlca(CLP_MSG_TOO_LONG, {std::to_string(kClpStatementMax)});
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, 1);
    return 2;
}

int clp_is_comment(const char* text) { return text[0] == '-' && text[1] == '-'; }

char* clp_trim(char* text, size_t length, int mode) {
    size_t end = length;
    if (mode != 1)
        while (end > 0 && isBlank(text[end - 1])) --end;
    if (mode != 1) text[end] = '\0';
    char* first = text;
    if (mode != 2)
        while (first < text + end && isBlank(*first)) ++first;
    return first;
}

void clp_cut_line(char* text, int add_blank) {
    text[std::strcspn(text, "\r\n")] = '\0';
    if (add_blank) std::strcat(text, " ");
}

int clp_add_line(char* line, char* statement, int* continuation_out, int* comment_out, char* typed, int quiet) {
    clp_reader.lineSegments = 0;
    const std::string_view read(line);
    std::string_view kept = read;  // up to the last character that is no line end, tab or blank
    while (!kept.empty() && isTrailing(kept.back())) kept.remove_suffix(1);
    const char* first = line;
    while (isBlank(*first)) ++first;
    *comment_out = clp_is_comment(first);
    const size_t typedStart = std::strlen(typed);
    if (!kept.empty() && !*comment_out)
        typeLine(typed, typedStart, read, kept);
    else if (typedStart > 0)
        appendTyped(typed, typedStart, read.data(), read.size());

    clp_cut_line(line, 0);
    const std::string_view cut(line);
    std::string_view text = trimmed(cut);
    if (*comment_out || text.empty()) {
        if (*continuation_out && (*comment_out || clp_options.opt_t)) {
            if (!quiet) clp_prompt(CLP_MSG_CONTINUE_PROMPT);
            else if (!*comment_out) *continuation_out = 0;
        }
        return 0;
    }
    endOfStatement(text, continuation_out, quiet);
    if (text.empty()) return 0;
    const bool joinBare = clp_options.opt_n && clp_reader.quoteAtLineStart != CLP_OUTSIDE_QUOTES;
    // What the statement gets: the trimmed text, or with option n the line
    // of a statement that goes on as read, with its blanks, less a
    // continuation backslash and the blank before it.
    std::string_view piece = text;
    if (*continuation_out && clp_options.opt_n) {
        piece = cut;
        if (!clp_options.opt_t) {
            while (!piece.empty() && isBlank(piece.back())) piece.remove_suffix(1);
            piece.remove_suffix(1);
            if (!piece.empty() && isBlank(piece.back())) piece.remove_suffix(1);
        }
    }
    // Checked on what is appended, so that a line's blanks kept by option n
    // never take the statement past its buffer.
    const size_t have = std::strlen(statement);
    if (have + piece.size() + 1 > kClpStatementMax) return clp_statement_too_long();
    trackQuotes(text);
    size_t at = have;
    if (have > 0 && !joinBare) statement[at++] = ' ';
    std::memcpy(statement + at, piece.data(), piece.size());
    statement[at + piece.size()] = '\0';
    const size_t lineOffset = static_cast<size_t>(piece.data() - line);
    clp_reader.segments.push_back(
        ClpSegment{at, piece.size(), lineOffset, -1, static_cast<long>(typedStart + lineOffset)});
    clp_reader.lineSegments = 1;
    clp_reader.quoteAtLineStart = clp_reader.quoteNow;
    return 0;
}

void clp_place_line_segments(size_t historyStart) {
    const size_t count = clp_reader.segments.size();
    for (size_t i = count - std::min(count, clp_reader.lineSegments); i < count; ++i)
        clp_reader.segments[i].history = static_cast<long>(historyStart + clp_reader.segments[i].lineOffset);
    clp_reader.lineSegments = 0;
}

void clp_blank_typed_range(size_t offset, size_t length) {
    const size_t end = offset + length;
    for (const ClpSegment& s : clp_reader.segments) {
        const size_t from = std::max(offset, s.cmd), to = std::min(end, s.cmd + s.length);
        for (size_t i = from; i < to; ++i) {
            const size_t within = i - s.cmd;
            if (s.history >= 0 && static_cast<size_t>(s.history) + within < clp_reader.historyText.size())
                clp_reader.historyText[static_cast<size_t>(s.history) + within] = ' ';
            if (s.typed >= 0 && static_cast<size_t>(s.typed) + within < std::strlen(clp_reader.typed))
                clp_reader.typed[static_cast<size_t>(s.typed) + within] = ' ';
        }
    }
}
