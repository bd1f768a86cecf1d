// An insert of one row of values, "INSERT INTO t (a, b, c) VALUES (?, ?, 7)",
// split into its head (through VALUES) and its row of values, so that one
// statement may carry many rows: head (?, ?, 7), (?, ?, 7), ... A driver
// that compiles its statement again for every member of a parameter array
// then compiles once per group of rows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct InsertGroups {
    std::string head;      // through VALUES
    std::string row;       // "( ... )", its markers included
    std::size_t markers = 0;  // markers in the row

    // The insert with count rows.
    std::string statement(std::size_t count) const;
};

// The parts of the insert; none when it is not one VALUES row that ends the
// statement (a trailing semicolon and blanks allowed), or holds no marker.
std::optional<InsertGroups> splitInsert(const std::string& insert);
