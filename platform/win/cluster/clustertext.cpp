/*
 * Renders printf-like formats whose inserts name their arguments by number. The work takes three
 * passes: insertsOf finds the inserts, formatClusterText settles one type per argument number and
 * reads the variable arguments in number order, and then the output is put together from the
 * literal stretches and the rendered inserts. Reading has to be finished before rendering, since
 * inserts may stand in any order and repeat a number, while a va_list can only be walked forwards.
 */
#include "clustertext.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "utf8.h"

namespace win::cluster {

namespace {

constexpr int kMaxInserts = 99;

enum class ArgumentKind { None, Int, Long, Wide, Narrow };

// One "%n!fmt!" of a format: where it stands, its number, and its printf
// conversion (the part between the marks) as 8-bit text.
struct Insert {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the insert
    // 0 marks a "%%", which takes no argument.
    int number = 0;
    std::string conversion;
    ArgumentKind kind = ArgumentKind::None;
};

// The argument kind of a printf conversion such as "u", "02d", "ls", "S";
// None for one this formatter does not take.
ArgumentKind kindOf(const std::string& conversion) {
    if (conversion.empty()) return ArgumentKind::None;
    const char last = conversion.back();
    const std::string_view head(conversion.data(), conversion.size() - 1);
    // Letting only flags, digits, '.', 'l' and 'h' through also refuses '*', which would make
    // printf take a further argument that the reading pass knows nothing of.
    for (char c : head)
        if (!(c == '-' || c == '+' || c == ' ' || c == '#' || c == '.' || c == 'l' || c == 'h' ||
              (c >= '0' && c <= '9')))
            return ArgumentKind::None;
    const bool isLong = head.find('l') != std::string_view::npos;
    const bool isShort = head.find('h') != std::string_view::npos;
    switch (last) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
        return isLong ? ArgumentKind::Long : ArgumentKind::Int;
    case 's':
        return isShort ? ArgumentKind::Narrow : ArgumentKind::Wide;
    case 'S':
        return ArgumentKind::Narrow;
    default:
        return ArgumentKind::None;
    }
}

// The inserts of the format, in the order they stand.
std::vector<Insert> insertsOf(std::u16string_view format) {
    std::vector<Insert> inserts;
    for (std::size_t at = 0; at < format.size(); ++at) {
        // A '%' that ends the format has nothing after it to number, so it is left as plain text.
        if (format[at] != u'%' || at + 1 >= format.size()) continue;
        if (format[at + 1] == u'%') {
            inserts.push_back({at, at + 2, 0, "%", ArgumentKind::None});
            ++at;
            continue;
        }
        std::size_t p = at + 1;
        int number = 0;
        // The bound on number ends the loop once the value passes 99, so a long run of digits
        // cannot overflow: "%1234" stops at 123 and is then rejected below.
        while (p < format.size() && format[p] >= u'0' && format[p] <= u'9' && number <= kMaxInserts)
            number = number * 10 + (format[p++] - u'0');
        if (p == at + 1 || number < 1 || number > kMaxInserts) continue;
        // Without a conversion between marks the insert is a wide text that ends right after its
        // digits.
        Insert insert{at, p, number, "s", ArgumentKind::Wide};
        if (p < format.size() && format[p] == u'!') {
            const std::size_t close = format.find(u'!', p + 1);
            // Skipping leaves `at` on the '%', so the scan resumes with the next character and can
            // still find an insert further on.
            if (close == std::u16string_view::npos) continue;
            insert.conversion = rw::utf16ToUtf8(format.substr(p + 1, close - p - 1));
            insert.kind = kindOf(insert.conversion);
            if (insert.kind == ArgumentKind::None) continue;
            insert.end = close + 1;
        }
        inserts.push_back(insert);
        // One less than the end, because the loop's own step adds one: the next character looked
        // at is the first after the insert.
        at = insert.end - 1;
    }
    return inserts;
}

// An argument as it was read: kind says which of the fields holds it, number serving both Int and
// Long. None means that it was not read.
struct Argument {
    ArgumentKind kind = ArgumentKind::None;
    long number = 0;
    const char16_t* wide = nullptr;
    const char* narrow = nullptr;
};

// Renders one insert with its argument.
std::u16string render(const Insert& insert, const Argument& argument) {
    if (argument.kind == ArgumentKind::Wide) {
        if (!argument.wide) return u"(null)";
        // Width and precision of a text apply to 8-bit texts only here.
        return argument.wide;
    }
    // The conversion becomes a printf format again, "02d" giving "%02d". The buffer limits one
    // rendered number or 8-bit text to 511 bytes; snprintf cuts the rest.
    std::string spec = "%" + insert.conversion;
    char text[512];
    if (argument.kind == ArgumentKind::Narrow) {
        // printf takes an 8-bit text as plain "s", so "S" and "hs" are both rewritten to that.
        spec.back() = 's';
        std::erase(spec, 'h');
        std::snprintf(text, sizeof text, spec.c_str(), argument.narrow ? argument.narrow : "(null)");
    } else if (argument.kind == ArgumentKind::Long) {
        std::snprintf(text, sizeof text, spec.c_str(), argument.number);
    } else {
        // Without the 'h' printf shows the whole int: 70000 under "hd" stays 70000 and is not cut
        // to 4464.
        std::erase(spec, 'h');
        // Unsigned values come through the signed read unchanged in their bits: 4294967295 is read
        // as -1, and "%u" prints that int as 4294967295 again.
        std::snprintf(text, sizeof text, spec.c_str(), static_cast<int>(argument.number));
    }
    return rw::utf8ToUtf16(text);
}

}  // namespace

std::u16string formatClusterText(const char16_t* format, va_list arguments) {
    if (!format) return {};
    const std::u16string_view text(format);
    const std::vector<Insert> inserts = insertsOf(text);
    // The kind of each number, from the first insert that uses it.
    std::vector<ArgumentKind> kinds(kMaxInserts + 1, ArgumentKind::None);
    for (const Insert& insert : inserts)
        if (insert.number > 0 && kinds[insert.number] == ArgumentKind::None) kinds[insert.number] = insert.kind;
    // Arguments are read in their numbers' order, up to the first gap.
    std::vector<Argument> values(kMaxInserts + 1);
    va_list copy;
    // Reading from a copy leaves the caller's own list where it stood.
    va_copy(copy, arguments);
    // Each step needs the argument's type to find the next one, so a number that no insert uses
    // ends the reading. Later values keep the kind None, and their inserts are written out
    // unchanged.
    for (int n = 1; n <= kMaxInserts && kinds[n] != ArgumentKind::None; ++n) {
        Argument& a = values[n];
        a.kind = kinds[n];
        if (a.kind == ArgumentKind::Int) a.number = va_arg(copy, int);
        else if (a.kind == ArgumentKind::Long) a.number = va_arg(copy, long);
        else if (a.kind == ArgumentKind::Wide) a.wide = va_arg(copy, const char16_t*);
        else a.narrow = va_arg(copy, const char*);
    }
    va_end(copy);

    std::u16string out;
    std::size_t copied = 0;
    for (const Insert& insert : inserts) {
        out.append(text.substr(copied, insert.begin - copied));
        copied = insert.end;
        if (insert.number == 0) out += u'%';
        else if (values[insert.number].kind == ArgumentKind::None) out.append(text.substr(insert.begin, insert.end - insert.begin));
        else out += render(insert, values[insert.number]);
    }
    // The text after the last insert, or the whole format when there is none.
    out.append(text.substr(copied));
    return out;
}

std::u16string formatClusterTextOf(const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::u16string text = formatClusterText(format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace win::cluster
