// Diagnostics and the keyword list's lookup.
#include "grammar.h"

namespace grammarc {

std::string Diagnostics::place(Location where) const {
    const std::string& file = where.file >= 0 && where.file < static_cast<int>(m_files.size()) ? m_files[where.file]
                                                                                            : std::string("?");
    return file + ":" + std::to_string(where.line);
}

void Diagnostics::error(Location where, const std::string& text) { m_messages.push_back(place(where) + ": " + text); }

void Diagnostics::error(const std::string& file, int line, const std::string& text) {
    m_messages.push_back(file + ":" + std::to_string(line) + ": " + text);
}

void KeywordList::add(const std::string& word, int line) {
    numbers.emplace(word, static_cast<int>(words.size()));
    words.push_back(word);
    lines.push_back(line);
}

int KeywordList::numberOf(const std::string& text) const {
    const auto found = numbers.find(text);
    return found == numbers.end() ? -1 : found->second;
}

}  // namespace grammarc
