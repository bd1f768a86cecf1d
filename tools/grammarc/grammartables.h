// Lowering a grammar to the engine's tables, with the checks that refuse a
// grammar the engine would walk wrongly.
//
// Rules are numbered in the order read (nonterminal 0 first), then every
// group ( ), [ ] and { } becomes a rule of its own after them, in the order
// met; a rule whose whole body is one ( ) or [ ] group takes the group's
// alternatives itself. Nodes are laid out rule by rule, alternative by
// alternative, item by item: next links the items, the first node of an
// alternative links the next alternative, the first nodes of an optional
// group's alternatives have flag 0, and a repeated group is one node whose
// next is itself and whose alternative is the item after it.
//
// Refused, each with its file and line: a keyword that the list lacks, a
// rule that is not defined, an action that is not declared, a rule defined
// or an action declared twice, an alternative that earlier ones always take
// (every token it can begin with, or any token: one that begins with a
// repetition or an optional rule), and a rule that can loop without
// consuming a token (calling itself before a token, or repeating something
// that matches nothing); and tables too large for 16-bit node numbers.
#pragma once

#include "grammar.h"

namespace grammarc {

Tables compileGrammar(const Sources& sources, const KeywordList& keywords, Diagnostics& diagnostics);

}  // namespace grammarc
