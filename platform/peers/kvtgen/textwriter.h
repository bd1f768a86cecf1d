// kvtgen's writers of text input: delimited (DEL) lines with the
// delimiters and modifiers they exercise, and positional (ASC) records at
// fixed positions with null indicators, binary, packed and zoned numbers,
// graphic data in the graphic code page (UTF-16, most significant byte
// first: the load's USEGRAPHICCODEPAGE) and LOB data inline or in files. Each writes from the canonical fields of the generated rows
// alone and shares no code with the load's readers; beside the files it
// gives the oracle: the rows the readers must deliver (canonical CSV) and
// the rows made wrong with the code they must give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator.h"

namespace kvtgen {

struct DelOptions {
    char colDel = ',';
    char charDel = '"';
    char decPt = '.';
    bool noCharDel = false;       // character data unquoted (it never holds the column delimiter)
    bool keepBlanks = false;      // the load keeps blanks around unquoted fields
    bool delPriorityChar = false; // strings may hold line feeds
    bool crlf = false;            // lines end with CR LF
    bool impliedDecimal = false;  // DECIMAL written without its point
    bool csvSubset = false;       // what three engines read alike: comma, double quote, ISO forms, no line ends in strings
    std::string dateFormat;       // a DATEFORMAT layout (YYYY MM DD), empty: ISO
    std::string timeFormat;       // a TIMEFORMAT layout (HH MM SS)
    std::string timestampFormat;  // a TIMESTAMPFORMAT layout (YYYY MM DD HH MM SS UUUUUU)
    bool lobsInFile = false;      // BLOB, CLOB and DBCLOB values in LOB files, the field naming the file
    bool lobLocations = false;    // ... as 'name.offset.length/' in one shared file (a null: length -1)
    bool eofChars = false;        // character data holds end-of-file characters (26): data to the readers
};

struct AscOptions {
    bool recLen = false;          // fixed-length records without line ends
    bool crlf = false;
    bool binaryNumerics = false;  // integers and floating numbers in big-endian binary
    bool packedDecimal = false;
    bool zonedDecimal = false;
    bool stripBlanks = false;     // the load strips trailing blanks of varying data
    bool lobsInFile = false;      // CLOB, BLOB and DBCLOB fields name LOB files
    bool eofChars = false;        // character data holds end-of-file characters (26)
};

// One column of an ASC record: positions from 1, the null indicator's (0: none).
struct AscPlace {
    int32_t start = 0;
    int32_t end = 0;
    int32_t nullIndicator = 0;
};

struct TextGenerated {
    std::vector<std::string> files;  // one, or splitFiles files
    std::string oracle;              // the good rows, canonical CSV
    std::string bad;                 // "row code" lines: odd codes null a value, even ones reject the row
    std::vector<AscPlace> places;    // ASC only
    int32_t recordLength = 0;        // ASC only: the bytes of a record without its line end
    std::vector<std::pair<std::string, std::string>> lobFiles;  // with LOBSINFILE: name and bytes
};

bool generateDel(const TableModel& table, const GenOptions& options, const DelOptions& del, TextGenerated& out,
                 std::string& why);
bool generateAsc(const TableModel& table, const GenOptions& options, const AscOptions& asc, TextGenerated& out,
                 std::string& why);

// The places as the positions file writes them: "start end nullIndicator" a line.
std::string placesText(const std::vector<AscPlace>& places);

// A canonical field's value: character data unquoted, a null as nullopt-like flag.
bool canonicalNull(const std::string& field);
std::string unquoteCanonical(const std::string& field);
std::string quoteCanonical(const std::string& text);

}  // namespace kvtgen
