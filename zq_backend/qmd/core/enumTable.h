// enumTable: the texts of the enumerations of the metadata classes. Each
// enumeration is a domain (zqenum); each row holds a value, its plain text
// and, for the database kinds and the table kinds, a national-language text
// that the configuration holds (component QMD) under the row's symbol.
//
// The static operations read one process-wide table of the built-in rows,
// made on first use; lookups walk it from the first row and take the first
// match, comparing texts exactly. A copy of the rows (domain, value, plain
// text) can be kept in the control table prefix.enumTable: store replaces
// it in one unit of work, load appends it to an object once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "builtinlist.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// The domains of the enumeration rows.
enum class zqenum : std::int32_t {
    sdbType = 0,      // database subtype of a source or target
    dbaseType = 1,    // database type of a source or target
    fType = 2,        // file type of a file table
    createType = 3,   // how a table definition was created
    TOKENS = 4,       // date and time tokens of step SQL
    attLinkType = 5,  // kind of a column-link condition
    ostype = 6,       // operating system of an agent site
    schedtype = 7,    // schedule type
    parmType = 8,     // data type of a program parameter
};

// One enumeration row. Two rows are equal when domain and value are.
struct enumElement {
    zqenum domain = zqenum::sdbType;
    std::int32_t value = 0;
    std::int32_t nlsFlag = 0;  // 1: the row has a national-language text
    ZQSTRING symbol;           // configuration name of that text; empty without one
    ZQSTRING text;             // the plain text
    ZQSTRING nlsText;          // the national-language text; empty when the flag is 0

    bool operator==(const enumElement& o) const { return domain == o.domain && value == o.value; }
};

// The caller's position in a listing: the current row and the last row a
// listing step may look at.
class enumIterator : public ListPosition {
public:
    unsigned getListIndex() const { return listIndex; }
    void setListIndex(unsigned i) { listIndex = i; }
    unsigned getRangeLimit() const { return rangeLimit; }
    void setRangeLimit(unsigned limit) { rangeLimit = limit; }
};

class enumTable {
public:
    // The longest plain text the control table keeps.
    static constexpr std::size_t kTextChars = 511;

    // The process-wide table, null until the first getInstance.
    static enumTable* Instance;
    // Made, with its built-in rows, on the first call. A national-language
    // text missing from the configuration leaves that row's text empty.
    static enumTable* getInstance();
    // For tests only: builds the process-wide table again, reading the
    // national-language texts from the configuration as it is now, as the
    // first use in a process does. Call it while no other thread reads it.
    static void resetForTests();

    enumTable() = default;

    // Appends the built-in rows, reading the national-language texts from the
    // configuration; returns the failure of the last lookup that failed (9162
    // no such value, 9164 not a text), else success. Every row is appended.
    ZQRC createKVTTable();
    // Replaces the rows of prefix.enumTable (the configured prefix) by this
    // object's rows, in one unit of work on the process's control-database
    // connection: work pending there is committed first, and a failure
    // rolls back to the rows the table held.
    ZQRC store();
    // Appends the rows of prefix.enumTable, with flag 0 and no symbol; once
    // per object (a second call reads nothing).
    ZQRC load(const ZQSTRING& prefix);

    // The text of value ienum of the domain (with NLS not 0 the
    // national-language text where the row has one); empty when no row has it.
    static ZQSTRING enumToString(zqenum enumType, long ienum, int NLS);
    // The text under which value ienum is stored (NLS off): its row's text,
    // or where an earlier row of the domain shares that text, the text of an
    // older release that reads back as this value (sub-kinds 2, 7 and 31);
    // the row's text when there is none (sub-kind 17). Empty when no row
    // has the value.
    static ZQSTRING enumToStoredString(zqenum enumType, long ienum);
    // The value of the first row of the domain whose text equals enumString
    // (with NLS not 0: the national-language text of rows that have one);
    // -1 when none does. Domain 0 first knows the texts of older releases.
    static long enumFromString(zqenum enumType, const ZQSTRING& enumString, int NLS);
    // The texts of a domain one by one; an empty text ends the listing (a
    // plain "NOT SET" ends it too).
    static ZQSTRING listFirst(zqenum input_enumType, enumIterator& index);
    static ZQSTRING listNext(zqenum input_enumType, enumIterator& index);
    // The text of message lResourceID of the catalogue "kvttklt.mo", or an
    // empty text.
    static ZQSTRING NLSLoadResString(long lResourceID);

    // The rows in list order.
    std::size_t entries() const { return list_.size(); }
    const enumElement& at(std::size_t i) const { return list_.at(i); }
    int isLoaded() const { return loaded_; }

private:
    int loaded_ = 0;
    std::vector<enumElement> list_;
};
