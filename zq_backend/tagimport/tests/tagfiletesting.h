// Test support for the tag-file reader: tag files written from lines into a
// scratch folder and read from end to end (TagFileRun.h).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "TagFileRun.h"

namespace zqtest {

// The header the writer puts first; the reader drops it.
inline const std::vector<std::string> kTagHeader = {
    ":DISKCNTL.SEQUENCE( 1,-)",
    ":COMMENT.SYSTEM(V8.1.0)",
    ":COMMENT.------------------------------",
    ":COMMENT. KVT Palimerax 8.1 ",
    ":COMMENT. Source Database name: RZTCTL",
    ":COMMENT. Output File name: export.tag",
    ":COMMENT. Time: 07/01/03 06:30:00",
    ":COMMENT.------------------------------",
};

// The trailer the writer puts last; a file that begins with the header must
// end with it.
inline const std::vector<std::string> kTagTrailer = {
    ":COMMENT.------------------------------",
    ":COMMENT. End of Tag file: export.tag",
    ":COMMENT. Time:  07/01/03 06:30:05",
    ":COMMENT.------------------------------",
};

// An object-instance tag set as the writer frames it.
inline std::vector<std::string> objectInstance(const std::string& type, std::initializer_list<std::string> parms) {
    std::vector<std::string> lines = {":COMMENT.------------------------------",
                                      ":COMMENT.  Begin " + type + " Instance", ":COMMENT.",
                                      ":ACTION.OBJINST(MERGE)", ":OBJECT.TYPE(" + type + ")", ":INSTANCE."};
    for (const std::string& p : parms) lines.push_back("    " + p);
    lines.insert(lines.end(), {":COMMENT.", ":COMMENT.  End " + type + " Instance",
                               ":COMMENT.------------------------------"});
    return lines;
}

// What the reader makes of objectInstance(type, {"NAME(<name>)"}).
inline std::string namedInstanceSet(const std::string& type, const std::string& name) {
    return "set 1 ACTION OBJINST(MERGE) | OBJECT TYPE(" + type + ") | INSTANCE NAME(" + name + ")";
}

class TagFileTest {
public:
    // Writes the lines, each ended by lineEnd, as the tag file "export.tag".
    std::string write(const std::vector<std::string>& lines, const std::string& lineEnd = "\n") const {
        std::string text;
        for (const std::string& line : lines) text += line + lineEnd;
        return folder.write("export.tag", text);
    }
    TagFileRun read(const std::vector<std::string>& lines, Chkpid restart = 0) const {
        return readTagFile(write(lines), logDir(), restart);
    }
    std::string logDir() const { return folder.folder("log"); }

    ScratchFolder folder{"tagfile"};
};

// The lines of the pieces, one after the other.
inline std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> pieces) {
    std::vector<std::string> lines;
    for (const auto& piece : pieces) lines.insert(lines.end(), piece.begin(), piece.end());
    return lines;
}

}  // namespace zqtest
