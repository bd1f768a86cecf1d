#include "payloadlists.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "trace.h"
#include "wirefields.h"

// Each list kind is described once, by the order of its element's fields
// (wireFields below); three visitors walk that description to size, write and
// read, so the three operations of a kind cannot disagree on the layout.

namespace {

// A kind of list: its element type and the names its operations trace under.
#define ZQ_LIST_KIND(Name, Elem)                                                                 \
    struct Name##Kind {                                                                          \
        using Element = Elem;                                                                    \
        static constexpr std::string_view kSize = "ZQBaseMessage::Calculate" #Name "ListSize()"; \
        static constexpr std::string_view kWrite = "ZQBaseMessage::Copy" #Name "ListToBuffer()"; \
        static constexpr std::string_view kRead = "ZQBaseMessage::Get" #Name "ListFromBuffer()"; \
    };
ZQ_LIST_KIND(PrimaryKey, ZQPrimaryKeyData)
ZQ_LIST_KIND(ForeignKey, ZQForeignKeyData)
ZQ_LIST_KIND(Data, ZQAttributeData)
ZQ_LIST_KIND(Table, ZQTableNameData)
ZQ_LIST_KIND(JRTable, ZQJRTableNameData)
ZQ_LIST_KIND(ColAttr, ZQColAttrData)
ZQ_LIST_KIND(CfgParm, ZQCfgParm)
ZQ_LIST_KIND(CaptureSchema, ZQSTRING)
ZQ_LIST_KIND(BOName, ZQBOName)
ZQ_LIST_KIND(BONode, ZQBONode)
ZQ_LIST_KIND(BOBapi, ZQBOBapi)
ZQ_LIST_KIND(BapiParam, ZQBapiParam)
ZQ_LIST_KIND(RfcStElemDesc, ZQRfcStElemDesc)
ZQ_LIST_KIND(RfcFieldDesc, ZQRfcFieldDesc)
ZQ_LIST_KIND(YXNData, ZQYXNData)
#undef ZQ_LIST_KIND

// The texts of a business-object name: a list inside its element, with no
// operations (and no trace) of its own.
struct StringListKind {
    using Element = ZQSTRING;
    static constexpr std::string_view kSize{};
    static constexpr std::string_view kWrite{};
    static constexpr std::string_view kRead{};
};

template <class Kind>
using ListOf = RWTValSlist<typename Kind::Element>;

// Enter and exit lines for an operation that has a name.
class OpTrace {
public:
    explicit OpTrace(std::string_view method) {
        if (!method.empty()) trace_.emplace(method);
    }

private:
    std::optional<BasertTrace> trace_;
};

template <class Kind>
std::uint64_t listBytes(const ListOf<Kind>& list);
template <class Kind>
void writeList(const ListOf<Kind>& list, unsigned char* buffer, unsigned* position);
template <class Kind>
bool readList(ListOf<Kind>& list, const unsigned char* buffer, unsigned length,
              unsigned* position);

std::int32_t countOf(std::size_t entries) { return static_cast<std::int32_t>(entries); }

// Sizes count in 64 bits; a size beyond 32 bits (never a message) reads as
// the largest 32-bit value, which every sender refuses.
unsigned clampSize(std::uint64_t bytes) {
    return static_cast<unsigned>(std::min<std::uint64_t>(bytes, std::numeric_limits<unsigned>::max()));
}

class SizeVisitor {
public:
    void text(const ZQSTRING& text) { bytes_ += textFieldSize(text); }
    void number(std::int32_t value) { bytes_ += numberFieldSize(value); }
    template <class Kind>
    void list(const ListOf<Kind>& list) { bytes_ += listBytes<Kind>(list); }
    std::uint64_t bytes() const { return bytes_; }

private:
    std::uint64_t bytes_ = 0;
};

class WriteVisitor {
public:
    WriteVisitor(unsigned char* buffer, unsigned* position) : buffer_(buffer), position_(position) {}
    void text(const ZQSTRING& text) { putTextField(buffer_, position_, text); }
    void number(std::int32_t value) { putNumberField(buffer_, position_, value); }
    template <class Kind>
    void list(const ListOf<Kind>& list) { writeList<Kind>(list, buffer_, position_); }

private:
    unsigned char* buffer_;
    unsigned* position_;
};

