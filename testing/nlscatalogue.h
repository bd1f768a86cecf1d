// Checks of the message ids that the metadata library stores as texts
// (enumTable::NLSLoadResString: names, descriptions, configuration values)
// against the shipped text catalogue msg/kvttklt.msg. Each id list stays
// beside the code that uses it; a test turns it into uses with the limit of
// the field the text is stored in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "catalogue.h"

namespace zqtest {

inline constexpr const char* kNlsCatalogue = "kvttklt.mo";
inline constexpr std::size_t kNameBytes = 80;          // a name (DIRBase::setName)
inline constexpr std::size_t kDescriptionBytes = 254;  // a short description

// One use of a message id: where its text is stored, and that field's limit
// in bytes of UTF-8.
struct TextUse {
    std::int32_t id = 0;
    std::size_t maxBytes = 0;
    std::string where;
};

// The shipped text of a message: ZQ_MSG_DIR is unset, so the configured
// catalogue folder is read.
inline std::string shippedText(std::int32_t id) {
    unsetenv("ZQ_MSG_DIR");
    return kvt::formatMessage(kNlsCatalogue, id, {}, 4096);
}

// "<where>: message <id> has no text" or "... is <n> bytes, more than <limit>"
// for every use that the shipped catalogue does not serve.
inline std::vector<std::string> textsNotFitting(std::span<const TextUse> uses) {
    unsetenv("ZQ_MSG_DIR");
    std::vector<std::string> faults;
    for (const TextUse& u : uses) {
        const std::string head = u.where + ": message " + std::to_string(u.id);
        if (!kvt::hasMessage(kNlsCatalogue, u.id)) {
            faults.push_back(head + " has no text");
        } else if (const std::size_t bytes = shippedText(u.id).size(); bytes > u.maxBytes) {
            faults.push_back(head + " is " + std::to_string(bytes) + " bytes, more than " +
                             std::to_string(u.maxBytes));
        }
    }
    return faults;
}

// The numbers that the shipped catalogue file gives more than once (the
// reader keeps the last text, so a second line would silently win).
inline std::vector<int> numbersGivenTwice() {
    unsetenv("ZQ_MSG_DIR");
    std::ifstream in(kvt::catalogueFolder() + "/kvttklt.msg");
    std::map<int, int> lines;
    int number = 0;
    std::string text;
    for (std::string line; std::getline(in, line);)
        if (kvt::parseCatalogueLine(line, number, text)) ++lines[number];
    std::vector<int> twice;
    for (const auto& [n, count] : lines)
        if (count > 1) twice.push_back(n);
    return twice;
}

}  // namespace zqtest
