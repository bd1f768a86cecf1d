// A statement run through the product's CLI (libkvtcli.so), kept in a file
// of its own: kvtsqlcli.h maps the ODBC names onto the CLI's entries.
#pragma once

#include <cstdint>
#include <string>

namespace kvtodbctest {

struct CliOutcome {
    bool connected = false;
    int rc = 0;
    std::string productId;
    std::string state;
    int32_t native = 0;
};

CliOutcome cliRun(const std::string& dataSource, const std::string& sql);

}  // namespace kvtodbctest
