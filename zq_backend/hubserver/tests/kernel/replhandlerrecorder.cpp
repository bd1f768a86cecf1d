// A replication step handler of the tests, started in the launcher's place:
// it writes its arguments to the file $ZQ_TEST_HANDLER_JOURNAL, one per line
// ("arg: <text>"), then the items of its "-a:" argument one per line
// ("item: <text>": a quoted value, \" a quote and \\ a backslash inside),
// and exits with $ZQ_TEST_HANDLER_STATUS (0 when unset).
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> items(const std::string& text) {
    std::vector<std::string> found;
    std::string current;
    bool quoted = false, inItem = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '\\' && i + 1 < text.size()) {
            current += text[++i];
        } else if (c == '"') {
            quoted = !quoted;
            inItem = true;
        } else if (c == ' ' && !quoted) {
            if (inItem) found.push_back(current);
            current.clear();
            inItem = false;
        } else {
            current += c;
            inItem = true;
        }
    }
    if (inItem) found.push_back(current);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const char* journal = std::getenv("ZQ_TEST_HANDLER_JOURNAL");
    if (!journal) return 2;
    std::ofstream out(journal);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        out << "arg: " << arg << '\n';
        if (arg.rfind("-a:", 0) == 0)
            for (const std::string& item : items(arg.substr(3))) out << "item: " << item << '\n';
    }
    const char* status = std::getenv("ZQ_TEST_HANDLER_STATUS");
    return status ? std::atoi(status) : 0;
}
