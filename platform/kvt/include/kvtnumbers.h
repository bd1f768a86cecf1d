// The named constants of the engine platform's number tables (tables/*.def).
// Each table is the one place where a family of numbers is written; code uses
// these names, never the bare numbers. platform/kvt/README.md shows the tables
// (rendered by scripts/kvttables).
#pragma once

#include <stdint.h>

// A named constant: a typed constant in C++, an enumeration constant in C
// (of type int, which is 32 bits here), so that C sources can use them too.
#ifdef __cplusplus
#define KVT_CONSTANT(name, value) inline constexpr int32_t name = static_cast<int32_t>(value);
#else
#include <assert.h>  // static_assert in C11
#define KVT_CONSTANT(name, value) enum { name = (int32_t)(value) };
#endif
#define KVT_NUMBER(name, value, meaning) KVT_CONSTANT(name, value)
// A code page's columns: the class and kind lie in their ranges, and only the
// EBCDIC mixed class shifts.
#define KVT_CCSID_SHIFT 1
#define KVT_CCSID_NOSHIFT 0
#define KVT_CCSID(name, number, iconv, class_, kind, single, double_, shift, blank, substitution, equivalent, \
                  canonical, meaning)                                                                         \
    KVT_CONSTANT(name, number)                                                                                \
    static_assert((class_) >= 0 && (class_) <= 8 && (kind) >= 0 && (kind) <= 15 &&                            \
                      (KVT_CCSID_##shift == 1) == ((class_) == 7) && sizeof(substitution) > 1,                \
                  #name ": class, kind, shift and substitution agree");
#define KVT_ENV(name, number, variable, type, levels, default_, meaning) KVT_CONSTANT(name, number)
#define KVT_OBJECT_KIND(name, kind, suffix, loadType, backupKind, meaning) KVT_CONSTANT(name, kind)
#define KVT_POOL_STATE(name, bit, conflicts, access, meaning) KVT_CONSTANT(name, bit)
#define KVT_LOCK_MODE(name, mode, text, compatible, passedBy, meaning) KVT_CONSTANT(name, mode)
#define KVT_LOG_RECORD(name, kind, body, writer, meaning) KVT_CONSTANT(name, kind)
#define KVT_UTILITY_REQUEST(name, type, routeIn) KVT_CONSTANT(name, type)
// A reason code's columns restate parts of its value; the build checks them.
#define KVT_REASON_ERROR 1u
#define KVT_REASON_SUCCESS 0u
#define KVT_REASON(name, value, error, class_, component, sqlcode, token, meaning) \
    KVT_CONSTANT(name, value)                                                    \
    static_assert(((value) >> 31) == KVT_REASON_##error && (((value) >> 24) & 0x7F) == (class_) && \
                      (((value) >> 16) & 0xFF) == (component),                      \
                  #name ": the error bit, class and component columns match the value");
// A value type's columns: its compare codes are codes of comparetypes.def
// (or none), and only a FIXED type states a width.
#define KVT_VALUE_STORAGE_FIXED 1
#define KVT_VALUE_STORAGE_DECLARED 0
#define KVT_VALUE_STORAGE_PACKED 0
#define KVT_VALUE_STORAGE_VARYING 0
#define KVT_VALUE_STORAGE_LONG 0
#define KVT_VALUE_STORAGE_LOB 0
#define KVT_VALUE_STORAGE_OTHER 0
#define KVT_VALUETYPE(name, code, text, sqltype, storage, bytes, compare, nullableCompare, meaning)  \
    KVT_CONSTANT(name, code)                                                                         \
    static_assert((int)(compare) >= -1 && (int)(compare) < (int)SQLV_COMPARE_CODES &&                \
                      (int)(nullableCompare) >= -1 && (int)(nullableCompare) < (int)SQLV_COMPARE_CODES && \
                      (KVT_VALUE_STORAGE_##storage == 1) == ((bytes) > 0) && sizeof(text) > 0,       \
                  #name ": compare codes in range, and a width only for a fixed type");
// A type name's length form is one of the forms valuetypes.def describes.
#define KVT_TYPENAME_FORM_NONE 1
#define KVT_TYPENAME_FORM_OPTIONAL 1
#define KVT_TYPENAME_FORM_REQUIRED 1
#define KVT_TYPENAME_FORM_PRECISION 1
#define KVT_TYPENAME_FORM_LOB 1
#define KVT_TYPENAME(text, type, form, length, scale, meaning) \
    static_assert(KVT_TYPENAME_FORM_##form == 1 && (type) >= 0 && sizeof(text) > 1, text ": a length form");
#define KVT_BACKUP_SERVICE(name, header, library, arguments, results, callers)
#include "backupservices.def"
#undef KVT_BACKUP_SERVICE
#include "ccsid.def"
#include "channelkinds.def"
#include "commresults.def"
#include "comparetypes.def"
#include "dmoptions.def"
#include "fileattributes.def"
#include "kvtenv.def"
#include "lockmodes.def"
#include "logrecords.def"
#include "memoryflags.def"
#include "messageresults.def"
#include "objectkinds.def"
#include "openoptions.def"
#include "ossoptions.def"
#include "parameters.def"
#include "parsecodes.def"
#include "partframes.def"
#include "partrequests.def"
#include "poolstates.def"
#include "processes.def"
#include "queueoptions.def"
#include "reasoncodes.def"
#include "sortindex.def"
#include "sqlacalls.def"
#include "storageoptions.def"
#include "staticsqlcodes.def"
#include "storecodes.def"
#include "syncoptions.def"
#include "territories.def"
#include "utilityrequests.def"
#include "valuetypes.def"
#undef KVT_NUMBER
#undef KVT_ENV
#undef KVT_OBJECT_KIND
#undef KVT_POOL_STATE
#undef KVT_LOCK_MODE
#undef KVT_LOG_RECORD
#undef KVT_UTILITY_REQUEST
#undef KVT_CCSID
#undef KVT_CCSID_SHIFT
#undef KVT_CCSID_NOSHIFT
#undef KVT_REASON
#undef KVT_REASON_ERROR
#undef KVT_REASON_SUCCESS
#undef KVT_VALUETYPE
#undef KVT_VALUE_STORAGE_FIXED
#undef KVT_VALUE_STORAGE_DECLARED
#undef KVT_VALUE_STORAGE_PACKED
#undef KVT_VALUE_STORAGE_VARYING
#undef KVT_VALUE_STORAGE_LONG
#undef KVT_VALUE_STORAGE_LOB
#undef KVT_VALUE_STORAGE_OTHER
#undef KVT_TYPENAME
#undef KVT_TYPENAME_FORM_NONE
#undef KVT_TYPENAME_FORM_OPTIONAL
#undef KVT_TYPENAME_FORM_REQUIRED
#undef KVT_TYPENAME_FORM_PRECISION
#undef KVT_TYPENAME_FORM_LOB
#undef KVT_CONSTANT
