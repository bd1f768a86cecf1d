// kvtinstance: makes an instance of the engine under $KVT_INSTROOT. It
// stands in for the product's own instance creation, so that a script can
// prepare a machine (scripts/run).
//
//   kvtinstance create <name>
//
// Exit status 0 when the instance was made or is there already, 1 for a
// wrong command line, 2 when it cannot be made (the reason code printed).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "instlayout.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "create") != 0) {
        std::fputs("Usage: kvtinstance create <name>\n", stderr);
        return 1;
    }
    const char* root = std::getenv("KVT_INSTROOT");
    const std::optional<kvt::inst::InstanceLayout> layout =
        kvt::inst::InstanceLayout::make(root ? root : "", argv[2]);
    if (!layout) {
        std::fprintf(stderr, "kvtinstance: %s is no instance name, or KVT_INSTROOT is not set\n", argv[2]);
        return 1;
    }
    if (kvt::inst::openInstance(*layout) == 0) return 0;
    if (const int32_t rc = kvt::inst::createInstance(*layout); rc != 0) {
        std::fprintf(stderr, "kvtinstance: the instance %s cannot be made under %s: reason %d\n", argv[2], root,
                     static_cast<int>(rc));
        return 2;
    }
    std::printf("kvtinstance: made the instance %s under %s\n", argv[2], root);
    return 0;
}
