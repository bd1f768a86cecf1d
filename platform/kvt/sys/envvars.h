// The registry variables of tables/kvtenv.def inside the layer: their rows,
// and the process's own value of one, which the instance paths read (the
// profile files cannot tell where the profile files are).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvt {

struct EnvVariable {
    int32_t number;
    const char* name;
    bool processOnly;  // read from the process only, never from the profile files
};

// The variable's row; null for a number without one.
const EnvVariable* findEnvVariable(int32_t number);

// The process's value: its sqloputenv2 setting, else its environment.
std::optional<std::string> processValue(const EnvVariable& variable);

}  // namespace kvt
