// The node file's parser and writer behind sqloReadKvtnodes and
// sqlfReadKvtnodes (kvtnodes.h), for the instance's own programs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::inst {

struct KvtNodeLine {
    int node = 0;
    std::string host;
    std::string computer;
    int port = 0;              // meaningful when fields >= 4
    std::string netname;       // meaningful when fields == 5
    int fields = 3;            // 3 to 5
    std::string text;          // the line as read (parse only)
};

// Parses a node file's content: 0 and the lines in file order, or
// SQLF_NODES_LINE_NOT_VALID with `badLine` the number (from 1) of the
// first line that is too long, has too few or too many fields, a number
// out of range, or a node number seen before. Blank lines are skipped.
int32_t parseKvtnodes(std::string_view content, std::vector<KvtNodeLine>& lines, uint32_t& badLine);

// Reads and parses the file at `path` (separators '/' or '\').
int32_t readKvtnodes(const std::string& path, std::vector<KvtNodeLine>& lines, uint32_t& badLine);

// The line of a node as the writer writes it: "%d %s %s[ %d[ %s]]".
std::string formatKvtnode(const KvtNodeLine& line);

// Replaces the node file at `path` through the safe writer (0644), one
// line per node ended by CR LF, holding the lock file "kvtnodes.lck"
// beside it (SQLO_FILE_LOCKED when another holds it for seconds). Lines that the parser would refuse (a
// field empty or holding a blank or a line end, numbers out of range, a
// node number twice) are refused with SQLO_CALL_FAILED and nothing is
// written.
int32_t writeKvtnodes(const std::string& path, const std::vector<KvtNodeLine>& lines);

}  // namespace kvt::inst
