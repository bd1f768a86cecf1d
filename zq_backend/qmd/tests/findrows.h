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
        row.setQMDClass(f[0]);
        row.setName(f[1]);
        row.setColumnName(f[2]);
        row.setFindIdentifier(std::stoi(f[3]));
        row.setOrderNo(static_cast<std::uint32_t>(std::stoul(f[4])));
        row.setQuotes(std::stoi(f[5]));
        row.setLogicalOper(std::stoi(f[6]));
        if (row.create() != 0) throw std::runtime_error("find row " + line);
    }
}