// Reads field after field until one is refused; after that it reads nothing.
class ReadVisitor {
public:
    ReadVisitor(const unsigned char* buffer, unsigned length, unsigned* position)
        : buffer_(buffer), length_(length), position_(position) {}
    void text(ZQSTRING& text) {
        ok_ = ok_ && GetStringDataFromBuffer(buffer_, length_, position_, text);
    }
    void number(std::int32_t& value) {
        ok_ = ok_ && getNumberField(buffer_, length_, position_, value);
    }
    template <class Kind>
    void list(ListOf<Kind>& list) { ok_ = ok_ && readList<Kind>(list, buffer_, length_, position_); }
    bool ok() const { return ok_; }

private:
    const unsigned char* buffer_;
    unsigned length_;
    unsigned* position_;
    bool ok_ = true;
};

// The wire layout of each element: its fields in wire order, then its nested
// lists. R is the element, const for sizing and writing.
template <class R, class E>
concept RecordOf = std::same_as<std::remove_const_t<R>, E>;

void wireFields(RecordOf<ZQPrimaryKeyData> auto& r, auto& v) {
    v.text(r.TableQualifier);
    v.text(r.TableOwner);
    v.text(r.TableName);
    v.text(r.Table_Qualifier);
    v.text(r.Table_Owner);
    v.text(r.Table_Name);
    v.text(r.Column_Name);
    v.number(r.Key_Seq);
    v.text(r.PK_Name);
}

void wireFields(RecordOf<ZQForeignKeyData> auto& r, auto& v) {
    v.text(r.PKTableQualifier);
    v.text(r.PKTableOwner);
    v.text(r.PKTableName);
    v.text(r.FKTableQualifier);
    v.text(r.FKTableOwner);
    v.text(r.FKTableName);
    v.text(r.PKTable_Qualifier);
    v.text(r.PKTable_Owner);
    v.text(r.PKTable_Name);
    v.text(r.PKColumn_Name);
    v.text(r.FKTable_Qualifier);
    v.text(r.FKTable_Owner);
    v.text(r.FKTable_Name);
    v.text(r.FKColumn_Name);
    v.number(r.Key_Seq);
    v.text(r.Update_Rule);
    v.text(r.Delete_Rule);
    v.text(r.FK_Name);
    v.text(r.PK_Name);
}

// CType, declared second among the numbers, travels fifth.
void wireFields(RecordOf<ZQAttributeData> auto& r, auto& v) {
    v.text(r.TableName);
    v.text(r.TableQualifier);
    v.text(r.ColumnName);
    v.number(r.SQLType);
    v.number(r.Scale);
    v.number(r.PrecDigits);
    v.number(r.IsNull);
    v.number(r.CType);
    v.number(r.Offset);
    v.text(r.Remarks);
    v.number(r.Number);
}

void wireFields(RecordOf<ZQTableNameData> auto& r, auto& v) {
    v.text(r.TableName);
    v.text(r.Qualifier);
    v.text(r.TypeName);
    v.text(r.Remarks);
    v.number(r.Number);
    v.text(r.DatabaseName);
}

void wireFields(RecordOf<ZQJRTableNameData> auto& r, auto& v) {
    v.text(r.SourceTableName);
    v.text(r.SourceTableSchema);
    v.number(r.SourceViewQual);
    v.text(r.CDTableName);
    v.text(r.CDTableSchema);
    v.text(r.CDPrefixChar);
    v.number(r.Number2);
    v.text(r.DatabaseName);
    v.text(r.CaptureSchema);
    v.text(r.ArchLevel);
}

void wireFields(RecordOf<ZQColAttrData> auto& r, auto& v) {
    v.text(r.ColName);
    v.number(r.Number1);
    v.number(r.Number2);
}

void wireFields(RecordOf<ZQCfgParm> auto& r, auto& v) {
    v.text(r.CfgName);
    v.text(r.CfgComp);
    v.text(r.CfgValType);
    v.text(r.CfgValChar);
    v.number(r.CfgValInt);
}

void wireFields(RecordOf<ZQSTRING> auto& text, auto& v) { v.text(text); }

void wireFields(RecordOf<ZQRfcFieldDesc> auto& r, auto& v) {
    v.number(r.Number1);
    v.number(r.Number2);
    v.number(r.Number3);
    v.number(r.Number4);
    v.number(r.Number5);
    v.text(r.ValueType);
    v.text(r.Value);
    v.number(r.Number6);
}

void wireFields(RecordOf<ZQRfcStElemDesc> auto& r, auto& v) {
    v.text(r.StructureName);
    v.text(r.ElementName);
    v.template list<RfcFieldDescKind>(r.RfcFieldDescList);
}

