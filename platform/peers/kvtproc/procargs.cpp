/*
 * Turns an argument vector into a checked ProcArgs, or returns nothing with the reason in `why`.
 * The two leading names are taken first, then one loop handles the options: the helpers parse and
 * bound each value, and a shared tail reports a bad value or files the parameter under its number.
 * The number of parameters is settled only after the loop, since --count and the numbered options
 * may come in either order.
 */
#include "procargs.h"

#include <charconv>

namespace kvt::proc {

namespace {

template <typename T>
bool number(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x" yields 12 but stops before the end, so it fails,
    // and an overflow fails through ec.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "<n>=<rest>" with n from 1 to kMaxParams; "<n>" alone when `bare`.
bool numbered(const std::string& text, int& n, std::string& rest, bool bare) {
    // Only the first '=' splits, so "2=a=b" is parameter 2 with the value "a=b".
    const size_t equals = text.find('=');
    if (bare != (equals == std::string::npos)) return false;
    rest = bare ? "" : text.substr(equals + 1);
    return number(std::string_view(text).substr(0, equals), n) && n >= 1 && n <= kMaxParams;
}

bool room(const std::string& text, uint32_t& capacity) { return number(text, capacity) && capacity >= 1 && capacity <= kMaxRoom; }

}  // namespace

std::optional<ProcArgs> readProcArgs(const std::vector<std::string>& args, std::string& why) {
    ProcArgs out;
    if (args.size() < 2 || args[0].empty() || args[1].empty() || args[0][0] == '-' || args[1][0] == '-') {
        why = "the library and the entry come first";
        return std::nullopt;
    }
    out.library = args[0];
    out.entry = args[1];
    int highest = 0;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& option = args[i];
        // This option takes no value, so it is handled before the check for a missing one.
        if (option == "--scalar") {
            out.shape = Shape::ScalarFunction;
            continue;
        }
        if (i + 1 == args.size()) {
            why = option + " without its value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        int n = 0;
        std::string rest;
        ParamSpec spec;
        bool ok = true;
        if (option == "--database") {
            out.database = value;
            continue;
        } else if (option == "--count") {
            ok = number(value, out.count) && out.count >= 1 && out.count <= kMaxParams;
            n = 0;
        } else if (option == "--result") {
            ok = room(value, out.resultRoom);
        } else if (option == "--param") {
            ok = numbered(value, n, spec.value, false), spec.kind = ParamKind::Text;
        } else if (option == "--int") {
            int32_t v = 0;
            ok = numbered(value, n, spec.value, false) && number(spec.value, v), spec.kind = ParamKind::Integer;
        } else if (option == "--null") {
            ok = numbered(value, n, rest, true), spec.kind = ParamKind::Null;
        } else if (option == "--lob" || option == "--text" || option == "--char") {
            ok = numbered(value, n, rest, false) && room(rest, spec.capacity);
            spec.kind = option == "--lob" ? ParamKind::Lob : option == "--text" ? ParamKind::Room : ParamKind::Fixed;
        } else if (option == "--secret") {
            ok = numbered(value, n, spec.value, false) && !spec.value.empty(), spec.kind = ParamKind::Secret;
        } else {
            why = "an option that is not one: " + option;
            return std::nullopt;
        }
        if (!ok) {
            why = option + " " + value + " is not one";
            return std::nullopt;
        }
        // Only --count and --result arrive here with n at 0; a numbered option that passed has at
        // least 1.
        if (n == 0) continue;
        if (out.params.count(n)) {
            why = "parameter " + std::to_string(n) + " given twice";
            return std::nullopt;
        }
        out.params[n] = std::move(spec);
        highest = std::max(highest, n);
    }
    // Without --count the highest number decides: "--param 3=x" alone gives 3, with 1 and 2 absent
    // from the map, and no parameters give 1.
    if (out.count == 0) out.count = std::max(highest, 1);
    if (highest > out.count) {
        why = "a parameter past --count";
        return std::nullopt;
    }
    return out;
}

}  // namespace kvt::proc
