/*
 * Splits a random input into texts and writes them one after another into a single script, testing
 * the script's state after each write. The fill level left by one text is thus the starting point
 * of the next. A refusal counts as a valid outcome, and the first broken property ends the run
 * with its message in failure.
 */
#include "writescriptlinecheck.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "promotesteps.h"

namespace {

using namespace satpromote;

bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string withoutWhiteSpace(std::string_view text) {
    std::string out;
    for (char c : text)
        if (!white(c)) out += c;
    return out;
}

// The input: two bytes of capacity, then texts separated by zero bytes; a
// text's byte 0x01 stands for a run of 300 copies of the byte after it, so
// that short inputs make texts past the 1024-character window.
std::vector<std::string> textsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> texts(1);
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] == 0) texts.emplace_back();
        else if (data[i] == 1 && i + 1 < size && data[i + 1] != 0) texts.back().append(300, static_cast<char>(data[++i]));
        else texts.back() += static_cast<char>(data[i]);
    }
    return texts;
}

std::string checkOne(PromoteScript& script, const std::string& text, WriteScriptLineCheck& result) {
    const std::string before(script.text());
    const uint32_t length = script.length;
    const int rc = writeScriptLine(text.c_str(), script);
    if (rc == 500) {
        ++result.refused;
        if (script.length != length || std::string(script.text()) != before || script.data[length] != '\0')
            return "a refused text changed the script";
        return "";
    }
    if (rc != 0) return "writeScriptLine answered " + std::to_string(rc);
    ++result.written;
    if (script.length != strlen(script.data)) return "the recorded length is not the script's";
    if (script.length >= script.capacity) return "no room left for the terminator";
    const std::string_view added = script.text().substr(length);
    if (!text.empty() && (added.empty() || added.back() != '\n')) return "the last line has no line feed";
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < added.size(); ++i)
        if (added[i] == '\n') {
            // The count leaves out the line feed, so 1024 passes and 1025 fails.
            if (i - lineStart > 1024) return "a line of " + std::to_string(i - lineStart) + " characters";
            lineStart = i + 1;
        }
    // White space is dropped on both sides because the writer adds line feeds of its own.
    if (withoutWhiteSpace(added) != withoutWhiteSpace(text)) return "characters lost or added";
    return "";
}

}  // namespace

WriteScriptLineCheck checkWriteScriptLine(const std::uint8_t* data, std::size_t size) {
    WriteScriptLineCheck result;
    if (size < 2) return result;
    // Low byte first, in steps of 4: bytes 00 01 give 256 * 4 = 1024.
    const uint32_t capacity = static_cast<uint32_t>(data[0] | data[1] << 8) * 4;
    PromoteScript script;
    if (!script.create(capacity)) return result;
    for (const std::string& text : textsOf(data, size)) {
        result.failure = checkOne(script, text, result);
        if (!result.failure.empty()) return result;
    }
    return result;
}
