// A process of the attach tests that holds an attachment: attaches to the
// current instance, prints the SQL code, holds on until its input ends, then
// detaches and prints that code.
#include <cstdio>

#include "sqle.h"

int main() {
    sqlca ca;
    sqleatin_api(nullptr, nullptr, nullptr, &ca);
    std::printf("%d\n", ca.sqlcode);
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    sqledtin_api(&ca);
    std::printf("%d\n", ca.sqlcode);
    return 0;
}
