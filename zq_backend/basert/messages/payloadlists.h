// The payload lists of the warehouse messages: for each list kind, its size in
// the text wire format, its writer and its reader (field kinds: wirefields.h).
// The messages call them in one order for sizing, packing and unpacking.
//
//   Calculate...Size(list)                the bytes that the writer produces
//   Copy...ToBuffer(list, buffer, &pos)   writes at pos, advances pos
//   Get...FromBuffer(list, buffer, length, &pos)
//                                         replaces the list by the one at pos
//
// A list is a number field with its element count, then each element's fields
// in a fixed order; nested lists follow their element's own fields. The size
// is exact, a text over 99999 units included (it is counted as written, cut).
//
// Readers trust nothing in the buffer: every count and length is checked
// against the bytes left before anything is read or allocated. A negative
// count, one that the bytes left cannot hold, or any field reaching past
// `length` makes the reader return false; the list is then empty and the
// position unchanged. A count whose text is not a number reads as 0 (an empty
// list), as it always has. Each operation writes enter and exit trace lines
// under the message operation's name ("ZQBaseMessage::CopyBOBapiListToBuffer()").
#pragma once

#include "RWTValSlist.h"
#include "ZQAttributeData.h"
#include "ZQBOBapi.h"
#include "ZQBOName.h"
#include "ZQBONode.h"
#include "ZQBapiParam.h"
#include "ZQCfgParm.h"
#include "ZQColAttrData.h"
#include "ZQForeignKeyData.h"
#include "ZQJRTableNameData.h"
#include "ZQPrimaryKeyData.h"
#include "ZQRfcFieldDesc.h"
#include "ZQRfcStElemDesc.h"
#include "ZQResultSetData.h"
#include "ZQSTRING.h"
#include "ZQTableNameData.h"
#include "ZQYXNData.h"

// The most rows a result set has, written or read: what the largest message
// (4194304 bytes) can carry at one value (one 10-byte field) a row. It bounds
// rows that hold no values and so take no bytes, which the message size does
// not; the writer refuses what the reader would, by the one check below.
inline constexpr int kMaxResultSetRows = 4194304 / 10;
constexpr bool resultSetRowsAllowed(long long rows) { return rows >= 0 && rows <= kMaxResultSetRows; }

// Catalogue lists.
unsigned CalculatePrimaryKeyListSize(const RWTValSlist<ZQPrimaryKeyData>& list);
void CopyPrimaryKeyListToBuffer(const RWTValSlist<ZQPrimaryKeyData>& list, unsigned char* buffer,
                                unsigned* position);
[[nodiscard]] bool GetPrimaryKeyListFromBuffer(RWTValSlist<ZQPrimaryKeyData>& list,
                                               const unsigned char* buffer, unsigned length,
                                               unsigned* position);

unsigned CalculateForeignKeyListSize(const RWTValSlist<ZQForeignKeyData>& list);
void CopyForeignKeyListToBuffer(const RWTValSlist<ZQForeignKeyData>& list, unsigned char* buffer,
                                unsigned* position);
[[nodiscard]] bool GetForeignKeyListFromBuffer(RWTValSlist<ZQForeignKeyData>& list,
                                               const unsigned char* buffer, unsigned length,
                                               unsigned* position);

// Columns. The six numbers travel as SQLType, Scale, PrecDigits, IsNull,
// CType, Offset.
unsigned CalculateDataListSize(const RWTValSlist<ZQAttributeData>& list);
void CopyDataListToBuffer(const RWTValSlist<ZQAttributeData>& list, unsigned char* buffer,
                          unsigned* position);
[[nodiscard]] bool GetDataListFromBuffer(RWTValSlist<ZQAttributeData>& list,
                                         const unsigned char* buffer, unsigned length,
                                         unsigned* position);

unsigned CalculateTableListSize(const RWTValSlist<ZQTableNameData>& list);
void CopyTableListToBuffer(const RWTValSlist<ZQTableNameData>& list, unsigned char* buffer,
                           unsigned* position);
