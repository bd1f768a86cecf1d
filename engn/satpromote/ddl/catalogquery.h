// The catalog query of every reader of the definition statements: a text
// prepared as the dynamic statement of one section, a cursor opened with
// the filtering values bound as input host variables, rows fetched, the
// cursor closed, each step judged by checkSqlOutcome against "00000" (a
// fetch that fails it is judged again against "02000": the end of the
// rows). The host-variable forms of the fetch targets, each with its own
// indicator so that a null and a value cut to fit its variable are told
// apart, and the pattern-operator rule of the filtering values.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sqla.h"
#include "staticstatement.h"

namespace satpromote::ddl {

// "=" for a value without "%", or whose only "%" stands before its end;
// "LIKE" for a value ending in its only "%", or holding two or more.
const char* patternOperator(const char* value);

class CatalogQuery {
public:
    CatalogQuery(const ModuleRecords& module, uint16_t section, sqlca& ca) : m_module(module), m_section(section), m_ca(ca) {}
    // A cursor that a failure left open is closed, its outcome kept apart,
    // so that the section serves the next read of the call.
    ~CatalogQuery();
    CatalogQuery(const CatalogQuery&) = delete;
    CatalogQuery& operator=(const CatalogQuery&) = delete;
    // Each 0 or the outcome check's result.
    int prepare(const std::string& text);
    int open(HostVariables inputs);
    // 0 with `row` telling whether a row came (false: the rows are done).
    int fetch(HostVariables outputs, bool& row);
    int close();

private:
    const ModuleRecords& m_module;
    uint16_t m_section;
    sqlca& m_ca;
    bool m_open = false;
};

// The first word of a text: up to its first blank.
inline std::string_view firstWord(std::string_view text) { return text.substr(0, text.find(' ')); }
// A fixed-width value without its trailing blanks.
inline std::string_view withoutTrailingBlanks(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Stores `text` into a field: false, the field untouched, when it does not fit.
template <size_t N>
[[nodiscard]] bool storeField(char (&field)[N], std::string_view text) {
    if (text.size() >= N) return false;
    // A null value's view has no data to copy from.
    if (!text.empty()) memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    return true;
}

// A varying-length text target of at most N characters.
template <size_t N>
struct VaryingText {
    uint16_t length = 0;
    char data[N] = {};
    int16_t indicator = 0;
    sqla_host_var var() { return {&length, &indicator, SQLA_TYPE_VARCHAR + 1, N}; }
    bool isNull() const { return indicator < 0; }
    bool wasCut() const { return indicator > 0; }  // the runtime puts the full length there
    std::string_view view() const { return isNull() ? std::string_view() : std::string_view(data, length < N ? length : N); }
};

// A zero-terminated text target of N bytes (N - 1 characters).
template <size_t N>
struct TerminatedText {
    char data[N] = {};
    int16_t indicator = 0;
    sqla_host_var var() { return {data, &indicator, SQLA_TYPE_CSTRING + 1, N}; }
    bool isNull() const { return indicator < 0; }
    bool wasCut() const { return indicator > 0; }
    std::string_view view() const { return isNull() ? std::string_view() : std::string_view(data, strnlen(data, N)); }
};

// A fixed-length text target of N characters, blank-padded.
template <size_t N>
struct FixedText {
    char data[N] = {};
    int16_t indicator = 0;
    sqla_host_var var() { return {data, &indicator, SQLA_TYPE_CHAR + 1, N}; }
    bool isNull() const { return indicator < 0; }
    bool wasCut() const { return indicator > 0; }
    std::string_view view() const { return isNull() ? std::string_view() : withoutTrailingBlanks({data, N}); }
    char first() const { return isNull() ? '\0' : data[0]; }
};

template <class T, uint16_t Type>
struct Number {
    T value = 0;
    int16_t indicator = 0;
    sqla_host_var var() { return {&value, &indicator, Type + 1, sizeof(T)}; }
    bool isNull() const { return indicator < 0; }
    T orZero() const { return isNull() ? 0 : value; }
};
using SmallNumber = Number<int16_t, SQLA_TYPE_SMALLINT>;
using WholeNumber = Number<int32_t, SQLA_TYPE_INTEGER>;

// An input value of a filtering host variable: a zero-terminated copy.
struct FilterValue {
    std::string text;
    explicit FilterValue(std::string_view value) : text(value) {}
    sqla_host_var var() {
        return {text.data(), nullptr, SQLA_TYPE_CSTRING, static_cast<uint32_t>(text.size() + 1)};
    }
};

}  // namespace satpromote::ddl
