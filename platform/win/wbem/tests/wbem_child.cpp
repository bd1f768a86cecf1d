// The program the identity tests start under a token: writes its user and
// group ids into the file its first argument names (and on a second line
// the variable WBEM_CHILD_MARK when it is set), then sleeps the seconds
// of its second argument (if any) and ends with the status of its third.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (FILE* f = std::fopen(argv[1], "w")) {
        std::fprintf(f, "%u %u\n", unsigned(getuid()), unsigned(getgid()));
        if (const char* mark = std::getenv("WBEM_CHILD_MARK")) std::fprintf(f, "%s\n", mark);
        std::fclose(f);
    }
    if (argc > 2) sleep(unsigned(std::atoi(argv[2])));
    return argc > 3 ? std::atoi(argv[3]) : 0;
}
