/*
 * Runs one text through the map reader and, when it is accepted, writes the numbers out and reads
 * them again, so that the reader is checked against its own result.
 */
#include "mapfilecheck.h"

#include <string_view>
#include <vector>

#include "mapfile.h"

MapFileCheck checkMapFileInput(const std::uint8_t* data, std::size_t size) {
    MapFileCheck c;
    // A copy of exactly the input's length: a read past it is seen.
    const std::vector<char> text(data, data + size);
    // Holds one number beforehand, so that a refusal which never touches the vector is caught too.
    std::vector<uint16_t> nodes{7};
    std::string why;
    c.accepted = kvt::part::readMapFile(std::string_view(text.data(), text.size()), nodes, why);
    if (!c.accepted) {
        if (!nodes.empty()) c.failure = "a refused text left node numbers";
        else if (why.empty()) c.failure = "a refusal without its reason";
        return c;
    }
    // The comma operator stores the failure text first, then yields c as the value returned.
    if (nodes.size() != kvt::part::kMapFileBuckets) return c.failure = "an accepted map of another size", c;
    std::string again;
    for (uint16_t n : nodes) {
        if (n > kvt::part::kMapFileMaxNode) return c.failure = "an accepted node number above 999", c;
        again += std::to_string(n) + "\n";
    }
    std::vector<uint16_t> reread;
    if (!kvt::part::readMapFile(again, reread, why) || reread != nodes)
        c.failure = "the accepted numbers written back do not read the same";
    return c;
}
