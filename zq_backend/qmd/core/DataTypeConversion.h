// DataTypeConversion: for every kind of database the warehouse reads or
// writes, its native column types, the ODBC type of each and the length,
// precision and scale rules of each. All of it is built in (659 rows in 29
// tables, one per database type text); nothing is read from the control
// database.
//
// A kind is given as a database subtype (sdbType value); its rows are those
// whose database type text is the subtype's plain text in the enumeration
// table (domain 0). Lookups walk the rows from the first and take the first
// match; texts compare exactly (case and blanks count). A row marked
// "reverse only" maps an ODBC type the kind lacks onto one of its native
// types and serves only the conversion from ODBC to native.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DIRBase.h"
#include "builtinlist.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// One conversion row.
class conversionElement {
public:
    conversionElement() = default;
    conversionElement(const char* databaseType, const char* nativeType, const char* odbcType,
                      const std::int32_t (&rules)[9]);

    ZQSTRING getDatabaseType() const { return databaseType_; }
    ZQSTRING getNativeDataType() const { return nativeType_; }
    ZQSTRING getODBCEquivalent() const { return odbcType_; }
    std::int32_t isPrecisionRequired() const { return precisionRequired_; }
    std::int32_t isScaleRequired() const { return scaleRequired_; }
    std::int32_t isFixedSize() const { return fixedSize_; }
    std::int32_t isPrecisionLength() const { return precisionLength_; }
    std::int32_t getDefaultPrecision() const { return defaultPrecision_; }
    std::int32_t getDefaultScale() const { return defaultScale_; }
    std::int32_t isTextApplicable() const { return textApplicable_; }
    std::int32_t isNullApplicable() const { return nullApplicable_; }
    std::int32_t isReverseOnly() const { return reverseOnly_; }
    void setDefaultPrecision(std::int32_t p) { defaultPrecision_ = p; }
    void setDefaultScale(std::int32_t s) { defaultScale_ = s; }

    // Same database type and either the same native type and reverse-only
    // flag, or the same ODBC type.
    bool operator==(const conversionElement& o) const;

private:
    ZQSTRING databaseType_, nativeType_, odbcType_;
    std::int32_t precisionRequired_ = 0, scaleRequired_ = 0, fixedSize_ = 0, precisionLength_ = 0,
                 defaultPrecision_ = 0, defaultScale_ = 0, textApplicable_ = 0,
                 nullApplicable_ = 0, reverseOnly_ = 0;
};

// The caller's position in a listing of native types or compatible types:
// the current row and the last row a listing step may look at.
class convrIterator : public ListPosition {
public:
    unsigned getListIndex() const { return listIndex; }
    void setListIndex(unsigned i) { listIndex = i; }
    unsigned getRangelimit() const { return rangeLimit; }
    void setRangelimit(unsigned limit) { rangeLimit = limit; }
};

class DataTypeConversion : public DIRBase {
public:
    // The process-wide instance, null until the first getInstance.
    static DataTypeConversion* Instance;
    // Made, with the built-in rows, on the first call.
    static DataTypeConversion* getInstance();

    DataTypeConversion() = default;
    ~DataTypeConversion() override = default;

    // Appends the 29 built-in tables (a second call appends them again).
    ZQRC createKVTTable();

    // The ODBC type of a native type of the subtype (reverse-only rows left
    // out); empty when there is none.
    static ZQSTRING convertToODBC(const ZQSTRING& inputNativeType, int nativeDataBase);
    // The native type for an ODBC type of the subtype, promoted by the
    // length and the text flag (1 text, 0 not) where the subtype's rules
    // say so; empty when there is none.
    static ZQSTRING convertToNative(const ZQSTRING& inputODBCType, int nativeDataBase,
                                    std::int32_t inputODBCLen, int inputODBCisText);
    // The native types of the subtype one by one, reverse-only rows left out;
    // an empty text ends the listing.
    static ZQSTRING listFirstNativeType(int nativeDataBase, convrIterator& index);
    static ZQSTRING listNextNativeType(int nativeDataBase, convrIterator& index);
    // A copy of the row of a native type of the subtype; without one 3142
    // in rc and an empty row.
    static conversionElement getNativeTypeSpecs(const ZQSTRING& searchNativeType,
                                                int nativeDataBase, ZQRC& rc);
    // The row of a native type with the precision and scale to use as its
    // defaults: for the kinds with the decimal rule, the caller's precision
    // and scale, and for DECIMAL at most 31 (3120 in rc when either is
    // above 31; text1 and text2 are its tokens 1 and 7). Without a row 3142.
    static conversionElement getPrecisionScale(const ZQSTRING& text1, const ZQSTRING& text2,
                                               std::int32_t precision, std::int32_t scale,
                                               const ZQSTRING& nativeType, int nativeDataBase,
                                               ZQRC& rc);

    // The rows in list order.
    std::size_t entries() const { return list_.size(); }
    const conversionElement& at(std::size_t i) const { return list_.at(i); }

private:
    std::vector<conversionElement> list_;
};
