// ODBCCompatible: which ODBC column types may take the values of which, as a
// fixed, built-in list of 39 pairs (source type, compatible type). The
// relation is neither symmetric nor reflexive: a type without a pair as
// source (BIGINT, REAL, LONG VARCHAR, the LOB types, ...) is compatible with
// nothing, not even itself. Texts compare exactly (case and blanks count).
#pragma once

#include <cstddef>
#include <vector>

#include "DataTypeConversion.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// One pair.
class compatibleElement {
public:
    compatibleElement() = default;
    compatibleElement(const char* source, const char* compatible)
        : source_(source), compatible_(compatible) {}
    ZQSTRING getODBCTypeSrc() const { return source_; }
    ZQSTRING getODBCTypeComp() const { return compatible_; }

private:
    ZQSTRING source_, compatible_;
};

class ODBCCompatible {
public:
    // The process-wide instance, null until the first getInstance.
    static ODBCCompatible* Instance;
    // Made, with the built-in pairs, on the first call.
    static ODBCCompatible* getInstance();

    // Appends the 39 built-in pairs (a second call appends them again).
    ZQRC initialization();

    // The types compatible with ODBCSrc one by one, in list order; an empty
    // text ends the listing.
    static ZQSTRING listFirstCompType(const ZQSTRING& ODBCSrc, convrIterator& index);
    static ZQSTRING listNextCompType(const ZQSTRING& ODBCSrc, convrIterator& index);
    // 1 when ODBCcompare is compatible with ODBCsrc, else 0.
    static int isCompatible(const ZQSTRING& ODBCsrc, const ZQSTRING& ODBCcompare);

    // The pairs in list order.
    std::size_t entries() const { return list_.size(); }
    const compatibleElement& at(std::size_t i) const { return list_.at(i); }

private:
    std::vector<compatibleElement> list_;
};
