/*
 * Runs one statement text and one list of integer values through three marker routines and
 * compares each with a simple scanner written here. The pass-through rewrite works on its own copy
 * of the text. Literal substitution then changes the statement held by the operation, and the
 * binding scan reads that changed statement, so the order of the two matters. The reference
 * markers are taken from the text after substitution, which gives both sides of the last
 * comparison the same input. Framework errors are cleared between the steps.
 */
#include "drdamarkerscheck.h"

#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "drdavalues.h"
#include "drdawrap.h"
#include "sqlqg.h"

namespace {

// An operation of the framework with no connection: its text services.
class TextOperation : public Remote_Operation {
public:
    explicit TextOperation(int* rc) : Remote_Operation(nullptr, nullptr, rc) {}
};

// Leading zeros count: ":H007 " is marker 7 but not plain. It is expected in the scan, yet is not
// held against the substitution when left in the text.
struct Marker {
    size_t at;
    long number;
    bool plain;  // written as ":H%d " (no leading zeros)
};

// The reference: ":H", one to nine digits and a blank, outside single
// quotes (every quote toggles).
std::vector<Marker> referenceMarkers(const std::string& text) {
    std::vector<Marker> found;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || text[i] != ':' || i + 1 >= text.size() || text[i + 1] != 'H') continue;
        size_t j = i + 2;
        // Nine digits at most, so the number fits a 32-bit long. With ten digits the loop stops on
        // a digit instead of a blank, and the run is no marker at all.
        long n = 0;
        while (j < text.size() && j - i - 2 < 9 && text[j] >= '0' && text[j] <= '9') n = n * 10 + (text[j++] - '0');
        if (j > i + 2 && j < text.size() && text[j] == ' ')
            found.push_back({i, n, text.compare(i, j - i, ":H" + std::to_string(n)) == 0});
    }
    return found;
}

// Looser than the marker scan: it needs neither digits nor a closing blank and has no digit limit.
// Reading from the text and writing to the copy at the same index keeps the length: ":H12 "
// becomes "?" and four blanks, and ":H," becomes "? ,".
std::string referenceRewrite(const std::string& text) {
    std::string out = text;
    bool quoted = false;
    for (size_t i = 0; i < out.size(); ++i) {
        if (text[i] == '\'') {
            quoted = !quoted;
        } else if (!quoted && text[i] == ':' && i + 1 < text.size() && text[i + 1] == 'H') {
            out[i] = '?';
            out[++i] = ' ';
            while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') out[++i] = ' ';
        }
    }
    return out;
}

}  // namespace

DrdaMarkersCheck checkDrdaMarkersInput(const std::uint8_t* data, std::size_t size) {
    DrdaMarkersCheck check;
    // Seven bytes of choices come before the text, which may itself be empty.
    if (size < 7) return check;
    sqlqgErrorreset();
    const int count = 1 + data[0] % 40;
    // The text is later passed on as a C string, so a zero byte left in it would cut the statement
    // short.
    std::string text(reinterpret_cast<const char*>(data + 7), size - 7);
    for (char& c : text)
        if (c == '\0') c = ' ';

    // The values: integer i * 7, a literal or bound, every fifth maybe null.
    std::deque<sqlri_rcol> columns;
    // Deques, because the list keeps pointers to their elements while more are appended; a growing
    // vector would move them and leave those pointers dangling.
    std::deque<int32_t> numbers;
    std::vector<sqlri_rcol*> pointers;
    for (int i = 0; i < count; ++i) {
        numbers.push_back(i * 7);
        columns.emplace_back();
        sqlri_rcol& c = columns.back();
        std::memcpy(c.eye, SQLRI_RCOL_EYE, 4);
        c.value.type = drda::kInteger;
        c.value.length = 4;
        c.value.data = &numbers.back();
        c.buffer_length = 4;
        // Value 10 takes bit 2 of byte 2. With at most 40 values, the highest index, 39, takes bit
        // 7 of byte 5, just before the null bits.
        c.literal = (data[1 + i / 8] >> (i % 8)) & 1;
        if (i % 5 == 0 && ((data[6] >> (i / 5)) & 1)) c.value.flags = 1;
        pointers.push_back(&c);
    }
    sqlri_rcollist list{};
    std::memcpy(list.eye, SQLRI_RCOLLIST_EYE, 4);
    list.count = count;
    list.columns = pointers.data();

    // The pass-through rewrite.
    std::string rewritten = text;
    rewrite_passthru_markers(rewritten);
    if (rewritten != referenceRewrite(text)) check.failure = "the pass-through rewrite differs from the reference";

    int rc = 0;
    TextOperation operation(&rc);
    if (rc != 0 || operation.copy_SQL_statement(text.c_str()) != 0) {
        sqlqgErrorreset();
        return check;  // a text past the framework's limit
    }
    DRDA_Statement statement(&operation, &rc);  // no connection: the text services only
    sqlqgErrorreset();
    // The values are all integers or nulls, so any refusal here counts as a failure.
    rc = statement.substitute_input_literals(&list);
    const std::string substituted = operation.get_SQL_statement();
    if (rc != 0) {
        sqlqgErrorreset();
        if (check.failure.empty()) check.failure = "an integer literal was refused";
        return check;
    }
    const std::vector<Marker> markers = referenceMarkers(substituted);
    check.markers = static_cast<int>(markers.size());
    for (const Marker& m : markers)
        if (m.plain && m.number < count && columns[static_cast<size_t>(m.number)].literal == 1 &&
            !drda::isNull(columns[static_cast<size_t>(m.number)].value) && check.failure.empty())
            check.failure = "a literal value's marker is left";

    // The scan binds the reference's markers of the other values in order.
    std::vector<std::pair<long, int>> expected, bound;
    // The scan must fail at the first marker past the list but keep what it bound before. With
    // three values, none a literal, ":H1 :H5 :H0 " expects value 1 as parameter 1, then an error;
    // value 0 is not reached.
    bool pastList = false;
    for (const Marker& m : markers) {
        if (m.number >= count) {
            pastList = true;
            break;
        }
        const sqlri_rcol& c = columns[static_cast<size_t>(m.number)];
        // A null is bound even when its literal bit is set. Numbers follow the markers, not the
        // values, so a value used twice gets two parameters.
        if (c.literal != 1 || drda::isNull(c.value)) expected.emplace_back(m.number, static_cast<int>(expected.size()) + 1);
    }
    rc = scan_input_markers(&operation, &list, [&](const sqlri_rcol*, int n, int16_t parameter) {
        bound.emplace_back(n, parameter);
        return 0;
    });
    sqlqgErrorreset();
    check.bound = static_cast<int>(bound.size());
    if (check.failure.empty() && (rc != 0) != pastList) check.failure = "the scan's end differs from the reference";
    if (check.failure.empty() && bound != expected) check.failure = "the scan bound other markers than the reference";
    return check;
}
