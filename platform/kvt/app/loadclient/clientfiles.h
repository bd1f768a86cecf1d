// The client's side of the remote file services (file-access mode): while
// a load of the client's own files runs on the node, the node asks for
// their pieces (CLIENT_FILE_OPEN, _READ, _CLOSE frames inside the running
// request) and ClientFiles answers. Only the names of the client's own
// request are served, each opened read-only without following a link, so
// that a node cannot read any other file of the client.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kvt::load {

class ClientFiles {
public:
    // `files` are the request's media names; `root` (empty: none) is the
    // folder relative names are read from, as the client's own working
    // folder would be.
    explicit ClientFiles(std::vector<std::string> files, std::string root = {});
    ~ClientFiles();
    ClientFiles(const ClientFiles&) = delete;
    ClientFiles& operator=(const ClientFiles&) = delete;

    static bool isFileFrame(uint32_t kind);
    // The answer (of the same kind) to one of the node's file frames.
    std::vector<uint8_t> answer(uint32_t kind, const uint8_t* body, uint32_t length);
    // The answer of a client that serves no files: every frame refused.
    static std::vector<uint8_t> refusal(uint32_t kind);
    int reads() const { return m_reads; }

private:
    std::vector<uint8_t> open(const uint8_t* body, uint32_t length);
    std::vector<uint8_t> read(const uint8_t* body, uint32_t length);
    std::vector<uint8_t> close(const uint8_t* body, uint32_t length);

    std::vector<std::string> m_files;
    std::string m_root;
    std::map<uint32_t, int> m_open;  // handle → descriptor
    uint32_t m_next = 1;
    int m_reads = 0;
};

}  // namespace kvt::load
