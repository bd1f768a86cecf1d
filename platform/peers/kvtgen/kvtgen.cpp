// kvtgen: seeded load input from a table definition.
//   kvtgen --schema <file> --seed <n> --rows <n> --format ixf [--bad-rate <p>]
//          [--ixf-version 1|2] [--max-record <n>] [--app-records]
//          [--split-files <n>] [--long-records] [--lob-files] --out <stem>
// Writes <stem>.ixf (or <stem>.001.ixf ... with --split-files), and beside
// it <stem>.oracle.csv (the good rows, canonical CSV) and <stem>.bad (the
// rows made wrong and the code the reader must give), with --lob-files the
// LOB files the values name beside it. Exit status 0, 1 for
// a usage error, 2 for a failure (the reason on standard error).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "generator.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "kvtgen: %s\nusage: kvtgen --schema <file> --seed <n> --rows <n> --format ixf [--bad-rate <p>]\n"
                 "       [--ixf-version 1|2] [--max-record <n>] [--app-records] [--split-files <n>]\n"
                 "       [--long-records] [--lob-files] --out <stem>\n",
                 why);
    return 1;
}

bool number(const char* text, long long low, long long high, long long* value) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno || end == text || *end || v < low || v > high) return false;
    *value = v;
    return true;
}

bool writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    kvtgen::GenOptions options;
    std::string schemaFile, stem, format;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long long v = 0;
        if (a == "--app-records") options.appRecords = true;
        else if (a == "--lob-files") options.lobFiles = true;
        else if (a == "--long-records") options.longRecords = true;
        else if (!hasValue) return usage(("a value is missing after " + a).c_str());
        else if (a == "--schema") schemaFile = argv[++i];
        else if (a == "--out") stem = argv[++i];
        else if (a == "--format") format = argv[++i];
        else if (a == "--seed" && number(argv[++i], 0, INT64_MAX, &v)) options.seed = uint64_t(v);
        else if (a == "--rows" && number(argv[++i], 0, 100000000, &v)) options.rows = v;
        else if (a == "--ixf-version" && number(argv[++i], 1, 2, &v)) options.version = int32_t(v);
        else if (a == "--max-record" && number(argv[++i], 16, 32771, &v)) options.maxRecord = int32_t(v);
        else if (a == "--split-files" && number(argv[++i], 1, 999, &v)) options.splitFiles = int32_t(v);
        else if (a == "--bad-rate") {
            char* end = nullptr;
            options.badRate = std::strtod(argv[++i], &end);
            if (*end || options.badRate < 0 || options.badRate > 1) return usage("--bad-rate takes 0 to 1");
        } else return usage(("what is " + a + "?").c_str());
    }
    if (schemaFile.empty() || stem.empty()) return usage("--schema and --out are needed");
    if (format != "ixf") return usage("--format ixf is the one format");
    std::ifstream in(schemaFile, std::ios::binary);
    if (!in) return std::fprintf(stderr, "kvtgen: cannot read %s\n", schemaFile.c_str()), 2;
    std::stringstream text;
    text << in.rdbuf();
    kvtgen::TableModel table;
    std::string why;
    if (!kvtgen::readSchema(text.str(), table, why)) return std::fprintf(stderr, "kvtgen: %s\n", why.c_str()), 2;
    kvtgen::Generated generated;
    if (!kvtgen::generate(table, options, generated, why)) return std::fprintf(stderr, "kvtgen: %s\n", why.c_str()), 2;
    bool ok = true;
    if (generated.files.size() == 1) {
        ok = writeFile(stem + ".ixf", generated.files[0]);
    } else {
        for (size_t f = 0; f < generated.files.size(); ++f) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".%03zu.ixf", f + 1);
            ok = ok && writeFile(stem + suffix, generated.files[f]);
        }
    }
    ok = ok && writeFile(stem + ".oracle.csv", generated.oracle) && writeFile(stem + ".bad", generated.bad);
    // The LOB files beside the stem, in its folder.
    const size_t slash = stem.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : stem.substr(0, slash + 1);
    for (const auto& [name, bytes] : generated.lobFiles) ok = ok && writeFile(folder + name, bytes);
    if (!ok) return std::fprintf(stderr, "kvtgen: cannot write the files of %s\n", stem.c_str()), 2;
    return 0;
}
