// The text forms of the configuration class library: a node list of 10,000
// TCP/IP entries written with cfgToString (task 62) and read back with
// cfgToObjectList into new node records, beside the same work done the
// plain way: plain records of the same fields written to the same text
// (each field and its separator appended) and split back with memchr into
// preallocated plain records. Each iteration runs both, in alternating
// order. The ratio of the two rates is printed at the end.
//
//   build/release/bench/bench_cfg_text_forms
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchratio.h"
#include "cfgcodes.h"
#include "cfgtext.h"

namespace {

constexpr int kNodes = 10000;

cfgList<cfgNode>* makeNodes() {
    cfgList<cfgNode>* list = cfgList<cfgNode>::create();
    for (int i = 0; i < kNodes; ++i) {
        cfgNode* node = list->append();
        const std::string name = "N" + std::to_string(i);
        node->setName(name.c_str());
        node->setComment("a node of the benchmark");
        node->setTCPIPInfo(("host" + std::to_string(i) + ".example.com").c_str(), "50000", 0);
        node->setRemInstName("KVTINST");
        node->setWkstnName("SYSTEM1");
        node->setPlatform(uint16_t{18});
    }
    return list;
}

// The baseline's record: the node's fields, the TCP/IP detail in place.
struct PlainNode {
    char name[9], comment[31], protocol[4], host[256], service[16], security[6], instance[9], system[22],
        platform[6], nodeType[2], ldap[4];
};

// Splits the text into the records, field by field, each cut at its width.
size_t splitNodes(const std::string& text, std::vector<PlainNode>& nodes) {
    const char* at = text.data();
    const char* end = at + text.size();
    auto field = [&](char* out, size_t width) {
        const char* stop = static_cast<const char*>(std::memchr(at, CFG_FIELD_SEPARATOR, end - at));
        if (!stop) std::abort();
        const size_t length = std::min<size_t>(stop - at, width - 1);
        std::memcpy(out, at, length);
        out[length] = '\0';
        at = stop + 1;
    };
    char count[12];
    field(count, sizeof count);
    const size_t n = std::strtoul(count, nullptr, 10);
    for (size_t i = 0; i < n; ++i) {
        PlainNode& node = nodes[i];
        field(node.name, sizeof node.name);
        field(node.comment, sizeof node.comment);
        field(node.protocol, sizeof node.protocol);
        field(node.host, sizeof node.host);
        field(node.service, sizeof node.service);
        field(node.security, sizeof node.security);
        field(node.instance, sizeof node.instance);
        field(node.system, sizeof node.system);
        field(node.platform, sizeof node.platform);
        field(node.nodeType, sizeof node.nodeType);
        field(node.ldap, sizeof node.ldap);
    }
    return n;
}

// The records written as the text form has them: the count, then each
// field followed by the separator.
void formatNodes(const std::vector<PlainNode>& nodes, size_t n, std::string& text) {
    text.clear();
    const auto field = [&text](const char* value) {
        text += value;
        text += CFG_FIELD_SEPARATOR;
    };
    field(std::to_string(n).c_str());
    for (size_t i = 0; i < n; ++i) {
        const PlainNode& node = nodes[i];
        for (const char* value : {node.name, node.comment, node.protocol, node.host, node.service, node.security,
                                  node.instance, node.system, node.platform, node.nodeType, node.ldap})
            field(value);
    }
}

void BM_NodeList(benchmark::State& state) {
    cfgList<cfgNode>* nodes = makeNodes();
    cfgString sample;
    if (cfgToString(62, &nodes, sample) != 0) std::abort();
    const std::string text(sample.text(), sample.length());
    std::vector<PlainNode> plain(kNodes), back(kNodes);
    if (splitNodes(text, plain) != kNodes) std::abort();
    std::string plainText;
    formatNodes(plain, kNodes, plainText);
    if (plainText != text) {
        std::fprintf(stderr, "the plain records do not write the class's text\n");
        std::abort();
    }
    size_t read = 0, split = 0;
    zqtest::alternateRounds(
        state, kNodes,
        [&] {
            cfgString written;
            if (cfgToString(62, &nodes, written) != 0) std::abort();
            const char* rest = nullptr;
            auto* back = static_cast<cfgList<cfgNode>*>(cfgToObjectList(62, written.text(), &rest));
            if (!back) std::abort();
            read += back->count;
            cfgList<cfgNode>::release(back);
        },
        [&] {
            formatNodes(plain, kNodes, plainText);
            split += splitNodes(plainText, back);
        });
    if (read != split) {
        std::fprintf(stderr, "the class read %zu nodes, the split %zu\n", read, split);
        std::abort();
    }
    cfgList<cfgNode>::release(nodes);
}

BENCHMARK(BM_NodeList)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"10,000 nodes to text and back against plain records written to the same text and split back, nodes",
          {"BM_NodeList/iterations:50/real_time", "class_per_s"},
          {"BM_NodeList/iterations:50/real_time", "raw_per_s"}}});
}
