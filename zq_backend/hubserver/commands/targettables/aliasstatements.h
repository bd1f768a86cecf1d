// The statements that the alias commands collect from a step's aliases (its
// "BV_TO_BVAlias" relation, in relation order): the CREATE VIEW or DROP VIEW
// of each alias, or of the first alias whose name equals a given one
// exactly (same length, same UTF-16 units: letter case counts, nothing is
// trimmed). The whole walk holds the metadata lock.
#pragma once

#include <vector>

#include "ZQRC.h"
#include "ZQSTRING.h"

class BusinessView;

enum class AliasStatement { Create, Drop };

struct AliasWalk {
    enum Failure { None, Relation, Statement, NotFound };
    Failure failure = None;
    ZQRC rc;         // the library's failure of a relation or a statement
    ZQSTRING alias;  // the alias whose statement failed
};

// Appends the statements to statements; the statements of the aliases
// before a failure stay there. With onlyName, at most one statement, and
// NotFound when no alias has the name.
AliasWalk collectAliasStatements(BusinessView& step, AliasStatement which, const ZQSTRING* onlyName,
                                 std::vector<ZQSTRING>& statements);

// The result of a walk for a command of the type name (token 1) on the step
// and edition, reported under method: a statement that failed as 7032
// (create) or 7033 (drop) with the alias's name, then 7031; relations that
// cannot be read as 7031; no alias of the name as 7358 with the name.
ZQRC reportAliasWalk(const AliasWalk& walk, AliasStatement which, const char* method, const ZQSTRING& typeName,
                     const ZQSTRING& stepName, int editionNumber, const ZQSTRING& onlyName);
