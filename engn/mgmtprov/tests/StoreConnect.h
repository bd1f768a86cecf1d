// One connect to a data source through the product's CLI, outside the provider, in
// plain types (the ODBC and COM headers do not mix): 0 when it connected
// (it is closed again), else the first diagnostic's native error.
#pragma once

#include <cstdint>
#include <string>

namespace mgmtprovtest {

int32_t connectOnce(const std::string& dataSource, const std::string& user, const std::string& password);

}  // namespace mgmtprovtest
