// The message catalogue: message texts by number, with inserts, in UTF-8.
//
// A catalogue is the text file "<stem>.msg" in the catalogue folder, where
// <stem> is the catalogue name without folder and extension ("kvttkl.mo"
// reads "kvttkl.msg"). The folder is $ZQ_MSG_DIR, else the folder the build
// was configured with (the repository's msg/ unless set otherwise).
//
// File format, one message per line:
//   # comment            (blank lines and lines starting with # are skipped)
//   9160 The value "%1" could not be read ...
// The number, one blank, then the text. A line may also start with a
// 5-character SQLSTATE of digits and capital letters in place of the number
// (the SQLSTATE texts of "kvtstate.mo"). In the text "\n" is a line break,
// "\t" a tab and "\\" a backslash; %1 to %12 take the inserts and %% is a
// percent sign. A number given twice keeps its last text.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kvt {

inline constexpr int kMaxInserts = 12;

// The folder the catalogues are read from.
std::string catalogueFolder();

// The text of message `number` of the named catalogue with its inserts in
// place, cut to at most maxBytes bytes on a character boundary. A reference
// to an insert beyond those given stays as written. Never fails: an unknown
// number or a missing catalogue gives a fixed text that names the number,
// the catalogue and the inserts.
std::string formatMessage(std::string_view catalogue, int number,
                          std::span<const std::string_view> inserts, std::size_t maxBytes);

// Whether the named catalogue holds a text for message `number`.
bool hasMessage(std::string_view catalogue, int number);

// The text that the named catalogue holds under the 5-character SQLSTATE
// `state`, with its inserts in place; nothing when it holds none.
std::optional<std::string> formatStateMessage(std::string_view catalogue, std::string_view state,
                                              std::span<const std::string_view> inserts);

// Cuts UTF-8 text to at most maxBytes bytes without splitting a character.
void cutUtf8(std::string& text, std::size_t maxBytes);

// Reads one line of a catalogue file: true with the number and the unescaped
// text for a message line; false for a comment, a blank or a malformed line.
bool parseCatalogueLine(std::string_view line, int& number, std::string& text);

// Reads one line of a catalogue file that starts with an SQLSTATE: true with
// the state and the unescaped text; false for any other line.
bool parseStateLine(std::string_view line, std::string& state, std::string& text);

}  // namespace kvt