void wireFields(RecordOf<ZQBapiParam> auto& r, auto& v) {
    v.text(r.InternalName);
    v.text(r.ExternalName);
    v.text(r.ParamUsage);
    v.number(r.Number1);
    v.number(r.Number2);
    v.number(r.Number3);
    v.number(r.Number4);
    v.text(r.RfcName);
    v.text(r.RfcStruct);
    v.text(r.RfcField);
    v.text(r.ShortDescription);
    v.template list<RfcFieldDescKind>(r.RfcFieldDescList);
    v.template list<RfcStElemDescKind>(r.RfcStElemDescList);
}

void wireFields(RecordOf<ZQBOBapi> auto& r, auto& v) {
    v.text(r.InternalName);
    v.text(r.ExternalName);
    v.text(r.ShortDescription);
    v.number(r.Number);
    v.text(r.CreatedRelease);
    v.text(r.RfcName);
    v.text(r.ObsoletedRelease);
    v.template list<BapiParamKind>(r.BapiParamList);
}

void wireFields(RecordOf<ZQBONode> auto& r, auto& v) {
    v.text(r.InternalName);
    v.text(r.ExternalName);
    v.text(r.ShortDescription);
    v.template list<BapiParamKind>(r.BapiParamList);
    v.template list<BOBapiKind>(r.BOBapiList);
}

void wireFields(RecordOf<ZQBOName> auto& r, auto& v) {
    v.text(r.InternalBOName);
    v.text(r.ExternalBOName);
    v.template list<StringListKind>(r.StringList);
}

void wireFields(RecordOf<ZQYXNData> auto& r, auto& v) {
    v.text(r.SchemaName);
    v.number(r.Number1);
    v.number(r.Number2);
    v.text(r.DataImportName);
}

// The column list's writer also traces the bytes at the start of the buffer,
// up to the first zero byte, as 8-bit text (for UTF-16 text: its first
// character), never past what was written before it.
template <class Kind>
void noteWrite(Kind, const unsigned char*, unsigned) {}
void noteWrite(DataKind, const unsigned char* buffer, unsigned position) {
    if (getDebugBasert() <= 3) return;
    const unsigned char* end = std::find(buffer, buffer + position, 0);
    traceDetail(kBasertTs, "CopyDataToList\t pbBuffer = ",
                std::string_view(reinterpret_cast<const char*>(buffer),
                                 static_cast<std::size_t>(end - buffer)));
}

// Every element takes at least one field, so a count above the bytes left
// over 10 cannot be genuine; it is refused before anything is allocated.
bool countFits(std::int32_t count, unsigned length, unsigned position) {
    return count >= 0 && static_cast<unsigned>(count) <= (length - position) / kFieldHeaderBytes;
}

template <class Kind>
std::uint64_t listBytes(const ListOf<Kind>& list) {
    OpTrace trace(Kind::kSize);
    SizeVisitor v;
    v.number(countOf(list.entries()));
    for (const auto& element : list) wireFields(element, v);
    return v.bytes();
}

template <class Kind>
void writeList(const ListOf<Kind>& list, unsigned char* buffer, unsigned* position) {
    OpTrace trace(Kind::kWrite);
    noteWrite(Kind{}, buffer, *position);
    WriteVisitor v(buffer, position);
    v.number(countOf(list.entries()));
    for (const auto& element : list) wireFields(element, v);
}

template <class Kind>
bool readList(ListOf<Kind>& list, const unsigned char* buffer, unsigned length,
              unsigned* position) {
    OpTrace trace(Kind::kRead);
    unsigned at = *position;
    std::int32_t count = 0;
    if (!getNumberField(buffer, length, &at, count) || !countFits(count, length, at)) {
        list.clearAndDestroy();
        return false;
    }
    // The elements the list holds are read over, each reset to a new one
    // first (its texts keep their memory): a message unpacked again and
    // again takes no memory for lists of the same length.
    const std::size_t wanted = static_cast<std::size_t>(count);
    while (list.entries() > wanted) (void)list.removeLast();
    const std::size_t kept = list.entries();
    ReadVisitor v(buffer, length, &at);
    for (std::size_t i = 0; i < wanted && v.ok(); ++i) {
        if (i < kept) {
            list[i] = typename Kind::Element();
            wireFields(list[i], v);
        } else {
            typename Kind::Element element;
            wireFields(element, v);
            list.append(std::move(element));
        }
    }
    if (!v.ok()) {
        list.clearAndDestroy();
        return false;
    }
    *position = at;
    return true;
}

