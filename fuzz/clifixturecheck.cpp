/*
 * Parses the bytes as a fixture and checks whichever outcome came: the line number in a refusal's
 * message, or the shape of the entries in an accepted file.
 */
#include "clifixturecheck.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "fixturefile.h"

CliFixtureCheck checkCliFixtureInput(const std::uint8_t* data, std::size_t size) {
    CliFixtureCheck check;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::optional<kvt::cli::Fixture> fixture = kvt::cli::parseFixture(text, &why);
    if (!fixture) {
        // Text behind the last newline counts as a line even when it is empty, so "a" has one line
        // and "a\n" has two.
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        unsigned long line = 0;
        if (why.rfind("line ", 0) != 0 || std::sscanf(why.c_str(), "line %lu:", &line) != 1 || line < 1 ||
            line > lines)
            check.failure = "a refusal without the number of one of its lines: " + why;
        return check;
    }
    check.accepted = true;
    if (text.find('\0') != std::string_view::npos) check.failure = "a file with a zero byte was accepted";
    for (const kvt::cli::FixtureEntry& entry : fixture->entries) {
        for (const auto& row : entry.rows)
            if (row.size() != entry.columns.size()) check.failure = "a row without one value per column";
        // Pattern entries are left out of the lookup. For the others the texts are compared, not
        // the addresses, so another entry with the same text also passes.
        if (!entry.pattern) {
            const kvt::cli::FixtureEntry* found = fixture->find(entry.text);
            if (!found || found->text != entry.text) check.failure = "an exact statement is not found by its text";
        }
    }
    return check;
}
