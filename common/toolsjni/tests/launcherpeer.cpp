// The launcher's end of the launchpad's queue, for the tests: opens the
// queue of the resource file given (waiting for it, bounded), takes one
// message and prints "got=<length>:<text>", then puts the reply given
// ("-": none) as a 1024-byte message. Exit 0, or 2 when a step fails.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "kvtnumbers.h"
#include "oss.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: toolsjni_launcher_peer <resource file> <reply|->\n");
        return 2;
    }
    const uint32_t stamp = static_cast<uint32_t>(OSS_VERSION_STAMP);
    OSSIPCQueResID id{stamp, 0};
    OSSHIPCQueue queue;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ossIPCGetQueResID(argv[1], 106, &id) != 0 || queue.open(&id) != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "toolsjni_launcher_peer: no queue for %s\n", argv[1]);
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    char area[1024] = {};
    uint32_t received = 0;
    if (const int rc = queue.get(area, sizeof area, &received, 20000)) {
        std::fprintf(stderr, "toolsjni_launcher_peer: get: 0x%X\n", static_cast<unsigned>(rc));
        return 2;
    }
    const std::size_t length = strnlen(area, sizeof area);
    std::printf("got=%zu:%.*s\n", length, static_cast<int>(length), area);
    std::fflush(stdout);
    if (std::strcmp(argv[2], "-") == 0) return 0;
    char reply[1024] = {};
    std::strncpy(reply, argv[2], sizeof reply - 1);
    return queue.put(reply, sizeof reply) == 0 ? 0 : 2;
}
