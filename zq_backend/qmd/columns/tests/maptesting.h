// What the control-database tests of the column maps share: the step
// B000000001 reading the tables S.T_1 and S.TX1 (columns C1, C2) and writing
// the target table T.OUT (columns O1 to O4), a second step B000000002, and
// maps made through Map::create and tied to their step and columns.
#pragma once

#include <memory>
#include <string>

#include "linktesting.h"

namespace maptest {

inline constexpr const char* kOtherStep = "B000000002";

struct MapDef {
    Map::MAPTYPEN kind;
    int seqNo;
    const char* step = linktest::kStep;
    std::string input = {};   // id of the input column, or empty
    std::string output = {};  // id of the output column, or empty
    const char* expression = "";
    const char* name = "m";
};

class MapDatabase : public linktest::LinkDatabase {
protected:
    void SetUp() override;

    // A stored map of the step, tied to it and to its columns; its id.
    std::string map(const MapDef& def);
    // The stored map of the id.
    std::unique_ptr<Map> load(const std::string& id);
    // The relationship rows that name the object on either side.
    long long relationRowsOf(const std::string& id);

    DataResource t1, tx1, out;
    std::string o1, o2, o3, o4;
};

}  // namespace maptest
