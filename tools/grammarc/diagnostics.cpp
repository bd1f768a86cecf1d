// Diagnostics and the keyword list's lookup.
#include <algorithm>

#include "grammar.h"

namespace grammarc {

std::string Diagnostics::place(Location where) const {
    const std::string& file = where.file >= 0 && where.file < static_cast<int>(m_files.size()) ? m_files[where.file]
                                                                                            : std::string("?");
    return file + ":" + std::to_string(where.line);
}

void Diagnostics::error(Location where, const std::string& text) {
    const std::string& file = where.file >= 0 && where.file < static_cast<int>(m_files.size()) ? m_files[where.file]
                                                                                            : std::string("?");
    error(file, where.line, text);
}

void Diagnostics::error(const std::string& file, int line, const std::string& text) {
    m_entries.push_back(Entry{file, line, text});
}

std::vector<std::string> Diagnostics::messages() const {
    std::vector<std::string> order;  // the files in the order first named
    for (const Entry& e : m_entries)
        if (std::find(order.begin(), order.end(), e.file) == order.end()) order.push_back(e.file);
    std::vector<Entry> sorted = m_entries;
    auto rank = [&](const Entry& e) { return std::find(order.begin(), order.end(), e.file) - order.begin(); };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Entry& a, const Entry& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a.line < b.line;
    });
    std::vector<std::string> out;
    for (const Entry& e : sorted) out.push_back(e.file + ":" + std::to_string(e.line) + ": " + e.text);
    return out;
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
