// What opens a list of source and target definitions (irlists.cpp): shared
// by the plain lists and those of access through security groups.
#pragma once

#include <vector>

#include "InformationResource.h"
#include "ListFrame.h"

struct InformationResource::ListQuery {
    const char* method;  // the method text of its failures and comments
    ZQSTRING tail;       // what follows the table name
    std::vector<qmd::ListParameter> parameters{};  // the markers' values, in order
    Loader loader = Loader::Deciphered;
    Skip skip = Skip::None;
    bool endTokens = true;  // the end code names the class and the object
};
