#include "qgsqltextcheck.h"

#include <cstring>
#include <vector>

#include "sqlqg.h"
#include "sqlqgclasses.h"

namespace {

class Operation : public Remote_Operation {
public:
    explicit Operation(int* rc) : Remote_Operation(nullptr, nullptr, rc) {}
};

struct Marker {
    int position, length, number;
};

// The reference: a plain walk of the text.
std::vector<Marker> referenceMarkers(const std::string& text) {
    std::vector<Marker> markers;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || text[i] != ':' || i + 1 >= text.size() || text[i + 1] != 'H') continue;
        size_t j = i + 2;
        int number = 0;
        while (j < text.size() && j - i - 2 < 9 && text[j] >= '0' && text[j] <= '9') number = number * 10 + (text[j++] - '0');
        if (j == i + 2 || j >= text.size() || text[j] != ' ') continue;
        markers.push_back({static_cast<int>(i), static_cast<int>(j + 1 - i), number});
    }
    return markers;
}

bool chosen(uint8_t mask, int number) { return (mask >> (number % 8)) & 1; }

}  // namespace

QgSqlTextCheck checkQgSqlTextInput(const std::uint8_t* data, std::size_t size) {
    QgSqlTextCheck result;
    if (size == 0) return result;
    const uint8_t mask = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::vector<Marker> expected = referenceMarkers(text);
    result.markers = static_cast<int>(expected.size());
    sqlqgErrorreset();
    int rc = 0;
    Operation op(&rc);
    if (op.copy_SQL_statement(text.c_str()) != 0) return result.failure = "copy refused a text", result;

    // The markers found, with their numbers.
    std::vector<Marker> found;
    for (int at = op.find_host_var(0); at >= 0; at = op.find_host_var(at + 1))
        found.push_back({at, 0, op.get_host_var_number(at)});
    if (found.size() != expected.size()) return result.failure = "marker count differs from the reference", result;
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i].position != expected[i].position || found[i].number != expected[i].number)
            return result.failure = "marker " + std::to_string(i) + " differs from the reference", result;

    // A literal in place of the first marker; a position without one refused.
    if (!expected.empty()) {
        Operation spliced(&rc);
        spliced.copy_SQL_statement(text.c_str());
        const Marker& m = expected.front();
        const std::string marker = text.substr(static_cast<size_t>(m.position), static_cast<size_t>(m.length));
        if (spliced.insert_into_SQL_statement(marker.c_str(), "'x'", 3, m.position) != 0)
            return result.failure = "a marker's literal was refused", result;
        const std::string want = text.substr(0, static_cast<size_t>(m.position)) + "'x'" +
                                 text.substr(static_cast<size_t>(m.position + m.length));
        if (spliced.get_SQL_statement() != want) return result.failure = "the literal landed elsewhere", result;
    }
    for (size_t p = 0; p < text.size() && p < 64; ++p) {
        bool starts = false;
        for (const Marker& m : expected) starts = starts || m.position == static_cast<int>(p);
        if (starts) continue;
        sqlqgErrorreset();
        if (op.insert_into_SQL_statement(":H0 ", "1", 1, static_cast<int>(p)) == 0)
            return result.failure = "a literal replaced what is no marker", result;
        if (op.get_SQL_statement() != text) return result.failure = "a refused literal changed the text", result;
    }

    // Binding: each chosen marker becomes "? ", in order; the rest stays.
    std::string want;
    size_t from = 0;
    for (const Marker& m : expected) {
        want += text.substr(from, static_cast<size_t>(m.position) - from);
        want += chosen(mask, m.number) ? std::string("? ") : text.substr(static_cast<size_t>(m.position), static_cast<size_t>(m.length));
        from = static_cast<size_t>(m.position + m.length);
        if (chosen(mask, m.number)) ++result.bound;
    }
    want += text.substr(from);
    for (int at = op.find_host_var(0); at >= 0; at = op.find_host_var(at)) {
        at = op.move_host_var_ptr(at, chosen(mask, op.get_host_var_number(at)));
        if (at < 0) return result.failure = "move_host_var_ptr lost a marker", result;
    }
    if (op.get_SQL_statement() != want) return result.failure = "the bound text differs from the reference", result;
    sqlqgErrorreset();
    return result;
}
