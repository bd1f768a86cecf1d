// Options and catalog records of the federated framework: the option list
// of a wrapper, server, user, nickname, column or index definition
// (Catalog_Info), the records that a wrapper's catalog readers fill for a
// nickname (Nickname_Info, Column_Info, Index_Info), the definitions the
// framework hands a wrapper at initialization (Wrapper_Info, Server_Info,
// User_Info) and the result of a type mapping (Local_Type).
//
// Codes: 0 success; SQLQG_NOT_PRESENT for an absent option or attribute;
// a failure is raised through sqlqgError (sqlqg.h) and its code returned.
#pragma once

#include <cstdint>

#include "sqlqgbase.h"

// An option or attribute looked up that is not there.
inline constexpr int SQLQG_NOT_PRESENT = 2;
// The largest option name and value, in bytes (the wrapper's buffers hold
// 2048 characters and a terminator).
inline constexpr int SQLQG_MAX_OPTION_NAME = 128;
inline constexpr int SQLQG_MAX_OPTION_VALUE = 2048;
// The largest catalog name (schema, table, column, type), in bytes.
inline constexpr int SQLQG_MAX_NAME = 128;

// A catalog attribute: its value and whether a reader set it. Text
// attributes are set through Catalog_Info::copy_set_valid_and_terminate,
// which keeps a terminated copy that the record owns.
template <class T>
struct Catalog_Value {
    T value{};
    bool is_set = false;
    void set(T v) {
        value = v;
        is_set = true;
    }
};
using Catalog_Text = Catalog_Value<char*>;

// One option: a name and a value, each with its length and a terminator.
class KVT_EXPORT Catalog_Option : public Sqlqg_Base_Class {
public:
    const char* get_name() const;
    int get_name_length() const;
    const char* get_value() const;  // the option's value accessor
    int get_value_length() const;
    int get_action() const;
    Catalog_Option* get_next_option() const;

private:
    friend class Catalog_Info;
    Catalog_Option() = default;
    ~Catalog_Option() = default;
    char* m_name = nullptr;
    int m_nameLength = 0;
    char* m_value = nullptr;
    int m_valueLength = 0;
    int m_action = 0;
    Catalog_Option* m_next = nullptr;
};

class KVT_EXPORT Catalog_Info : public Sqlqg_Base_Class {
public:
    // A record without options. Constructors of the framework write their
    // return-code slot only when they fail; these never do.
    explicit Catalog_Info(int* rc = nullptr);
    virtual ~Catalog_Info();
    Catalog_Info(const Catalog_Info&) = delete;
    Catalog_Info& operator=(const Catalog_Info&) = delete;

    // Adds an option (lengths without the terminator; action 0 and an empty
    // text as the last two arguments). A name or value that is missing,
    // holds a zero byte or is longer than SQLQG_MAX_OPTION_NAME or
    // SQLQG_MAX_OPTION_VALUE, or a name already present, is refused with
    // -901 and nothing is added.
    int add_option(const char* name, int name_length, const char* value, int value_length, int action,
                   const char* text);
    // 0, or SQLQG_NOT_PRESENT.
    int drop_option(const char* name, int name_length);
    // 0 and *option when found, SQLQG_NOT_PRESENT when absent, -901 for a
    // lookup that cannot be made (no name, a bad length, no out pointer).
    int get_option(const char* name, int name_length, Catalog_Option** option) const;
    Catalog_Option* get_first_option() const;
    int get_number_of_options() const;
    // Adds every option of `other`; one already here takes the other's value.
    int merge_options(const Catalog_Info* other);

    // The option list as bytes: a count (32-bit), then per option the name's
    // length (16-bit), the name, the value's length (32-bit), the value and
    // the action (32-bit), little-endian, without terminators.
    int get_packed_length() const;
    // 0, or -901 when `length` is smaller than get_packed_length().
    int pack(char* buffer, int length) const;
    // Replaces the options by those of a packed list. A list that is cut,
    // whose lengths run past its end, that has bytes after its last option
    // or options add_option would refuse answers -901 and leaves the
    // record without options.
    int unpack_options(const char* buffer, int length);

    // The framework's own options of a definition: when it was created and
    // whether its drop waits for the remote side.
    int get_timestamp_option(Catalog_Option** option) const;
    int get_drop_pending_option(Catalog_Option** option) const;

    // Keeps a terminated copy of `length` bytes of `source` (up to a zero
    // byte among them) in *attribute and sets *is_set; a previous copy of
    // this record is released. -901 for a null source or pointer, or a
    // negative length; the allocator's failure as -1822.
    int copy_set_valid_and_terminate(const char* source, int length, char** attribute, bool* is_set);
    int copy_set_valid_and_terminate(const char* source, int length, Catalog_Text& attribute) {
        return copy_set_valid_and_terminate(source, length, &attribute.value, &attribute.is_set);
    }

private:
    void clear_options();
    static void release_option(Catalog_Option* option);
    void release_text(char* text);
    Catalog_Option* m_first = nullptr;
    int m_count = 0;
    struct Text;
    Text* m_texts = nullptr;  // the copies of copy_set_valid_and_terminate
};

