// tagnormalise [tag file]: the normalised form of the tag file (standard
// input without one) on standard output, for comparing two exports:
//
//   diff <(tagnormalise first.tag) <(tagnormalise second.tag)
#include <fstream>
#include <iostream>
#include <iterator>

#include "tagnormalise.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: tagnormalise [tag file]\n";
        return 1;
    }
    std::ifstream file;
    if (argc == 2) {
        file.open(argv[1], std::ios::binary);
        if (!file) {
            std::cerr << "tagnormalise: cannot read " << argv[1] << "\n";
            return 2;
        }
    }
    std::istream& in = argc == 2 ? static_cast<std::istream&>(file) : std::cin;
    std::cout << tagnormalise::normalised(std::string(std::istreambuf_iterator<char>(in), {}));
    return std::cout.flush() ? 0 : 2;
}
