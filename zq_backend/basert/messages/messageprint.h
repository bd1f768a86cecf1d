// The printed dump of a message: where it goes and how its lines look.
//
// The destination text chooses the output: "" the standard output in the
// file form, "COUT" the standard output in the console form, any other text
// a file appended to in the file form (created 0600, never through a
// symbolic link: logdir.h). A file that cannot be opened gets nothing. The two forms differ only in labels and layout; both end up on
// the process's standard output unless a file is named.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ZQSTRING.h"
#include "masking.h"

class ZQBaseMessage;

// The name of the debug dump file (relative: the current folder) and of the
// fallback file of undelivered log messages (in the log folder).
inline constexpr const char* kDumpFileName = "HUBLOGGERC.LOG";

class MessagePrint {
public:
    explicit MessagePrint(const ZQSTRING& destination);
    ~MessagePrint();
    MessagePrint(const MessagePrint&) = delete;
    MessagePrint& operator=(const MessagePrint&) = delete;

    bool usable() const { return console_ || file_ != nullptr; }
    bool console() const { return console_; }

    // Writes the text as it stands.
    void write(std::string_view text);
    // One field. Console form: the label, the value, a line end. File form:
    // the file text with the value in place of its placeholder ("%d", "%s").
    void field(std::string_view consoleLabel, std::string_view fileText, std::string_view value);

private:
    bool console_ = false;
    bool ownFile_ = false;
    std::FILE* file_ = nullptr;
};

// One line of a kind's block: its label, its value, and the console form's
// label where that differs.
struct PrintRow {
    std::string label;
    std::string value;
    std::string consoleLabel = {};
};

// "======>>>>>> START <KIND> Message Class <<<<<<======", one line per row
// (the label right-aligned to the longest, " : ", the value), then the END
// banner; in the console form every line begins with a tab.
void printBlock(MessagePrint& out, std::string_view kind, const std::vector<PrintRow>& rows);

// The start line, each row as its label (padded as it stands) and value,
// then the end line (none when empty): the layout of the log and
// work-in-progress blocks.
void printLines(MessagePrint& out, std::string_view start,
                const std::vector<std::pair<const char*, std::string>>& rows, std::string_view end);

// The 8-bit (UTF-8) form of a text, for printing, with the password of any
// connect string in it masked (printConnectStr): a comment, a statement or a
// command may quote one.
inline std::string printed(const ZQSTRING& text) { return printConnectStr(text); }
inline std::string printed(long number) { return std::to_string(number); }
// An unsigned 32-bit field (message id, ports, edition number) as unsigned,
// whatever the width of long: a value above 2^31 never prints negative.
inline std::string printedUnsigned(std::uint32_t number) { return std::to_string(number); }
// The one-line summary of a message that the transport traces, verb "sending"
// or "received": "<bv>... <verb> mt/ct/cst <type>/<command>/<sub-command> rc
// <code>/<secondary> Orig/Dest <origin port>/<destination port>".
std::string summaryLine(const ZQBaseMessage& message, std::string_view verb);
// A buffer address as trace lines show it.
std::string pointerText(const void* pointer);

// Appends the line to the named file; false when it cannot be opened.
bool appendLine(const std::string& path, std::string_view text);