[[nodiscard]] bool GetTableListFromBuffer(RWTValSlist<ZQTableNameData>& list,
                                          const unsigned char* buffer, unsigned length,
                                          unsigned* position);

unsigned CalculateJRTableListSize(const RWTValSlist<ZQJRTableNameData>& list);
void CopyJRTableListToBuffer(const RWTValSlist<ZQJRTableNameData>& list, unsigned char* buffer,
                             unsigned* position);
[[nodiscard]] bool GetJRTableListFromBuffer(RWTValSlist<ZQJRTableNameData>& list,
                                            const unsigned char* buffer, unsigned length,
                                            unsigned* position);

unsigned CalculateColAttrListSize(const RWTValSlist<ZQColAttrData>& list);
void CopyColAttrListToBuffer(const RWTValSlist<ZQColAttrData>& list, unsigned char* buffer,
                             unsigned* position);
[[nodiscard]] bool GetColAttrListFromBuffer(RWTValSlist<ZQColAttrData>& list,
                                            const unsigned char* buffer, unsigned length,
                                            unsigned* position);

unsigned CalculateCfgParmListSize(const RWTValSlist<ZQCfgParm>& list);
void CopyCfgParmListToBuffer(const RWTValSlist<ZQCfgParm>& list, unsigned char* buffer,
                             unsigned* position);
[[nodiscard]] bool GetCfgParmListFromBuffer(RWTValSlist<ZQCfgParm>& list,
                                            const unsigned char* buffer, unsigned length,
                                            unsigned* position);

// Capture schemas: plain texts, one text field each.
unsigned CalculateCaptureSchemaListSize(const RWTValSlist<ZQSTRING>& list);
void CopyCaptureSchemaListToBuffer(const RWTValSlist<ZQSTRING>& list, unsigned char* buffer,
                                   unsigned* position);
[[nodiscard]] bool GetCaptureSchemaListFromBuffer(RWTValSlist<ZQSTRING>& list,
                                                  const unsigned char* buffer, unsigned length,
                                                  unsigned* position);

// Sample rows. Not a list: a number field C, the number of values of the
// first row (0 for no rows), then the first C values of every row as text
// fields; a row with fewer values is written with empty ones for the missing.
// The reader is given the number of rows, which is not on the wire; rows 0
// reads C only. A negative C, a row count that resultSetRowsAllowed
// refuses, or more rows than the bytes left can hold, is refused.
unsigned CalculateResultSetSize(const RWTValSlist<ZQResultSetData>& list);
void CopyResultSetToBuffer(const RWTValSlist<ZQResultSetData>& list, unsigned char* buffer,
                           unsigned* position);
[[nodiscard]] bool GetResultSetFromBuffer(RWTValSlist<ZQResultSetData>& list,
                                          const unsigned char* buffer, unsigned length,
                                          unsigned* position, int rows);

// Business-object and data-import lists; the business-object kinds nest
// (node: parameters and BAPIs; BAPI: parameters; parameter: field and
// structure-element descriptions; structure element: field descriptions).
unsigned CalculateBONameListSize(const RWTValSlist<ZQBOName>& list);
void CopyBONameListToBuffer(const RWTValSlist<ZQBOName>& list, unsigned char* buffer,
                            unsigned* position);
[[nodiscard]] bool GetBONameListFromBuffer(RWTValSlist<ZQBOName>& list,
                                           const unsigned char* buffer, unsigned length,
                                           unsigned* position);

unsigned CalculateBONodeListSize(const RWTValSlist<ZQBONode>& list);
void CopyBONodeListToBuffer(const RWTValSlist<ZQBONode>& list, unsigned char* buffer,
                            unsigned* position);
[[nodiscard]] bool GetBONodeListFromBuffer(RWTValSlist<ZQBONode>& list,
                                           const unsigned char* buffer, unsigned length,
                                           unsigned* position);

unsigned CalculateBOBapiListSize(const RWTValSlist<ZQBOBapi>& list);
void CopyBOBapiListToBuffer(const RWTValSlist<ZQBOBapi>& list, unsigned char* buffer,
                            unsigned* position);
