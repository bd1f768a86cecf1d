// The services file: the table of service names and their ports that the
// name services read. The file is $ZQS_SERVICES when that variable is set
// and not empty, else /etc/services. Its lines have the usual form
//
//   name  port/protocol  [alias ...]  [# comment]
//
// Blank lines, comments and lines whose port is not a number from 1 to
// 65535 are skipped. Names and aliases compare exactly (case counts).
#pragma once

#include <cstddef>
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

// The name of the first entry for port/protocol (not an alias), of any
// protocol when it is empty; empty when there is none or the file cannot
// be read.
std::string serviceOfPort(unsigned port, std::string_view protocol = "tcp");

// The writer. The file is read whole, changed, written to a new file beside
// it, synced and renamed over it, under an exclusive lock on "<file>.lck",
// so that a reader sees the old file or the new one and two writers lose
// neither change; the file keeps its permission bits (0644 when new).
//
// Appends the line "name<TAB>port/protocol" (the file is made when it is
// missing): 0, or EINVAL for a name or protocol that is empty or holds a
// blank, '#' or a line end, or a port outside 1 to 65535; another errno
// when the file cannot be written.
int addService(std::string_view name, unsigned port, std::string_view protocol = "tcp");
// Appends the entry only when no line names the service yet (by its name or
// an alias, for any protocol), the look-up and the append under the one
// lock: 0 when appended, EEXIST (the file unchanged) when the name is there,
// else as addService. The name is padded with blanks to nameWidth columns
// (one blank at least) instead of the tab: "zqkernel        11000/tcp".
int addServiceOnce(std::string_view name, unsigned port, std::string_view protocol = "tcp",
                   std::size_t nameWidth = 0);
// Removes every line whose service name is `name`, of any protocol: 0, or
// ENOENT when there is none (the file unchanged), or another errno.
int removeService(std::string_view name);

}  // namespace win
