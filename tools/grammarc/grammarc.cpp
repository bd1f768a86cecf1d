// grammarc: the grammar compiler, a host program run at build time.
//
//   grammarc --prefix P --keywords FILE --header OUT.h --source OUT.cpp
//            [--buckets N] [--expect WORD=NUMBER]... [GRAMMAR...]
//
// Reads the keyword list and the grammar sources (grammarreader.h), checks
// and lowers them (grammartables.h) and writes the tables (grammarwriter.h);
// each --expect makes the build fail unless WORD has that number. Prints the
// table sizes; on a refusal prints every diagnostic as "file:line: text" on
// standard error, writes nothing and exits with 1 (2 for a usage error).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "grammarreader.h"
#include "grammartables.h"
#include "grammarwriter.h"

namespace {

struct Arguments {
    std::string prefix, keywords, header, source;
    int buckets = 1627;
    std::vector<std::pair<std::string, int>> expect;
    std::vector<std::string> grammars;
};

[[noreturn]] void usage(const std::string& why) {
    std::cerr << "grammarc: " << why
              << "\nusage: grammarc --prefix P --keywords FILE --header OUT.h --source OUT.cpp"
                 " [--buckets N] [--expect WORD=NUMBER]... [GRAMMAR...]\n";
    std::exit(2);
}

Arguments parse(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--prefix") a.prefix = value();
        else if (arg == "--keywords") a.keywords = value();
        else if (arg == "--header") a.header = value();
        else if (arg == "--source") a.source = value();
        else if (arg == "--buckets") a.buckets = std::atoi(value().c_str());
        else if (arg == "--expect") {
            const std::string e = value();
            const size_t eq = e.find('=');
            if (eq == std::string::npos || eq == 0) usage("--expect takes WORD=NUMBER: " + e);
            a.expect.emplace_back(e.substr(0, eq), std::atoi(e.c_str() + eq + 1));
        } else if (arg.rfind("--", 0) == 0) usage("unknown option " + arg);
        else a.grammars.push_back(arg);
    }
    if (a.prefix.empty() || a.keywords.empty() || a.header.empty() || a.source.empty())
        usage("--prefix, --keywords, --header and --source are required");
    if (a.buckets < 1) usage("--buckets must be 1 or more");
    return a;
}

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// Writes `text` unless the file holds it already, so that an unchanged
// grammar rebuilds nothing.
bool writeFile(const std::string& path, const std::string& text) {
    std::string old;
    if (readFile(path, old) && old == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::string fileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace grammarc;
    const Arguments args = parse(argc, argv);
    Sources sources;
    Diagnostics diagnostics(sources.files);
    std::string text;
    if (!readFile(args.keywords, text)) usage("cannot read " + args.keywords);
    const KeywordList keywords = readKeywords(args.keywords, text, diagnostics);
    for (const auto& [word, number] : args.expect) {
        const int found = keywords.numberOf(word);
        if (found != number)
            diagnostics.error(args.keywords, found < 0 ? 1 : keywords.lines[found],
                              word + " is number " + std::to_string(found) + ", expected " + std::to_string(number));
    }
    for (const std::string& g : args.grammars) {
        if (!readFile(g, text)) usage("cannot read " + g);
        readGrammar(g, text, sources, diagnostics);
    }
    const Tables tables = compileGrammar(sources, keywords, diagnostics);
    if (diagnostics.failed()) {
        for (const std::string& m : diagnostics.messages()) std::cerr << m << "\n";
        std::cerr << "grammarc: " << diagnostics.messages().size() << " refusal(s), nothing written\n";
        return 1;
    }
    Output output{args.prefix, fileName(args.header), args.buckets, {fileName(args.keywords)}};
    for (const std::string& g : args.grammars) output.inputs.push_back(fileName(g));
    if (!writeFile(args.header, writeHeader(output, tables, keywords)) ||
        !writeFile(args.source, writeSource(output, tables, keywords))) {
        std::cerr << "grammarc: cannot write " << args.header << " or " << args.source << "\n";
        return 1;
    }
    const BucketUse use = bucketUse(keywords, args.buckets);
    std::printf("grammarc: %s: %zu nodes, %zu rules, %zu actions, %zu keywords in %d buckets"
                " (%d used, longest chain %d)\n",
                args.prefix.c_str(), tables.nodes.size(), tables.rules.size(), tables.actions.size(),
                keywords.words.size(), args.buckets, use.used, use.longestChain);
    return 0;
}
