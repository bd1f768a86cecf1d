// Reading the compiler's inputs: the keyword list (one keyword a line, by
// number from 0; '#' begins a comment) and the grammar sources.
//
// Grammar source, one file or several read in order:
//   # a comment, to the end of the line
//   action @name @other ;          declares actions, numbered in this order
//   name = alternative | ... ;     a rule; the first rule read is nonterminal 0
// An alternative is one or more items:
//   WORD          a keyword of the list (upper case letters, digits, _)
//   '('           a keyword given by its text (the one-character keywords)
//   <word> <sep> <end> <dstring> <sstring>   a token class
//   @name         an action
//   name          a rule (lower case letters, digits, _)
//   ( ... )       a group of alternatives
//   [ ... ]       an optional group
//   { ... }       a group repeated zero or more times
#pragma once

#include <string>

#include "grammar.h"

namespace grammarc {

// Reads the keyword list from `text` (its file name for diagnostics).
KeywordList readKeywords(const std::string& file, const std::string& text, Diagnostics& diagnostics);

// Reads one grammar source into `sources`; the file's name is appended to
// sources.files (diagnostics must have been made over that vector).
void readGrammar(const std::string& file, const std::string& text, Sources& sources, Diagnostics& diagnostics);

// The token classes of the sources and their codes; -1 for another name.
int tokenClassCode(const std::string& name);

}  // namespace grammarc
