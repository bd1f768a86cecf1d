// One input for the configuration profile's reader: the bytes are a
// profile file, read into the configuration library's session (code 4),
// handed out (code 107) and imported (code 48) in system-only mode. What
// the reader must keep with any file: every text of an entry and a node
// within its field and terminated, section names within their 255
// characters, the data-source type 1 or 2, a node's protocol one the
// reader sets with its detail, and the lists released whole (codes 174
// and 169); and the import must answer 0 or its warning and leave no
// variable in the registry lists that a profile may not set (one naming a
// program or folder, or this machine's identity).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ProfileReadCheck {
    bool accepted = false;  // the read answered 0
    std::string failure;    // empty when every property held
};

// The registry variables a profile may not set, stated apart from the
// import's own rule: the export's folder variables, every variable that
// the layer's table types as a path, and the identity variables.
std::vector<std::string> variablesAProfileMayNotSet();
// The identity variables among them.
std::vector<std::string> identityVariables();

// Starts the process's session in system-only mode when there is none.
ProfileReadCheck checkProfileReadInput(const std::uint8_t* data, std::size_t size);
