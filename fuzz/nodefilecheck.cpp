/*
 * Parses the content as a node file, then formats the accepted lines into a new text and parses
 * that, expecting equal lines in the same order. A refusal is checked for its code, its empty
 * result and its line number instead.
 */
#include "nodefilecheck.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "kvtnumbers.h"
#include "nodefile.h"

using kvt::inst::KvtNodeLine;

namespace {

// Port and netname count only when the line has at least 4 or 5 fields; below that, differing
// values are ignored.
bool sameLine(const KvtNodeLine& a, const KvtNodeLine& b) {
    return a.node == b.node && a.host == b.host && a.computer == b.computer && a.fields == b.fields &&
           (a.fields < 4 || a.port == b.port) && (a.fields < 5 || a.netname == b.netname);
}

}  // namespace

NodeFileCheck checkNodeFileInput(const std::uint8_t* data, std::size_t size) {
    NodeFileCheck check;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    std::vector<KvtNodeLine> lines;
    std::uint32_t badLine = 0;
    const int32_t rc = kvt::inst::parseKvtnodes(content, lines, badLine);
    check.accepted = rc == 0;
    if (rc != 0) {
        // A last line without a newline counts too: "a\nb" has 2 lines, and empty content has 1.
        const auto count = static_cast<std::uint32_t>(std::count(content.begin(), content.end(), '\n')) + 1;
        if (rc != SQLF_NODES_LINE_NOT_VALID) check.failure = "a refusal with another code";
        else if (!lines.empty()) check.failure = "a refused file kept lines";
        else if (badLine == 0 || badLine > count) check.failure = "the bad line is not a line of the file";
        return check;
    }
    std::string written;
    for (const KvtNodeLine& line : lines) written += kvt::inst::formatKvtnode(line) + "\r\n";
    std::vector<KvtNodeLine> again;
    // The comparison takes both end iterators, so a differing number of lines fails as well.
    if (kvt::inst::parseKvtnodes(written, again, badLine) != 0) check.failure = "a written line is refused";
    else if (!std::equal(lines.begin(), lines.end(), again.begin(), again.end(), sameLine))
        check.failure = "the written lines read back differently";
    return check;
}
