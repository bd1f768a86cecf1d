// The inputs of a fuzzer's corpus folder, for the tests that replay them
// through the fuzzer's checks in every build.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zqtest {

struct CorpusInput {
    std::string name;                 // the file's name, for a failure's message
    std::vector<unsigned char> data;
};

// Every regular file of the folder, in name order, so that a run is repeatable.
inline std::vector<CorpusInput> corpusInputs(const std::filesystem::path& folder) {
    std::vector<CorpusInput> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(), {std::istreambuf_iterator<char>(in), {}}});
    }
    std::sort(inputs.begin(), inputs.end(), [](const CorpusInput& a, const CorpusInput& b) { return a.name < b.name; });
    return inputs;
}

}  // namespace zqtest
