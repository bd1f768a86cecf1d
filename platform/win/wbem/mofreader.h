// The reader of schema texts: the subset of the managed object format that
// the system's schemas are written in (see the README), to class definitions
// and `instance of` records. A text outside the subset gets the line and
// column of the first fault and loads nothing.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "classdef.h"

namespace kvt::wbem {

struct Schema {
    std::vector<std::shared_ptr<const ClassDef>> classes;  // in the text's order
    std::vector<SchemaInstance> instances;

    std::shared_ptr<const ClassDef> find(std::u16string_view name) const;
};

// The longest schema text read.
constexpr std::size_t kMaxSchemaText = 16u << 20;

// Reads text into out. system holds the classes the text may build on
// without defining them (the system classes); a text may define classes
// whose names begin with "__" only when systemNames is set. On a fault
// answers false with error filled and out untouched.
bool readSchema(std::string_view text, const Schema* system, bool systemNames, Schema& out, SchemaError& error);

}  // namespace kvt::wbem
