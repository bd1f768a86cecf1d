// portlookup: turns a service name of the services file into its port and
// back, for installation scripts.
//
//   portlookup -n <name>    prints the service's port ("%d")
//   portlookup -p <port>    prints the official name of the service on that
//                           port ("%s"); the value is read as atol reads it
//                           (leading blanks, a sign, digits) and its low 16
//                           bits are the port
//
// The answer is printed alone, without a line end. Both look-ups take any
// protocol. Ends with 0, or 255 when no service has that name or port
// (nothing printed). Fewer than two arguments or another first argument
// print nothing and end with 0; arguments past the second are ignored. The
// services file is $ZQS_SERVICES, else /etc/services.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "servicesfile.h"

namespace {

constexpr int kNotFound = 255;  // -1 in the eight bits of an exit status

int lookupName(const char* name) {
    unsigned port = 0;
    if (!win::lookupService(name, port, "")) return kNotFound;
    std::printf("%d", static_cast<int>(port));
    return 0;
}

int lookupPort(const char* value) {
    const unsigned port = static_cast<unsigned>(std::atol(value)) & 0xFFFFu;
    const std::string name = win::serviceOfPort(port, "");
    if (name.empty()) return kNotFound;
    std::printf("%s", name.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 0;
    if (std::strcmp(argv[1], "-n") == 0) return lookupName(argv[2]);
    if (std::strcmp(argv[1], "-p") == 0) return lookupPort(argv[2]);
    return 0;
}
