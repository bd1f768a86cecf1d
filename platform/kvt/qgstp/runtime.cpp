// The run-time records of remote statements, checked before anything inside
// them is handed out.
#include <algorithm>
#include <cstring>

#include "qgtrace.h"
#include "sqlomem.h"
#include "sqlqgclasses.h"

using kvt::qg::raise;

Runtime_Operation::Runtime_Operation(int*, sqlri_rquery* query) : m_query(query) {}
Runtime_Operation::~Runtime_Operation() = default;

Runtime_Data_Desc::Runtime_Data_Desc(int*, int16_t kind_, int32_t length_, uint16_t codepage_, int16_t nullable_,
                                     uint8_t precision_, uint8_t scale_, const char* name_, int16_t name_length_,
                                     int32_t)
    : kind(kind_), length(length_), codepage(codepage_), nullable(nullable_), precision(precision_), scale(scale_),
      name{}, name_length(0) {
    if (name_ && name_length_ > 0) {
        name_length = std::min<int16_t>(name_length_, static_cast<int16_t>(sizeof name - 1));
        std::memcpy(name, name_, static_cast<size_t>(name_length));
    }
}
Runtime_Data_Desc::~Runtime_Data_Desc() = default;

Runtime_Data_Desc_List::Runtime_Data_Desc_List(int*) {}
Runtime_Data_Desc_List::~Runtime_Data_Desc_List() { release(); }

void Runtime_Data_Desc_List::release() {
    for (int i = 0; i < m_count; ++i) delete m_values[i];
    if (m_values) sqlofmblkEx(m_values);
    m_values = nullptr;
    m_count = 0;
}

int Runtime_Data_Desc_List::set_number_of_values(int count) {
    kvt::qg::TraceCall trace(kvt::qg::kFnDescribeList);
    if (count < 0 || count > SQLQG_MAX_DESCRIBED)
        return trace.result(raise("set_number_of_values", "bad number of values"));
    release();
    if (count == 0) return trace.result(0);
    void* block = nullptr;
    if (sqlogmblk(nullptr, sizeof(Runtime_Data_Desc*) * static_cast<size_t>(count), 0, &block) != 0)
        return trace.result(raise("set_number_of_values", "no memory for values", kvt::qg::kNoMemory));
    m_values = static_cast<Runtime_Data_Desc**>(block);
    std::memset(m_values, 0, sizeof(Runtime_Data_Desc*) * static_cast<size_t>(count));
    m_count = count;
    return trace.result(0);
}

int Runtime_Data_Desc_List::set_ith_value(Runtime_Data_Desc* value, int index) {
    if (value == nullptr || index < 0 || index >= m_count) return raise("set_ith_value", "bad value or index");
    delete m_values[index];
    m_values[index] = value;
    return 0;
}

Runtime_Data_Desc* Runtime_Data_Desc_List::get_ith_value(int index) const {
    return index >= 0 && index < m_count ? m_values[index] : nullptr;
}

namespace {

bool eyeIs(const char* eye, const char* expected) { return std::memcmp(eye, expected, 4) == 0; }

// 0 and the list (null when there is none), or -901 for a list that is not
// one: a wrong eye-catcher, a negative count, a null array of columns.
int checkedList(sqlri_rcollist* list, sqlri_rcollist** out, const char* routine) {
    kvt::qg::TraceCall trace(kvt::qg::kFnRuntimeInfo);
    if (out == nullptr) return trace.result(raise(routine, "null list pointer"));
    *out = nullptr;
    if (list == nullptr) return trace.result(0);
    if (!eyeIs(list->eye, SQLRI_RCOLLIST_EYE) || list->count < 0 || (list->count > 0 && list->columns == nullptr))
        return trace.result(raise(routine, "bad runtime column list"));
    *out = list;
    return trace.result(0);
}

}  // namespace

Runtime_Operation* VX_Wrapper_Utilities::get_runtime_op(const Remote_Operation* operation) {
    return operation ? operation->get_runtime_operation() : nullptr;
}

sqlri_rqinfo* VX_Wrapper_Utilities::get_runtime_query_info(const Runtime_Operation* op) {
    return op && op->get_query() ? op->get_query()->info : nullptr;
}

int VX_Wrapper_Utilities::get_runtime_input_column_list(const Runtime_Operation* op, sqlri_rcollist** list) {
    return checkedList(op && op->get_query() ? op->get_query()->input : nullptr, list, "get_runtime_input");
}

int VX_Wrapper_Utilities::get_runtime_output_column_list(const Runtime_Operation* op, sqlri_rcollist** list) {
    return checkedList(op && op->get_query() ? op->get_query()->output : nullptr, list, "get_runtime_output");
}

int VX_Wrapper_Utilities::get_runtime_column_info(const sqlri_rcollist* list, int index, sqlri_rcol** column) {
    if (column == nullptr) return raise("get_runtime_column_info", "null column pointer");
    *column = nullptr;
    if (list == nullptr || !eyeIs(list->eye, SQLRI_RCOLLIST_EYE) || list->columns == nullptr)
        return raise("get_runtime_column_info", "bad runtime column list");
    if (index < 0 || index >= list->count) return raise("get_runtime_column_info", "marker beyond the value list");
    sqlri_rcol* entry = list->columns[index];
    if (entry == nullptr || !eyeIs(entry->eye, SQLRI_RCOL_EYE))
        return raise("get_runtime_column_info", "bad runtime column");
    *column = entry;
    return 0;
}

sqlri_rpassthru* VX_Wrapper_Utilities::get_runtime_passthru_info(const Runtime_Operation* op) {
    return op && op->get_query() ? op->get_query()->passthru : nullptr;
}

uint16_t VX_Wrapper_Utilities::get_blocking_info(const Remote_Operation* operation) {
    const Runtime_Operation* op = get_runtime_op(operation);
    return op && op->get_query() ? op->get_query()->blocking : 0;
}
