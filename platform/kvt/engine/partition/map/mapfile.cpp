/*
 * Reads the text in one pass from left to right, skipping separators and storing each number at
 * the index of its bucket. Every refusal goes through one helper that empties the list, so a
 * caller never sees part of a map.
 */
#include "mapfile.h"

namespace kvt::part {

namespace {

bool separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

bool refuse(std::vector<uint16_t>& nodes, std::string& why, std::string text) {
    nodes.clear();
    why = std::move(text);
    return false;
}

}  // namespace

bool readMapFile(std::string_view text, std::vector<uint16_t>& nodes, std::string& why) {
    nodes.clear();
    why.clear();
    if (text.size() > kMapFileMaxBytes)
        return refuse(nodes, why, "the file is longer than " + std::to_string(kMapFileMaxBytes) + " bytes");
    nodes.reserve(kMapFileBuckets);
    size_t line = 1;
    for (size_t i = 0; i < text.size();) {
        if (separator(text[i])) {
            // Only the line feed counts, so a CR LF pair is one line.
            line += text[i++] == '\n';
            continue;
        }
        uint32_t node = 0;
        const size_t start = i;
        // Stopping after four digits keeps the value far from overflow and still reads 1000 whole,
        // to be refused as above 999. A fifth digit leaves the number unended, so 0007 is node 7
        // but 00007 is refused.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 4)
            node = node * 10 + uint32_t(text[i++] - '0');
        const bool ended = i == text.size() || separator(text[i]);
        if (i == start || !ended || node > kMapFileMaxNode)
            return refuse(nodes, why, "line " + std::to_string(line) + " holds something other than a node number from 0 to " +
                                          std::to_string(kMapFileMaxNode));
        if (nodes.size() == kMapFileBuckets)
            return refuse(nodes, why, "the file holds more than " + std::to_string(kMapFileBuckets) + " node numbers");
        nodes.push_back(uint16_t(node));
    }
    if (nodes.size() != kMapFileBuckets)
        return refuse(nodes, why, "the file holds " + std::to_string(nodes.size()) + " node numbers, not " +
                                      std::to_string(kMapFileBuckets));
    return true;
}

}  // namespace kvt::part
