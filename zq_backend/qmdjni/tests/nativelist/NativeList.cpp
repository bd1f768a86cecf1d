/*
 * Brings the hand-kept list and the generated headers into sets of the same NativeEntry and
 * compares them both ways. Bad list lines do not stop the reading: they are gathered as faults,
 * and compareNatives() puts them ahead of the differences, so one empty result means a well-formed
 * list that agrees with the headers. The headers are read by their comment lines, not by the C
 * declarations.
 */
#include "NativeList.h"

#include <fstream>
#include <map>
#include <sstream>

namespace qmdjnitest {
namespace {

// A file that cannot be opened reads as empty: a missing list has no faults, but then each
// declared native comes out as "declared only".
std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "kvt_zq_qmd_QMDDIRBase" -> "kvt_zq_qmd/QMDDIRBase": the two packages have
// underscores of their own, the class names after them none that matters.
std::string classFromHeaderName(const std::string& name) {
    for (const char* package : {"kvt_zq_com_", "kvt_zq_qmd_"}) {
        const std::string prefix = package;
        // The prefix without its last "_" is the package. A name from another package is returned
        // unchanged, without a "/".
        if (name.starts_with(prefix)) return prefix.substr(0, prefix.size() - 1) + "/" + name.substr(prefix.size());
    }
    return name;
}

std::string afterLabel(const std::string& line, const std::string& label) {
    const auto at = line.find(label);
    if (at == std::string::npos) return {};
    std::istringstream rest(line.substr(at + label.size()));
    std::string word;
    rest >> word;
    return word;
}

}  // namespace

NativeList parseNativeList(const std::string& text) {
    NativeList list;
    std::istringstream lines(text);
    std::string line;
    // Skipped lines are counted too, so that the number in a fault is the line's place in the
    // file.
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.empty() || line.front() == '#') continue;
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        // "a/B run ()V own" has four words and goes to the own set; with any other fourth word the
        // line is a fault.
        const bool own = fields.size() == 4 && fields[3] == "own";
        if ((fields.size() != 3 && !own) || fields[0].find('/') == std::string::npos || !fields[2].starts_with("(")) {
            list.faults.push_back("line " + std::to_string(number) + ": not \"class method signature [own]\": " + line);
            continue;
        }
        NativeEntry entry{fields[0], fields[1], fields[2]};
        // Both sets are searched, so a native listed once plain and once as "own" is a repeat. The
        // first entry stays, and the two sets never share one.
        if (list.natives.contains(entry) || list.own.contains(entry)) {
            list.faults.push_back("line " + std::to_string(number) + ": listed twice: " + entry.text());
            continue;
        }
        (own ? list.own : list.natives).insert(std::move(entry));
    }
    return list;
}

NativeList readNativeList(const std::filesystem::path& file) { return parseNativeList(readWhole(file)); }

std::set<NativeEntry> parseNativeHeader(const std::string& text) {
    std::set<NativeEntry> declared;
    std::istringstream lines(text);
    NativeEntry entry;
    for (std::string line; std::getline(lines, line);) {
        // The three lines come in this order before each declaration, and the signature completes
        // the entry. Starting a new entry at "Class:" clears the method, so that a signature
        // cannot join the method of an earlier declaration.
        if (line.find(" * Class:") == 0) entry = {classFromHeaderName(afterLabel(line, "Class:")), {}, {}};
        else if (line.find(" * Method:") == 0) entry.method = afterLabel(line, "Method:");
        else if (line.find(" * Signature:") == 0) {
            entry.signature = afterLabel(line, "Signature:");
            if (!entry.className.empty() && !entry.method.empty()) declared.insert(entry);
        }
    }
    return declared;
}

std::set<NativeEntry> readNativeHeaders(const std::filesystem::path& folder) {
    std::set<NativeEntry> declared;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        if (file.path().extension() != ".h") continue;
        declared.merge(parseNativeHeader(readWhole(file.path())));
    }
    return declared;
}

std::vector<std::string> compareNatives(const NativeList& listed, const std::set<NativeEntry>& declared) {
    std::vector<std::string> differences = listed.faults;
    auto isListed = [&](const NativeEntry& e) { return listed.natives.contains(e) || listed.own.contains(e); };
    // The "own" entries must be declared in a header just like the others.
    for (const auto* set : {&listed.natives, &listed.own})
        for (const auto& entry : *set)
            if (!declared.contains(entry)) differences.push_back("listed only: " + entry.text());
    for (const auto& entry : declared)
        if (!isListed(entry)) differences.push_back("declared only: " + entry.text());
    return differences;
}

std::set<std::string> listedClasses(const NativeList& list) {
    std::set<std::string> classes;
    for (const auto* set : {&list.natives, &list.own})
        for (const auto& entry : *set) classes.insert(entry.className);
    return classes;
}

}  // namespace qmdjnitest
