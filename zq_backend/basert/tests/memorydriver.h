// Data sources of the memory driver (support/memoryodbc.cpp), whose tables
// live in the test process and keep every unit of a text.
#pragma once

#include <string>

#include "ControlDatabase.h"
#include "targetpaths.h"
#include "ZQSTRING.h"

// A new data source "<stem><n>" of the memory driver, also a fresh schema
// name. Data sources whose stem begins with MEMSPACE have table spaces.
inline ZQSTRING memorySource(const std::string& stem) {
    static int count = 0;
    const std::string name = stem + std::to_string(++count);
    zqtest::addDataSource(name, {{"Driver", ZQ_MEMORY_ODBC_DRIVER}});
    return ZQSTRING(name);
}
