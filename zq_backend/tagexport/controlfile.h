// The export control file: lines of text, each a section header or the name
// of one definition of the current section,
//
//   <IR>        warehouse sources and targets
//   <PROC>      processes
//   <BV>        steps (the export ignores them with a warning)
//   <SCHEMA>    star schemas
//   <UDP>       program groups
//
// and the name of the tag file an export of it writes.
#pragma once

#include <string>
#include <string_view>

enum class ExportSection { None, Sources, Processes, Steps, StarSchemas, ProgramGroups };

struct SectionHeader {
    std::string_view line;      // the header line, exactly, case included
    ExportSection section;
    const char* startComment;   // the line the tag file gets; null: none
};

// The header that line is, or null for any other line ("<ir>" and "<IR> "
// included: they are names).
const SectionHeader* sectionHeader(std::string_view line);

// The control file's name with the characters after the last "." of its
// file name replaced by "tag" (".tag" appended when the file name has no
// "."): names.lst, names and d.x/names give names.tag and d.x/names.tag.
std::string tagFileName(const std::string& controlFile);

// Reads the control file line by line: a line ends at a line feed, a
// carriage return before it is dropped, and the rest is taken whole,
// blanks included. A last line without its line feed counts.
class ControlFile {
public:
    enum class Read { Line, End, Error };

    ControlFile() = default;
    ~ControlFile();
    ControlFile(const ControlFile&) = delete;
    ControlFile& operator=(const ControlFile&) = delete;

    // False when the file cannot be opened for reading.
    bool open(const std::string& path);
    // The next line into line; End after the last, Error when reading failed
    // (a folder in the file's place, a device error).
    Read next(std::string& line);

private:
    // Reads more of the file into buffer_; false at its end or on an error.
    bool fill();

    int fd_ = -1;
    std::string buffer_;
    bool failed_ = false;
};
