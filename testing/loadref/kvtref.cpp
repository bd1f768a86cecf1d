// kvtref: the reference harness for scripts.
//   kvtref postgres|sqlite --schema <file> --del <file> [--coldel <c>] [--chardel <c>] [--work <folder>]
//     prints the rows the engine read from the file, in canonical CSV;
//   kvtref postgres|sqlite --schema <file> --asc <file> --pos <file> [--striptblanks] [--work <folder>]
//     the same of a positional file whose places ("start end nullIndicator"
//     a column, as kvtgen writes them) the engine cuts itself;
//   kvtref compare <expected> <actual> [--multiset]
//     exit 0 when the texts hold the same rows, else 3 and the first difference.
// Exit status 1 for a usage error, 2 for a failure (the reason on standard error).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "loadref.h"

namespace {

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "kvtref: %s\nusage: kvtref postgres|sqlite --schema <file> --del <file> [--coldel <c>] "
                 "[--chardel <c>] [--work <folder>]\n       kvtref postgres|sqlite --schema <file> --asc <file> "
                 "--pos <file> [--striptblanks] [--work <folder>]\n       kvtref compare <expected> <actual> "
                 "[--multiset]\n",
                 why.c_str());
    return 1;
}

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage("what to do?");
    const std::string what = argv[1];
    if (what == "compare") {
        if (argc < 4) return usage("compare takes two files");
        std::string a, b;
        if (!readFile(argv[2], a) || !readFile(argv[3], b)) return std::fprintf(stderr, "kvtref: cannot read\n"), 2;
        const bool multiset = argc > 4 && std::string(argv[4]) == "--multiset";
        const loadref::Comparison c = loadref::compareCanonical(a, b, multiset);
        if (c.equal) return 0;
        std::fprintf(stderr, "%s\n", c.firstDifference.c_str());
        return 3;
    }
    if (what != "postgres" && what != "sqlite") return usage("what is " + what + "?");
    std::string schemaFile, delFile, ascFile, posFile, work = ".";
    bool stripBlanks = false;
    loadref::DelDialect dialect;
    for (int i = 2; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--striptblanks") {
            stripBlanks = true, --i;
            continue;
        }
        if (i + 1 >= argc) return usage(a + " takes a value");
        const std::string v = argv[i + 1];
        if (a == "--schema") schemaFile = v;
        else if (a == "--del") delFile = v;
        else if (a == "--asc") ascFile = v;
        else if (a == "--pos") posFile = v;
        else if (a == "--work") work = v;
        else if ((a == "--coldel" || a == "--chardel") && v.size() == 1) (a == "--coldel" ? dialect.colDel : dialect.charDel) = v[0];
        else return usage("what is " + a + "?");
    }
    std::string schema;
    if (schemaFile.empty() || (delFile.empty() == ascFile.empty()) || (!ascFile.empty() && posFile.empty()))
        return usage("--schema and --del, or --schema, --asc and --pos are needed");
    if (!readFile(schemaFile, schema)) return std::fprintf(stderr, "kvtref: cannot read %s\n", schemaFile.c_str()), 2;
    loadref::Result r;
    if (!ascFile.empty()) {
        std::string text;
        if (!readFile(posFile, text)) return std::fprintf(stderr, "kvtref: cannot read %s\n", posFile.c_str()), 2;
        std::istringstream in(text);
        std::vector<loadref::AscPlace> places;
        for (loadref::AscPlace p; in >> p.start >> p.end >> p.nullIndicator;) places.push_back(p);
        r = what == "postgres" ? loadref::postgresAscCanonical(schema, ascFile, places, stripBlanks, work)
                               : loadref::sqliteAscCanonical(schema, ascFile, places, stripBlanks, work);
    } else {
        r = what == "postgres" ? loadref::postgresCanonical(schema, delFile, dialect, work)
                               : loadref::sqliteCanonical(schema, delFile, dialect, work);
    }
    if (!r.ok) return std::fprintf(stderr, "kvtref: %s\n", r.why.c_str()), 2;
    std::fwrite(r.canonical.data(), 1, r.canonical.size(), stdout);
    return 0;
}
