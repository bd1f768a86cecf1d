// Writing the tables as C++: a header that declares them (counts, the rule,
// action and keyword numbers by name, the clp_act_<name> action routines
// and <prefix>_install) and a source that defines them as constant data,
// with the keyword table in the engine's format: one sqlags_symbol a
// keyword in number order, the buckets that sqlags_hasher gives for each
// text and the bucket count, the number index, the descriptor and the
// symbol-table record.
#pragma once

#include <string>

#include "grammar.h"

namespace grammarc {

struct Output {
    std::string prefix;        // names the generated objects: <prefix>_nodes, <prefix>_install, ...
    std::string headerName;    // the header's file name, which the source includes
    int bucketCount = 1627;
    std::vector<std::string> inputs;  // named in the files' first line
};

// What the keyword buckets came to.
struct BucketUse {
    int used = 0;
    int longestChain = 0;
};

BucketUse bucketUse(const KeywordList& keywords, int bucketCount);
std::string writeHeader(const Output& output, const Tables& tables, const KeywordList& keywords);
std::string writeSource(const Output& output, const Tables& tables, const KeywordList& keywords);
// The identifier part of a keyword's enumerator: the word, or a name for a mark.
std::string keywordIdentifier(const std::string& word);

}  // namespace grammarc
