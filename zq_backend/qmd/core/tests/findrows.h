// The default search-attribute definitions and operators of the golden file
// findattributes.txt, stored as FindAttributeKVT rows in their order.
#pragma once

#include <stdexcept>
#include <string>

#include "FindAttributeKVT.h"
#include "golden.h"

inline void storeDefaultFindRows() {
    for (const std::string& line : golden::lines("findattributes.txt")) {
        const auto f = golden::fields(line);
        FindAttributeKVT row;
        const bool set =
            row.setQMDClass(f[0]) == 0 && row.setName(f[1]) == 0 && row.setColumnName(f[2]) == 0 &&
            row.setFindIdentifier(std::stoi(f[3])) == 0 &&
            row.setOrderNo(static_cast<std::uint32_t>(std::stoul(f[4]))) == 0 &&
            row.setQuotes(std::stoi(f[5])) == 0 && row.setLogicalOper(std::stoi(f[6])) == 0;
        if (!set || row.create() != 0) throw std::runtime_error("find row " + line);
    }
}
