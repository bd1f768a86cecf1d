// The run-time records of the federated framework: the description of a
// remote statement (sqlri_rquery) with its input and output column lists
// (sqlri_rcollist "RCLB" of sqlri_rcol "RCOB"), the query information, the
// pass-through information, and the objects that carry them to a wrapper's
// operations (Runtime_Operation) and a pass-through's result description
// back (Runtime_Data_Desc, Runtime_Data_Desc_List). The records are the
// engine's (a test's or a catalog reader's): the framework checks their
// eye-catchers and bounds before it hands out anything inside them.
#pragma once

#include <cstdint>

#include "sqlqgbase.h"
#include "sqlz.h"

class Remote_Operation;

#define SQLRI_RCOLLIST_EYE "RCLB"
#define SQLRI_RCOL_EYE "RCOB"

// The run-time information of one value: the value and how it reaches the
// remote statement.
struct sqlri_rcol {
    char eye[4];            // "RCOB"
    int32_t buffer_length;  // bytes at value.data
    sqlz_value value;       // kind, length, null indicator (flags: 1 null), code page, data
    int32_t column_length;  // the remote column's declared length
    int16_t maximum_length; // when above 0, caps the length sent (DECIMAL: precision, scale)
    uint16_t target_kind;   // the remote column's kind when it differs from the value's
    uint8_t literal;        // 0 bind; 1 send as a literal; 2 literal refused this time
    uint8_t bit_data;       // not 0: character data travels as binary
};

struct sqlri_rcollist {
    char eye[4];           // "RCLB"
    int32_t count;
    sqlri_rcol** columns;  // count pointers
};

// Bit 0 of the query information's flags: prepare the statement again.
#define SQLRI_QUERY_PREPARE_AGAIN 0x1u
struct sqlri_rqinfo {
    uint32_t flags;
};

struct sqlri_rpassthru {
    int32_t input;            // not 0: the statement has input values
    int32_t rebind;           // 1: bind the output again before the next fetch
    int32_t described;        // set by the wrapper's describe
    int32_t describe_failed;  // set by the wrapper's describe
};

// A remote statement's description; members a statement lacks are null.
struct sqlri_rquery {
    const char* statement;   // zero-terminated, with ":H<n> " markers for the input values
    sqlri_rcollist* output;  // the select list's values
    sqlri_rcollist* input;   // the input values, marker n naming entry n
    sqlri_rqinfo* info;
    sqlri_rpassthru* passthru;
    uint16_t blocking;       // 0: one row per fetch
    const char* savepoint;   // a savepoint operation's name
};

// One remote statement's run-time information, for the operation that
// runs it. Holds the description by address: the caller keeps it alive.
class KVT_EXPORT Runtime_Operation : public Sqlqg_Base_Class {
public:
    Runtime_Operation(int* rc, sqlri_rquery* query);
    ~Runtime_Operation();
    sqlri_rquery* get_query() const { return m_query; }

private:
    sqlri_rquery* m_query;
};

// One described result column of a pass-through statement.
class KVT_EXPORT Runtime_Data_Desc : public Sqlqg_Base_Class {
public:
    Runtime_Data_Desc(int* rc, int16_t kind, int32_t length, uint16_t codepage, int16_t nullable,
                      uint8_t precision, uint8_t scale, const char* name, int16_t name_length, int32_t reserved);
    ~Runtime_Data_Desc();
    int16_t kind;
    int32_t length;
    uint16_t codepage;
    int16_t nullable;
    uint8_t precision;
    uint8_t scale;
    char name[129];
    int16_t name_length;
};

// The described columns, in order; owns the descriptors it was given.
class KVT_EXPORT Runtime_Data_Desc_List : public Sqlqg_Base_Class {
public:
    explicit Runtime_Data_Desc_List(int* rc);
    ~Runtime_Data_Desc_List();
    Runtime_Data_Desc_List(const Runtime_Data_Desc_List&) = delete;
    Runtime_Data_Desc_List& operator=(const Runtime_Data_Desc_List&) = delete;
    // 0, or -901 for a count below 0 or above SQLQG_MAX_DESCRIBED; releases
    // the descriptors held before.
    int set_number_of_values(int count);
    // 0, or -901 for a null descriptor or an index outside the count.
    int set_ith_value(Runtime_Data_Desc* value, int index);
    int get_number_of_values() const { return m_count; }
    Runtime_Data_Desc* get_ith_value(int index) const;

private:
    void release();
    int m_count = 0;
    Runtime_Data_Desc** m_values = nullptr;
};
inline constexpr int SQLQG_MAX_DESCRIBED = 32767;

// The engine's run-time information of an operation. A record that is
// malformed (eye-catcher, a null list of columns, an index outside it) is
// refused with -901 through sqlqgError, never read.
class KVT_EXPORT VX_Wrapper_Utilities {
public:
    static Runtime_Operation* get_runtime_op(const Remote_Operation* operation);
    // The query information, or null when the statement has none.
    static sqlri_rqinfo* get_runtime_query_info(const Runtime_Operation* op);
    // 0 and *list (null when the statement has none), or -901.
    static int get_runtime_input_column_list(const Runtime_Operation* op, sqlri_rcollist** list);
    static int get_runtime_output_column_list(const Runtime_Operation* op, sqlri_rcollist** list);
    // 0 and *column, entry `index` of the list; -901 otherwise.
    static int get_runtime_column_info(const sqlri_rcollist* list, int index, sqlri_rcol** column);
    static sqlri_rpassthru* get_runtime_passthru_info(const Runtime_Operation* op);
    static uint16_t get_blocking_info(const Remote_Operation* operation);
};
