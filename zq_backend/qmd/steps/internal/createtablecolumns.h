// The column list of a CREATE TABLE text, as a step's generators read the
// target's definition: the list between the first "(" and its closing ")",
// split at the commas that stand outside parentheses, quoted literals and
// delimited identifiers, so that DECIMAL(9, 2) or DEFAULT 'a,b' stay in
// their column's definition.
#pragma once

#include <string_view>
#include <vector>

#include "ZQSTRING.h"

namespace qmd {

struct CreateTableColumn {
    // The definition's first word: a plain name, or a delimited one with its
    // quotes removed and doubled quotes made single.
    ZQSTRING name;
    // The whole definition, blanks around it removed.
    ZQSTRING definition;
};

// The definitions in their order; none when the text has no list. Table
// constraints (PRIMARY KEY ..., CONSTRAINT ...) come as definitions too.
std::vector<CreateTableColumn> createTableColumns(const ZQSTRING& createText);

// The definition of the column named name (exact), or null.
const CreateTableColumn* findColumn(const std::vector<CreateTableColumn>& columns, const ZQSTRING& name);

// Whether the definition holds the clause, a sequence of words such as
// "NOT NULL WITH DEFAULT", as whole words (a parenthesis may follow at
// once: "IDENTITY(1,1)"), in any letter case and with any white space
// between the words, outside quoted literals and delimited identifiers.
bool definitionHas(const CreateTableColumn& column, std::u16string_view clause);

}  // namespace qmd
