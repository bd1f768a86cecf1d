// The value encodings of the tag language, and the forms in which a reader
// takes a parameter's value.
//
// A value may hold a parenthesis only quoted, as "'('" or "')'", and a line
// feed or a tab only as ":NL. " or ":TAB. " (each with its blank), so that a
// parameter stays on one line and its parentheses nest. Nothing else is
// escaped: a carriage return is written as it is. The writer quotes
// parentheses first, then escapes line breaks; decoding the result gives the
// text back, for any text that does not itself hold ":NL. " or ":TAB. "
// (those read back as a line feed and a tab: the language has no way to
// write them literally).
//
// Each function changes the string in place and returns it.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>

#include "ZQSTRING.h"

// Encoders. "(" becomes "'('", then ")" becomes "')'".
ZQSTRING& tag_escape_parens(ZQSTRING& value);
// A line feed becomes ":NL. ", then a tab becomes ":TAB. ".
ZQSTRING& tag_escape_newlines(ZQSTRING& value);

// True when text holds a quoted parenthesis, "'('" or "')'", at pos: the
// group that the parameter grammar steps over whole.
bool tag_quoted_paren_at(std::u16string_view text, std::size_t pos);

// Decoders. "'('" becomes "(", then "')'" becomes ")".
ZQSTRING& tag_unescape_parens(ZQSTRING& value);
// The import's name for tag_unescape_parens.
inline ZQSTRING& unquote_parens(ZQSTRING& value) { return tag_unescape_parens(value); }
// ":NL. " becomes a line feed, then ":TAB. " becomes a tab.
ZQSTRING& decode_escapes(ZQSTRING& value);
// A name as a key value or a NAME parameter holds it (the long-text form,
// so that a name may hold parentheses, line feeds and tabs): parentheses
// unquoted, then line breaks and tabs decoded.
inline ZQSTRING& decode_name(ZQSTRING& value) { return decode_escapes(unquote_parens(value)); }

// The forms in which the import takes a parameter's value.
enum class ValueForm {
    Raw,       // the text as read
    Text,      // parentheses unquoted
    LongText,  // parentheses unquoted and line breaks and tabs decoded
    Number,    // a decimal number: blanks, a sign and the leading digits; 0 without digits
    Flag,      // 1 for "Y" exactly, else 0
};

// A value in its form: a text for Raw, Text and LongText, a number for
// Number and Flag.
using TagValue = std::variant<ZQSTRING, long>;

TagValue decode_value(const ZQSTRING& value, ValueForm form);