[[nodiscard]] bool GetBOBapiListFromBuffer(RWTValSlist<ZQBOBapi>& list,
                                           const unsigned char* buffer, unsigned length,
                                           unsigned* position);

unsigned CalculateBapiParamListSize(const RWTValSlist<ZQBapiParam>& list);
void CopyBapiParamListToBuffer(const RWTValSlist<ZQBapiParam>& list, unsigned char* buffer,
                               unsigned* position);
[[nodiscard]] bool GetBapiParamListFromBuffer(RWTValSlist<ZQBapiParam>& list,
                                              const unsigned char* buffer, unsigned length,
                                              unsigned* position);

unsigned CalculateRfcStElemDescListSize(const RWTValSlist<ZQRfcStElemDesc>& list);
void CopyRfcStElemDescListToBuffer(const RWTValSlist<ZQRfcStElemDesc>& list,
                                   unsigned char* buffer, unsigned* position);
[[nodiscard]] bool GetRfcStElemDescListFromBuffer(RWTValSlist<ZQRfcStElemDesc>& list,
                                                  const unsigned char* buffer, unsigned length,
                                                  unsigned* position);

unsigned CalculateRfcFieldDescListSize(const RWTValSlist<ZQRfcFieldDesc>& list);
void CopyRfcFieldDescListToBuffer(const RWTValSlist<ZQRfcFieldDesc>& list,
                                  unsigned char* buffer, unsigned* position);
[[nodiscard]] bool GetRfcFieldDescListFromBuffer(RWTValSlist<ZQRfcFieldDesc>& list,
                                                 const unsigned char* buffer, unsigned length,
                                                 unsigned* position);

unsigned CalculateYXNDataListSize(const RWTValSlist<ZQYXNData>& list);
void CopyYXNDataListToBuffer(const RWTValSlist<ZQYXNData>& list, unsigned char* buffer,
                             unsigned* position);
[[nodiscard]] bool GetYXNDataListFromBuffer(RWTValSlist<ZQYXNData>& list,
                                            const unsigned char* buffer, unsigned length,
                                            unsigned* position);

// The three operations of one list kind, found by its element type, for code
// that handles every kind alike (the message parts, the tests).
template <class E>
struct ListOps {
    unsigned (*size)(const RWTValSlist<E>&);
    void (*write)(const RWTValSlist<E>&, unsigned char*, unsigned*);
    bool (*read)(RWTValSlist<E>&, const unsigned char*, unsigned, unsigned*);
};

template <class E>
constexpr ListOps<E> listOps() = delete;

#define ZQ_LIST_OPS(Elem, Name)                                                                  \
    template <>                                                                                  \
    constexpr ListOps<Elem> listOps<Elem>() {                                                    \
        return {Calculate##Name##ListSize, Copy##Name##ListToBuffer, Get##Name##ListFromBuffer}; \
    }
ZQ_LIST_OPS(ZQPrimaryKeyData, PrimaryKey)
ZQ_LIST_OPS(ZQForeignKeyData, ForeignKey)
ZQ_LIST_OPS(ZQAttributeData, Data)
ZQ_LIST_OPS(ZQTableNameData, Table)
ZQ_LIST_OPS(ZQJRTableNameData, JRTable)
ZQ_LIST_OPS(ZQColAttrData, ColAttr)
ZQ_LIST_OPS(ZQCfgParm, CfgParm)
ZQ_LIST_OPS(ZQSTRING, CaptureSchema)
ZQ_LIST_OPS(ZQBOName, BOName)
ZQ_LIST_OPS(ZQBONode, BONode)
ZQ_LIST_OPS(ZQBOBapi, BOBapi)
ZQ_LIST_OPS(ZQBapiParam, BapiParam)
ZQ_LIST_OPS(ZQRfcStElemDesc, RfcStElemDesc)
ZQ_LIST_OPS(ZQRfcFieldDesc, RfcFieldDesc)
ZQ_LIST_OPS(ZQYXNData, YXNData)
#undef ZQ_LIST_OPS