// The result set as written: C from the first row, then the first C values of
// every row, an empty value standing in for each one that a short row lacks
// (the layout has no room for a shorter row).
const ZQSTRING kMissingValue;

template <class V>
void resultSetFields(const RWTValSlist<ZQResultSetData>& rows, V& v) {
    const std::size_t columns = rows.isEmpty() ? 0 : rows.first().StringList.entries();
    v.number(countOf(columns));
    for (const ZQResultSetData& row : rows)
        for (std::size_t c = 0; c < columns; ++c)
            v.text(c < row.StringList.entries() ? row.StringList[c] : kMissingValue);
}

// Rows that the bytes left can hold at 10 bytes a value; rows of no values
// take no bytes, so the row count has a ceiling of its own.
bool rowsFit(int rows, std::int32_t columns, unsigned bytesLeft) {
    if (!resultSetRowsAllowed(rows) || columns < 0) return false;
    const std::uint64_t need = std::uint64_t(rows) * std::uint64_t(columns) * kFieldHeaderBytes;
    return need <= bytesLeft;
}

}  // namespace

#define ZQ_LIST_OPERATIONS(Name)                                                               \
    unsigned Calculate##Name##ListSize(const ListOf<Name##Kind>& list) {                       \
        return clampSize(listBytes<Name##Kind>(list));                                         \
    }                                                                                          \
    void Copy##Name##ListToBuffer(const ListOf<Name##Kind>& list, unsigned char* buffer,       \
                                  unsigned* position) {                                        \
        writeList<Name##Kind>(list, buffer, position);                                         \
    }                                                                                          \
    bool Get##Name##ListFromBuffer(ListOf<Name##Kind>& list, const unsigned char* buffer,      \
                                   unsigned length, unsigned* position) {                      \
        return readList<Name##Kind>(list, buffer, length, position);                           \
    }
ZQ_LIST_OPERATIONS(PrimaryKey)
ZQ_LIST_OPERATIONS(ForeignKey)
ZQ_LIST_OPERATIONS(Data)
ZQ_LIST_OPERATIONS(Table)
ZQ_LIST_OPERATIONS(JRTable)
ZQ_LIST_OPERATIONS(ColAttr)
ZQ_LIST_OPERATIONS(CfgParm)
ZQ_LIST_OPERATIONS(CaptureSchema)
ZQ_LIST_OPERATIONS(BOName)
ZQ_LIST_OPERATIONS(BONode)
ZQ_LIST_OPERATIONS(BOBapi)
ZQ_LIST_OPERATIONS(BapiParam)
ZQ_LIST_OPERATIONS(RfcStElemDesc)
ZQ_LIST_OPERATIONS(RfcFieldDesc)
ZQ_LIST_OPERATIONS(YXNData)
#undef ZQ_LIST_OPERATIONS

unsigned CalculateResultSetSize(const RWTValSlist<ZQResultSetData>& list) {
    BasertTrace trace("ZQBaseMessage::CalculateResultSetSize()");
    SizeVisitor v;
    resultSetFields(list, v);
    return clampSize(v.bytes());
}

void CopyResultSetToBuffer(const RWTValSlist<ZQResultSetData>& list, unsigned char* buffer,
                           unsigned* position) {
    BasertTrace trace("ZQBaseMessage::CopyResultSetToBuffer()");
    WriteVisitor v(buffer, position);
    resultSetFields(list, v);
}

bool GetResultSetFromBuffer(RWTValSlist<ZQResultSetData>& list, const unsigned char* buffer,
                            unsigned length, unsigned* position, int rows) {
    BasertTrace trace("ZQBaseMessage::GetResultSetFromBuffer()");
    list.clearAndDestroy();
    unsigned at = *position;
    std::int32_t columns = 0;
    if (!getNumberField(buffer, length, &at, columns) || !rowsFit(rows, columns, length - at))
        return false;
    ReadVisitor v(buffer, length, &at);
    for (int r = 0; r < rows; ++r) {
        ZQResultSetData row;
        for (std::int32_t c = 0; c < columns && v.ok(); ++c) {
            ZQSTRING value;
            v.text(value);
            row.StringList.append(std::move(value));
        }
        if (!v.ok()) {
            list.clearAndDestroy();
            return false;
        }
        list.append(std::move(row));
    }
    *position = at;
    return true;
}
