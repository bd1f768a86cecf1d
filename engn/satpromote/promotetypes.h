// The shared types of the satellite promotion: the request record that the
// parameter reader and the set-up step fill, the output scripts, the step
// code, the two set-up lists and the processed-object list, with the
// result codes that every routine of the library answers.
//
// Names and texts of the request are std::string, each bounded by the
// field width of the promotion (8-character aliases in 9 bytes, 18-character
// names in 19, 30-character schemas in 31): a value that does not fit is
// refused where it enters, never cut, since a cut name names another object.
// Credentials and the connection information live in fixed areas that are
// wiped when they go. The list records keep the layouts the generators
// share (fixed, zero-terminated fields), allocated through the layer's
// allocator so that a test can make any allocation fail.
#pragma once

#include <string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sqlca.h"

namespace satpromote {

// The result codes of the promotion.
enum Result : int {
    kOk = 0,
    kWarning = -1,             // success, a table written without its table space
    kForeignKeysLeftOut = -2,  // success, some foreign keys left out
    kNothing = 100,            // nothing to promote, or an invalid row
    kSqlError = 200,           // the sqlca tells which
    kBadInput = 400,           // invalid or missing input
    kScriptFull = 500,
    kMemberIndexFull = 501,
    kNoMemory = 600,
    kUnsupportedLevel = 700,
    kCliError = 800,
};

// Field widths with their terminators.
inline constexpr size_t kAliasSize = 9;
inline constexpr size_t kNameSize = 19;
inline constexpr size_t kSchemaSize = 31;
inline constexpr size_t kCredentialSize = 31;
inline constexpr size_t kWhosOnFirstSize = 2;
inline constexpr size_t kAppVersionSize = 20;
inline constexpr size_t kConnectionInfoSize = 1001;
inline constexpr size_t kMemberIndexSize = 4001;
inline constexpr size_t kProductIdSize = 9;

// A short code naming the step that failed ("SPP006", "CON0" and a CLI
// return code): at most N - 1 characters and a terminator. The promotion's
// step code has 8 bytes; the bind's scratch code 16.
template <size_t N>
struct CodeBuffer {
    char text[N] = {};

    void set(std::string_view code) {
        const size_t n = code.size() < N - 1 ? code.size() : N - 1;
        memcpy(text, code.data(), n);
        text[n] = '\0';
    }
    // A code followed by a number in decimal ("GDA3" and 15, "CON0" and -1).
    void set(std::string_view prefix, long number) { set(std::string(prefix) + std::to_string(number)); }
    std::string_view view() const { return {text, strnlen(text, N)}; }
    bool is(std::string_view code) const { return view() == code; }
};
using StepCode = CodeBuffer<8>;

// A text of at most Size - 1 characters.
template <size_t Size>
class TextField {
public:
    static constexpr size_t kSize = Size;
    // false, and nothing changes, when the text does not fit.
    [[nodiscard]] bool assign(std::string_view text) {
        if (text.size() >= Size) return false;
        m_text.assign(text);
        return true;
    }
    void clear() { m_text.clear(); }
    const std::string& str() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }
    bool empty() const { return m_text.empty(); }
    size_t size() const { return m_text.size(); }
    bool operator==(std::string_view text) const { return m_text == text; }

private:
    std::string m_text;
};

// A secret text (a user, a password, the connection information) of at
// most Size - 1 characters in an area of its own, wiped when it is cleared
// or goes.
template <size_t Size>
class SecretField {
public:
    static constexpr size_t kSize = Size;
    SecretField() = default;
    SecretField(const SecretField&) = delete;
    SecretField& operator=(const SecretField&) = delete;
    ~SecretField() { clear(); }

    [[nodiscard]] bool assign(std::string_view text) {
        if (text.size() >= Size) return false;
        clear();
        memcpy(m_data, text.data(), text.size());
        m_length = text.size();
        return true;
    }
    void clear() {
        explicit_bzero(m_data, sizeof m_data);
        m_length = 0;
    }
    const char* c_str() const { return m_data; }
    std::string_view view() const { return {m_data, m_length}; }
    bool empty() const { return m_length == 0; }

private:
    char m_data[Size] = {};
    size_t m_length = 0;
};

using Credential = SecretField<kCredentialSize>;

