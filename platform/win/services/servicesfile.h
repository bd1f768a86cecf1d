// The services file: the table of service names and their ports that the
// name services read. The file is $ZQS_SERVICES when that variable is set
// and not empty, else /etc/services. Its lines have the usual form
//
//   name  port/protocol  [alias ...]  [# comment]
//
// Blank lines, comments and lines whose port is not a number from 1 to
// 65535 are skipped. Names and aliases compare exactly (case counts).
#pragma once

#include <string>
#include <string_view>

namespace win {

// The path of the services file in use: $ZQS_SERVICES or /etc/services.
std::string servicesFilePath();

// Looks the service up by name or alias in the services file, for any
// protocol; the first matching line wins. Returns true and sets port when
// found; false (port unchanged) when the name is not there or the file
// cannot be read.
bool lookupService(std::string_view name, unsigned& port);
// The same for one protocol ("tcp"): only lines whose port field names it
// match; an empty protocol matches any.
bool lookupService(std::string_view name, unsigned& port, std::string_view protocol);

}  // namespace win
