// kvtgen: seeded load input from a table definition.
//   kvtgen --schema <file> --seed <n> --rows <n> --format ixf|del|asc [--bad-rate <p>]
//          [--split-files <n>] --out <stem>
//   DEL and ASC: [--dup-keys <p>] (a row's first column repeats an earlier row's, share p)
//   IXF:   [--ixf-version 1|2] [--max-record <n>] [--app-records] [--long-records] [--lob-files]
//   DEL:   [--coldel <c>] [--chardel <c>] [--decpt <c>] [--nochardel] [--keepblanks]
//          [--delprioritychar] [--crlf] [--implieddecimal] [--csv-subset]
//          [--dateformat <layout>] [--timeformat <layout>] [--timestampformat <layout>]
//          [--lobsinfile | --lob-locations] [--eof-chars]
//   ASC:   [--reclen] [--crlf] [--binarynumerics] [--packeddecimal] [--zoneddecimal]
//          [--striptblanks] [--lobsinfile] [--eof-chars]
// Writes <stem>.ixf, <stem>.del or <stem>.asc (or <stem>.001.<kind> ...
// with --split-files), and beside it <stem>.oracle.csv (the good rows,
// canonical CSV) and <stem>.bad (the rows made wrong and the code the
// reader must give); an ASC file also gets <stem>.pos (per column its
// start, end and null-indicator position); with --lobsinfile the CLOB and
// BLOB values (DEL: also DBCLOB, in UTF-16) go to LOB files in the stem's folder
// ("lob.<row>.<column>", or for DEL the shared "lobs.dat" named as
// 'name.offset.length/'); with --lob-files an IXF file's LOB values go to
// the LOB files they name. --eof-chars puts end-of-file characters (26)
// into character data, which the readers load as data.
// Exit status 0, 1 for a usage error, 2 for a failure (the reason on
// standard error).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generator.h"
#include "textwriter.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "kvtgen: %s\nusage: kvtgen --schema <file> --seed <n> --rows <n> --format ixf|del|asc\n"
                 "       [--bad-rate <p>] [--split-files <n>] --out <stem> and the options of the format\n",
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
    kvtgen::DelOptions del;
    kvtgen::AscOptions asc;
    std::string schemaFile, stem, format;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long long v = 0;
        if (a == "--app-records") options.appRecords = true;
        else if (a == "--lob-files") options.lobFiles = true;
        else if (a == "--long-records") options.longRecords = true;
        else if (a == "--nochardel") del.noCharDel = true;
        else if (a == "--keepblanks") del.keepBlanks = true;
        else if (a == "--delprioritychar") del.delPriorityChar = true;
        else if (a == "--crlf") del.crlf = asc.crlf = true;
        else if (a == "--implieddecimal") del.impliedDecimal = true;
        else if (a == "--csv-subset") del.csvSubset = true;
        else if (a == "--lobsinfile") del.lobsInFile = asc.lobsInFile = true;
        else if (a == "--eof-chars") del.eofChars = asc.eofChars = true;
        else if (a == "--lob-locations") del.lobsInFile = del.lobLocations = true;
        else if (a == "--reclen") asc.recLen = true;
        else if (a == "--binarynumerics") asc.binaryNumerics = true;
        else if (a == "--packeddecimal") asc.packedDecimal = true;
        else if (a == "--zoneddecimal") asc.zonedDecimal = true;
        else if (a == "--striptblanks") asc.stripBlanks = true;
        else if (!hasValue) return usage(("a value is missing after " + a).c_str());
        else if (a == "--schema") schemaFile = argv[++i];
        else if (a == "--out") stem = argv[++i];
        else if (a == "--format") format = argv[++i];
        else if (a == "--coldel" || a == "--chardel" || a == "--decpt") {
            const std::string c = argv[++i];
            if (c.size() != 1) return usage((a + " takes one character").c_str());
            (a == "--coldel" ? del.colDel : a == "--chardel" ? del.charDel : del.decPt) = c[0];
        } else if (a == "--dateformat") del.dateFormat = argv[++i];
        else if (a == "--timeformat") del.timeFormat = argv[++i];
        else if (a == "--timestampformat") del.timestampFormat = argv[++i];
        else if (a == "--seed" && number(argv[++i], 0, INT64_MAX, &v)) options.seed = uint64_t(v);
        else if (a == "--rows" && number(argv[++i], 0, 100000000, &v)) options.rows = v;
        else if (a == "--ixf-version" && number(argv[++i], 1, 2, &v)) options.version = int32_t(v);
        else if (a == "--max-record" && number(argv[++i], 16, 32771, &v)) options.maxRecord = int32_t(v);
        else if (a == "--split-files" && number(argv[++i], 1, 999, &v)) options.splitFiles = int32_t(v);
        else if (a == "--long-lengths") {
            // A comma-separated list of value lengths.
            std::string list = argv[++i];
            for (size_t at = 0; at <= list.size();) {
                const size_t end = std::min(list.find(',', at), list.size());
                if (!number(list.substr(at, end - at).c_str(), 0, 100000000, &v))
                    return usage("--long-lengths takes lengths separated by commas");
                options.longLengths.push_back(v);
                at = end + 1;
            }
        }
        else if (a == "--bad-rate") {
            char* end = nullptr;
            options.badRate = std::strtod(argv[++i], &end);
            if (*end || options.badRate < 0 || options.badRate > 1) return usage("--bad-rate takes 0 to 1");
        } else if (a == "--dup-keys") {
            char* end = nullptr;
            options.dupKeyRate = std::strtod(argv[++i], &end);
            if (*end || options.dupKeyRate < 0 || options.dupKeyRate > 1) return usage("--dup-keys takes 0 to 1");
        } else return usage(("what is " + a + "?").c_str());
    }
    if (schemaFile.empty() || stem.empty()) return usage("--schema and --out are needed");
    if (format != "ixf" && format != "del" && format != "asc") return usage("--format takes ixf, del or asc");
    if (format == "ixf" && options.dupKeyRate > 0) return usage("--dup-keys is for DEL and ASC files");
    std::ifstream in(schemaFile, std::ios::binary);
    if (!in) return std::fprintf(stderr, "kvtgen: cannot read %s\n", schemaFile.c_str()), 2;
    std::stringstream text;
    text << in.rdbuf();
    kvtgen::TableModel table;
    std::string why;
    if (!kvtgen::readSchema(text.str(), table, why)) return std::fprintf(stderr, "kvtgen: %s\n", why.c_str()), 2;
    std::vector<std::string> files;
    std::string oracle, bad, places;
    std::vector<std::pair<std::string, std::string>> lobFiles;
    if (format == "ixf") {
        kvtgen::Generated generated;
        if (!kvtgen::generate(table, options, generated, why)) return std::fprintf(stderr, "kvtgen: %s\n", why.c_str()), 2;
        files = generated.files, oracle = generated.oracle, bad = generated.bad;
        lobFiles = generated.lobFiles;
    } else {
        kvtgen::TextGenerated generated;
        const bool made = format == "del" ? kvtgen::generateDel(table, options, del, generated, why)
                                          : kvtgen::generateAsc(table, options, asc, generated, why);
        if (!made) return std::fprintf(stderr, "kvtgen: %s\n", why.c_str()), 2;
        files = generated.files, oracle = generated.oracle, bad = generated.bad;
        places = kvtgen::placesText(generated.places);
        lobFiles = generated.lobFiles;
    }
    bool ok = true;
    if (files.size() == 1) {
        ok = writeFile(stem + "." + format, files[0]);
    } else {
        for (size_t f = 0; f < files.size(); ++f) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".%03zu.", f + 1);
            ok = ok && writeFile(stem + suffix + format, files[f]);
        }
    }
    if (format == "asc") ok = ok && writeFile(stem + ".pos", places);
    // LOB files beside the stem, in its folder.
    const size_t slash = stem.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
    for (const auto& [name, bytes] : lobFiles) ok = ok && writeFile(folder + name, bytes);
    ok = ok && writeFile(stem + ".oracle.csv", oracle) && writeFile(stem + ".bad", bad);
    if (!ok) return std::fprintf(stderr, "kvtgen: cannot write the files of %s\n", stem.c_str()), 2;
    return 0;
}
