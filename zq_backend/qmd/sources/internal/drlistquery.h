// What the table lists share: a list's select (its where text and
// parameters) and the pieces of their where texts.
#pragma once

#include <vector>

#include "DIRId.h"
#include "DataResource.h"
#include "ZQSTRING.h"

struct DataResource::ListQuery {
    const char* label;  // the comment of a failure, the method of the empty list's 3142
    ZQSTRING where = {};  // after the table name
    std::vector<ZQSTRING> texts = {};  // bound first, in marker order
    std::vector<DIRId> ids = {};       // then these
};

namespace drlist {

// "prefix.relationship"
ZQSTRING relationship();
// "(select target_rztid from prefix.relationship where relation_name='R'
// and source_rztid = ?)": the targets of one source's rows of a relation.
ZQSTRING targetsOf(const char* relation);
// The database name, the sub-kind's built-in text and the host name of a
// source or target, as markers of the physical lists.
std::vector<ZQSTRING> databaseOf(const InformationResource& ir);

}  // namespace drlist
