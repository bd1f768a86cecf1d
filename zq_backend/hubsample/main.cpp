// hubsample userid password [drive] [/t]: builds the sample warehouse.
#include <string>
#include <vector>

#include "commandline.h"
#include "exitstatus.h"
#include "samplerun.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The password leaves the process's argument memory at once.
    if (argc > 2) protectCommandLineSecret(argc, argv, 2);
    exitWithCode(sample::runSample(args));
}
