/*
 * Feeds one input to the bind list reader or the bind file reader and tests what comes back. Both
 * answer with a variant: a FormatError goes to the line check, while accepted entries or an
 * accepted file go to the property checks. An accepted file must also survive being written and
 * read again.
 */
#include "bindfilecheck.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>

#include "bindfile.h"

namespace {

using namespace kvt::app::staticsql;

// Returns the first broken rule, or an empty string when all hold. The cheap bounds come first and
// the round trip last.
std::string fileFailure(const BindFile& f) {
    if (f.package.empty() || f.package.size() > 8 || f.token.size() != 8) return "a name or token out of its bounds";
    if (f.sections.size() > kMaxSections) return "more sections than the bound";
    std::set<uint16_t> numbers;
    for (const BindSection& s : f.sections) {
        if (s.number > 32767 || !numbers.insert(s.number).second) return "a section number out of bounds or twice";
        if (s.text.size() > kMaxSectionTextBytes) return "a text longer than the bound";
        // Fails in both directions: dynamic() must be true exactly when the text is empty.
        if (s.dynamic() != s.text.empty()) return "a dynamic section with a text, or a static one without";
        if (s.text.find('\0') != std::string::npos) return "a text with a NUL";
    }
    // The second read may itself be refused; get_if then gives null, which counts as a failure
    // just like a file that compares unequal.
    const auto again = readBindFile(writeBindFile(f));
    const BindFile* back = std::get_if<BindFile>(&again);
    if (!back || !(*back == f)) return "the file written out again reads as another";
    return "";
}

// Counts one more than the newlines, so an empty text has 1 line and "a\n" has 2. A refusal at the
// very end, after the last newline, is therefore still within the text.
size_t linesOf(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1; }

}  // namespace

BindFileCheck checkBindFileInput(const std::uint8_t* data, std::size_t size) {
    BindFileCheck result;
    if (size == 0) return result;
    const bool list = (data[0] & 1) != 0;
    // A buffer of exactly the text's size: a read past it is caught.
    const size_t length = size - 1;
    // An empty text still gets one byte of storage, but the view over it has length 0.
    std::unique_ptr<char[]> copy(new char[length ? length : 1]);
    std::copy(data + 1, data + size, copy.get());
    const std::string_view text(copy.get(), length);
    auto refused = [&](const FormatError& e) {
        if (e.line > linesOf(text)) result.failure = "a refusal names a line past the text";
    };
    if (list) {
        auto entries = readBindList(text);
        if (const FormatError* e = std::get_if<FormatError>(&entries)) {
            refused(*e);
            return result;
        }
        result.accepted = true;
        // Only an entry that is exactly ".." is a failure; "a..b" passes. The scan goes on after a
        // failure.
        for (const std::string& entry : std::get<std::vector<std::string>>(entries))
            if (entry.empty() || entry.find_first_of("/\\") != std::string::npos || entry == "..")
                result.failure = "a list entry that leaves the list's folder";
        return result;
    }
    auto file = readBindFile(text);
    if (const FormatError* e = std::get_if<FormatError>(&file)) {
        refused(*e);
        return result;
    }
    result.accepted = true;
    result.failure = fileFailure(std::get<BindFile>(file));
    return result;
}
