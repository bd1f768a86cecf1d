// One connect to a data source through the product's CLI, outside the provider, in
// plain types (the ODBC and COM headers do not mix): 0 when it connected
// (it is closed again), else the first diagnostic's native error.
#pragma once

#include <cstdint>
#include <string>

namespace mgmtprovtest {

int32_t connectOnce(const std::string& dataSource, const std::string& user, const std::string& password);
// One statement on a connection of its own to the data source (its own
// log-on), closed again: 0 when it ran, else the first diagnostic's native
// error (-1 without one).
int32_t runOnce(const std::string& dataSource, const std::string& statement);

}  // namespace mgmtprovtest