// The request of one promote call: what the parameters say (their numbers
// in the comments) and what the set-up step adds.
struct PromoteRequest {
    int32_t kind = 0;                                  // 1: 48, 49, 50 or 51
    TextField<kAliasSize> controlServerAlias;          // 2
    TextField<kAliasSize> registrationServer;          // 3, kind 48
    TextField<kAliasSize> controlServer;               // 3, kind 49
    TextField<kNameSize> controlAlias;                 // 4
    TextField<kSchemaSize> schemaPattern;              // 5
    TextField<kNameSize> tablePattern;                 // 6
    TextField<kNameSize> applyQualifier;               // 7, case kept
    TextField<kNameSize> writtenApplyQualifier;        // 8
    TextField<kNameSize> setName;                      // 9
    TextField<kNameSize> partnerSetName;               // 10
    TextField<kNameSize> sourceServer;                 // 11
    TextField<kAliasSize> sourceAlias;                 // 12
    TextField<kNameSize> targetServer;                 // 13; kinds 50, 51: the common side
    TextField<kAliasSize> targetAlias;                 // 14
    TextField<kWhosOnFirstSize> whosOnFirst;           // 15
    int32_t groupNumber = 0;                           // 16
    TextField<kAppVersionSize> appVersion;             // 17, case kept
    SecretField<kConnectionInfoSize> connectionInfo;   // 22, case kept, never traced
    TextField<kSchemaSize> currentSchema;              // kind 48
    TextField<kNameSize> currentTable;                 // kind 48
    TextField<kAliasSize> memberSourceAlias;
    TextField<kAliasSize> memberTargetAlias;
    std::string memberIndex;                           // at most kMemberIndexSize - 1
    Credential sourceUser, sourcePassword;
    Credential targetUser, targetPassword;
    Credential controlUser, controlPassword;
};

// An output script: `capacity` bytes of zero-terminated text, `length`
// of them written (the terminator not counted), lines ending in a line
// feed. Its data area comes from the layer's allocator.
struct PromoteScript {
    uint32_t capacity = 0;
    uint32_t length = 0;
    char* data = nullptr;

    PromoteScript() = default;
    PromoteScript(const PromoteScript&) = delete;
    PromoteScript& operator=(const PromoteScript&) = delete;
    ~PromoteScript() { release(); }
    // A zero-filled area of `size` bytes: false when there is no memory.
    [[nodiscard]] bool create(uint32_t size);
    void release();
    std::string_view text() const { return {data ? data : "", length}; }
};

// The table list of request kind 48: registered source tables.
struct TableEntry {
    char schema[kSchemaSize];
    char table[kNameSize];
};
struct TableList {
    TableEntry* entries = nullptr;
    int32_t count = -1;
    int32_t capacity = -1;
    int16_t schemaPattern = 0;  // parameter 5 holds "%" or "_"
    int16_t tablePattern = 0;   // parameter 6 holds "%" or "_"

    TableList() = default;
    TableList(const TableList&) = delete;
    TableList& operator=(const TableList&) = delete;
    ~TableList() { release(); }
    void release();
};

// The member list of request kinds 50 and 51 (kind 49 uses its count and
// its all-sets flag only).
enum MemberKind : int16_t {
    kMemberOfS = 0,       // member of an "S" row
    kMemberOfF = 1,       // member of an "F" row: source and target roles exchanged
    kMemberAfterF = 2,    // member of an "S" row whose set's "F" row comes just before it
};
struct MemberEntry {
    char alias[kAliasSize];
    char server[kNameSize];
    char setName[kNameSize];
    char whosOnFirst[kWhosOnFirstSize];
    char user[kCredentialSize];
    char password[kCredentialSize];
    int16_t kind;
};
struct MemberList {
    MemberEntry* entries = nullptr;
    int32_t count = -1;
    int32_t capacity = -1;
    int32_t reserved = 0;
    int16_t allSets = 0;  // kind 49 with whos-on-first "%"

    MemberList() = default;
    MemberList(const MemberList&) = delete;
    MemberList& operator=(const MemberList&) = delete;
    ~MemberList() { release(); }
    // Wipes the credentials and frees the entries.
    void release();
};

// The objects whose statements a promotion has written, with their table
// spaces, so that each object and each table space is written once.
struct ProcessedObject {
    char type;
    int16_t kind;
    char schema[kSchemaSize];
    char name[kNameSize];
    char tableSpace[kNameSize];
    char server[kAliasSize];
};
struct ProcessedObjectList {
    int16_t subscription;   // 1 for request kinds 50 and 51
    int32_t count;
    int32_t controlTables;  // the control tables' statements are written
    ProcessedObject* entries;
};

// An sqlca as each call and step starts one: all zero but "00000".
inline sqlca cleanSqlca() {
    sqlca ca{};
    memcpy(ca.sqlstate, "00000", 5);
    return ca;
}

}  // namespace satpromote
