// The output scripts and their line writer. A text enters a script whole
// or not at all: its pieces are appended as they are found, each with its
// line feed, and when one does not fit with the terminator, what was
// appended of the text is taken back (the area past a script's text stays
// zero). From 1024 characters on, a text is cut in windows of 1024: a
// piece ends at the last ";", ",", "(", ")" or blank at index 1 to 1023 of
// its window (one character when there is none) and loses its leading
// white space; what is left once fewer than 1024 remain is one line as it
// stands.
//
// Quotes: a split character inside a quoted literal or a delimited
// identifier is used only when the window has none outside quotes, and a
// piece that starts inside quotes keeps its leading blanks, so that a cut
// never changes a literal's value. Texts without quotes are cut exactly as
// the rule says.
#include <cstring>

#include "kvtnumbers.h"
#include "promotesteps.h"
#include "promotetrace.h"
#include "sqlomem.h"

namespace satpromote {

bool PromoteScript::create(uint32_t size) {
    release();
    void* block = nullptr;
    // One byte at least, so that an empty script still has its terminator's place.
    if (sqlogmblk(nullptr, size ? size : 1, SQLO_MEM_CLEAR, &block) != 0) return false;
    data = static_cast<char*>(block);
    capacity = size;
    length = 0;
    return true;
}

void PromoteScript::release() {
    if (data) sqlofmblkEx(data);
    data = nullptr;
    capacity = 0;
    length = 0;
}

namespace {

constexpr size_t kWindow = 1024;

bool isSplitCharacter(char c) { return c == ';' || c == ',' || c == '(' || c == ')' || c == ' '; }
bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Where a character stands: outside quotes, in a literal or in a delimited
// identifier. A doubled quote inside leaves and enters again.
enum class Quoting : unsigned char { None, Literal, Identifier };

Quoting after(Quoting q, char c) {
    switch (q) {
        case Quoting::None: return c == '\'' ? Quoting::Literal : c == '"' ? Quoting::Identifier : Quoting::None;
        case Quoting::Literal: return c == '\'' ? Quoting::None : q;
        case Quoting::Identifier: return c == '"' ? Quoting::None : q;
    }
    return q;
}

// How often c stands among the n characters: byte-wide sums of blocks of
// 255, a loop the compiler vectorises on its full width.
unsigned countOf(const char* text, size_t n, char c) {
    unsigned count = 0;
    while (n) {
        const size_t m = n < 255 ? n : 255;
        unsigned char block = 0;
        for (size_t i = 0; i < m; ++i) block = static_cast<unsigned char>(block + (text[i] == c));
        count += block;
        text += m;
        n -= m;
    }
    return count;
}

// The quoting of position `to` of a window whose first character stands in
// `at`. While only one kind of quote character matters, the quoting is the
// parity of its count; with both kinds it is walked character by character.
Quoting quotingAt(const char* window, size_t to, Quoting at) {
    const unsigned singles = countOf(window, to, '\''), doubles = countOf(window, to, '"');
    if (!singles || !doubles) {
        switch (at) {
            case Quoting::None: return singles & 1 ? Quoting::Literal : doubles & 1 ? Quoting::Identifier : at;
            case Quoting::Literal: return singles & 1 ? Quoting::None : at;
            case Quoting::Identifier: return doubles & 1 ? Quoting::None : at;
        }
    }
    Quoting q = at;
    for (size_t i = 0; i < to; ++i) q = after(q, window[i]);
    return q;
}

// The last split character of the window at index 1 to 1023 (0: none).
size_t lastSplit(const char* window) {
    for (size_t i = kWindow - 1; i > 0; --i)
        if (isSplitCharacter(window[i])) return i;
    return 0;
}

struct Cut {
    size_t split;  // the piece is the window's characters 0 to split
    Quoting next;  // the quoting in which the next piece starts
};

// Where the window is cut: at its last split character when that stands
// outside quotes; else at the last one outside quotes, found by walking
// the window; else at the last one inside; else after its first character.
Cut cutOf(const char* window, Quoting at) {
    const size_t any = lastSplit(window);
    if (!any) return {0, after(at, window[0])};
    // A split character is no quote: the next piece starts in its quoting.
    const Quoting quoting = quotingAt(window, any, at);
    if (quoting == Quoting::None) return {any, quoting};
    size_t outside = 0;
    Quoting q = at;
    for (size_t i = 0; i < any; ++i) {
        if (i > 0 && q == Quoting::None && isSplitCharacter(window[i])) outside = i;
        q = after(q, window[i]);
    }
    return outside ? Cut{outside, Quoting::None} : Cut{any, quoting};
}

// Appends the pieces of one text to a script as they are found, each with
// its line feed, while they fit with the terminator; what did not fit is
// taken back, so that the area past the text stays zero.
class LineAppender {
public:
    explicit LineAppender(PromoteScript& script) : m_script(script), m_start(script.length) {}
    bool append(const char* piece, size_t length) {
        if (uint64_t{m_script.length} + length + 2 > m_script.capacity) return false;
        char* end = m_script.data + m_script.length;
        memcpy(end, piece, length);
        end[length] = '\n';
        m_script.length += static_cast<uint32_t>(length + 1);
        return true;
    }
    void takeBack() {
        memset(m_script.data + m_start, 0, m_script.length - m_start);
        m_script.length = m_start;
    }

private:
    PromoteScript& m_script;
    const uint32_t m_start;
};

// The lines of a text of n characters into the appender: false when one
// did not fit.
bool appendLines(const char* text, size_t n, LineAppender& out) {
    size_t offset = 0, remaining = n;
    Quoting at = Quoting::None;  // at the window's first character
    while (remaining >= kWindow) {
        const char* window = text + offset;
        const Cut cut = cutOf(window, at);
        size_t start = 0;
        if (at == Quoting::None)
            while (start <= cut.split && isWhiteSpace(window[start])) ++start;
        if (!out.append(window + start, cut.split + 1 - start)) return false;
        offset += cut.split + 1;
        remaining -= cut.split + 1;
        at = cut.next;
    }
    return remaining == 0 || out.append(text + offset, remaining);
}

}  // namespace

int writeScriptLine(const char* text, PromoteScript& script) {
    PromoteTrace trace(kFnWriteScriptLine);
    const size_t n = text ? strlen(text) : 0;
    trace.data(1, static_cast<int32_t>(n));
    // Even an empty text needs the terminator's room.
    if (!script.data || uint64_t{script.length} + 1 > script.capacity) return trace.result(kScriptFull);
    if (n == 0) return trace.result(kOk);
    // The recorded length must end the text: a script whose data goes on
    // past it was changed behind the writer's back. The pieces come from the
    // text before its first zero byte, so what is appended holds none and
    // the length stays the data's.
    if (script.data[script.length] != '\0') return trace.result(kNothing);
    LineAppender out(script);
    if (!appendLines(text, n, out)) {
        out.takeBack();
        return trace.result(kScriptFull);
    }
    script.data[script.length] = '\0';
    return trace.result(kOk);
}

}  // namespace satpromote
