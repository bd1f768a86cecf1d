// The output scripts and their line writer. A text enters a script whole
// or not at all: the pieces it will be cut into are counted first, each
// with its line feed, and only a text that fits with the terminator is
// written. From 1024 characters on, a text is cut in windows of 1024: a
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

// Calls emit(begin, length) for each line of a text of n characters (their
// line feeds not counted).
template <class Emit>
void forEachLine(const char* text, size_t n, Emit&& emit) {
    if (n < kWindow) {
        emit(text, n);
        return;
    }
    size_t offset = 0, remaining = n;
    Quoting at = Quoting::None;  // at the window's first character
    while (remaining >= kWindow) {
        const char* window = text + offset;
        // The last split character outside quotes and the last one at all,
        // with the quoting in which it stands (a split character is no quote,
        // so the next piece starts in that quoting).
        size_t outside = 0, any = 0;
        Quoting anyQuoting = Quoting::None, q = at;
        for (size_t i = 0; i < kWindow; ++i) {
            if (i > 0 && isSplitCharacter(window[i])) {
                any = i;
                anyQuoting = q;
                if (q == Quoting::None) outside = i;
            }
            q = after(q, window[i]);
        }
        size_t split = 0;
        Quoting next = after(at, window[0]);
        if (outside) split = outside, next = Quoting::None;
        else if (any) split = any, next = anyQuoting;
        size_t start = 0;
        if (at == Quoting::None)
            while (start <= split && isWhiteSpace(window[start])) ++start;
        emit(window + start, split + 1 - start);
        offset += split + 1;
        remaining -= split + 1;
        at = next;
    }
    if (remaining) emit(text + offset, remaining);
}

}  // namespace

int writeScriptLine(const char* text, PromoteScript& script) {
    PromoteTrace trace(kFnWriteScriptLine);
    const size_t n = text ? strlen(text) : 0;
    trace.data(1, static_cast<int32_t>(n));
    size_t appended = 0;
    if (n) forEachLine(text, n, [&](const char*, size_t length) { appended += length + 1; });
    if (!script.data || uint64_t{script.length} + appended + 1 > script.capacity) return trace.result(kScriptFull);
    if (n == 0) return trace.result(kOk);
    // The recorded length must end the text: a script whose data goes on
    // past it was changed behind the writer's back.
    if (script.data[script.length] != '\0') return trace.result(kNothing);
    int rc = kOk;
    forEachLine(text, n, [&](const char* piece, size_t length) {
        if (rc != kOk) return;
        char* end = script.data + script.length;
        memcpy(end, piece, length);
        end[length] = '\n';
        end[length + 1] = '\0';
        script.length += static_cast<uint32_t>(length + 1);
        // The text that now ends the data must be as long as recorded: no
        // zero byte among what was just appended.
        if (memchr(end, '\0', length + 1)) rc = kNothing;
    });
    return trace.result(rc);
}

}  // namespace satpromote
