// The list of every native of the bound Java classes (java/natives.txt) and
// the natives that javac's headers declare, read into one form so that the
// two can be compared both ways.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace qmdjnitest {

// One native: the class in JNI form ("kvt_zq_qmd/QMDDIRBase"), the method and
// its JNI signature ("(Ljava/lang/String;)Lkvt_zq_com/ZQRC;").
struct NativeEntry {
    std::string className;
    std::string method;
    std::string signature;
    auto operator<=>(const NativeEntry&) const = default;
    std::string text() const { return className + " " + method + " " + signature; }
};

struct NativeList {
    std::set<NativeEntry> natives;
    std::set<NativeEntry> own;         // the lines marked "own": the binding's additions
    std::vector<std::string> faults;   // malformed or repeated lines, by line number
};

// natives.txt: "class method signature" or "class method signature own" a
// line; "#" comments and blank lines skipped.
NativeList parseNativeList(const std::string& text);
NativeList readNativeList(const std::filesystem::path& file);

// The natives declared in one header that javac writes: its "Class:",
// "Method:" and "Signature:" comment lines, the class's "_" taken back to
// "/" after the package.
std::set<NativeEntry> parseNativeHeader(const std::string& text);
std::set<NativeEntry> readNativeHeaders(const std::filesystem::path& folder);

// "listed only: ..." for a listed native that no header declares, "declared
// only: ..." for a declared one that the list lacks; empty when they agree.
std::vector<std::string> compareNatives(const NativeList& listed, const std::set<NativeEntry>& declared);

// The classes that the list names, in JNI form, sorted.
std::set<std::string> listedClasses(const NativeList& list);

}  // namespace qmdjnitest
