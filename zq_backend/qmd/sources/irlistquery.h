// What opens a list of source and target definitions (irlists.cpp): shared
// by the plain lists and those of access through security groups.
#pragma once

#include <sql.h>

#include <vector>

#include "DIRId.h"
#include "InformationResource.h"

struct InformationResource::ListQuery {
    const char* method;  // the method text of its failures and comments
    ZQSTRING tail;       // what follows the table name
    WideParameter* parameter = nullptr;
    SQLULEN parameterSize = 0;
    Loader loader = Loader::Deciphered;
    Skip skip = Skip::None;
    bool endTokens = true;  // the end code names the class and the object
    std::vector<DIRId> ids{};  // bound after the parameter, CHAR(10) each
};