class KVT_EXPORT Column_Info : public Catalog_Info {
public:
    explicit Column_Info(int* rc = nullptr);
    ~Column_Info() override;
    Column_Info* get_next_column() const { return m_next; }

    Catalog_Text column_name;
    Catalog_Text column_label;    // not filled by the DRDA readers
    Catalog_Text column_remarks;  // not filled by the DRDA readers
    Catalog_Value<char> for_bit_data;  // 'Y' or 'N'
    Catalog_Value<int16_t> column_number;
    Catalog_Text type_schema;
    Catalog_Text type_name;
    Catalog_Value<int32_t> length;
    Catalog_Value<int16_t> scale;
    Catalog_Value<int32_t> average_length;
    Catalog_Text high_key;
    Catalog_Text low_key;
    Catalog_Value<char> nullable;  // 'Y' or 'N'
    Catalog_Text default_value;
    Catalog_Value<int64_t> column_cardinality;
    Catalog_Value<uint16_t> sb_codepage;
    Catalog_Value<uint16_t> db_codepage;

private:
    friend class Nickname_Info;
    Column_Info* m_next = nullptr;
};

class KVT_EXPORT Index_Info : public Catalog_Info {
public:
    explicit Index_Info(int* rc = nullptr);
    ~Index_Info() override;
    Index_Info* get_next_index() const { return m_next; }

    Catalog_Text index_name;
    Catalog_Text column_names;  // the key columns, separated by '+'
    Catalog_Value<char> unique_rule;
    Catalog_Value<int16_t> column_count;
    Catalog_Value<int16_t> unique_column_count;
    Catalog_Value<int32_t> leaf_pages;
    Catalog_Value<int16_t> levels;
    Catalog_Value<int64_t> first_key_cardinality;
    Catalog_Value<int64_t> full_key_cardinality;
    Catalog_Value<int16_t> cluster_ratio;

private:
    friend class Nickname_Info;
    Index_Info* m_next = nullptr;
};

// A nickname's description: options, columns and indexes (the record owns
// them once inserted) and the remote object's statistics.
class KVT_EXPORT Nickname_Info : public Catalog_Info {
public:
    explicit Nickname_Info(int* rc = nullptr);
    ~Nickname_Info() override;

    // Appends a column (the record then owns it) and counts it; -901 for a
    // null column or a count that would pass 65535.
    int insert_column(Column_Info* column);
    int insert_index(Index_Info* index);
    uint16_t get_column_count() const { return m_columnCount; }
    Column_Info* get_first_column() const { return m_firstColumn; }
    Index_Info* get_first_index() const { return m_firstIndex; }

    Catalog_Value<int64_t> cardinality;
    Catalog_Value<int32_t> pages_in_use;
    Catalog_Value<int32_t> pages_allocated;
    Catalog_Value<int32_t> overflow_rows;

private:
    uint16_t m_columnCount = 0;
    Column_Info* m_firstColumn = nullptr;
    Column_Info* m_lastColumn = nullptr;
    Index_Info* m_firstIndex = nullptr;
    Index_Info* m_lastIndex = nullptr;
};

// The definitions the framework passes to a wrapper's initialization.
class KVT_EXPORT Wrapper_Info : public Catalog_Info {
public:
    explicit Wrapper_Info(int* rc = nullptr);
    ~Wrapper_Info() override;
};

// A server's definition: its options, its type and version texts (at most
// SQLQG_MAX_SERVER_TEXT characters) and, optionally, the remote log-on of
// the definition. Every text the record holds is wiped when released.
inline constexpr int SQLQG_MAX_SERVER_TEXT = 18;
class KVT_EXPORT Server_Info : public Catalog_Info {
public:
    explicit Server_Info(int* rc = nullptr);
    ~Server_Info() override;
    Catalog_Text server_type;
    Catalog_Text server_version;
    Catalog_Text remote_authid;
    Catalog_Text remote_password;
};

// A user mapping's definition: the options REMOTE_AUTHID and
// REMOTE_PASSWORD and the wrapper's own user options.
class KVT_EXPORT User_Info : public Catalog_Info {
public:
    explicit User_Info(int* rc = nullptr);
    ~User_Info() override;
};

// The result of a type mapping (FencedRelational_Server::get_local_type).
struct Local_Type {
    char type_schema[SQLQG_MAX_NAME + 1];
    char type_name[SQLQG_MAX_NAME + 1];
    int32_t length;
    bool no_length;  // the type takes no length
    int16_t scale;
    bool no_scale;   // the type takes no scale
};
