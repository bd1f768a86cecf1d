// What the table searches share: a search's conditions, restriction and
// kind filter, and the kind filters' fixed texts.
#pragma once

#include "DataResource.h"
#include "SearchCriteria.h"
#include "ZQLIST.h"
#include "ZQSTRING.h"
#include "findcondition.h"

struct DataResource::FindQuery {
    const char* label;  // the comment of a failure, the method of 3104 and of the empty list's 3142
    ZQLIST<SearchCriteria*>* findList = nullptr;
    int andSeparator = 0;
    SearchRestriction restriction = SearchRestriction::None;
    DIRBase* within = nullptr;  // the restriction's object, whose id fills its marker
    bool withinStored = false;
    ZQSTRING kinds = {};  // the kind filter, after the restriction
    const char* notStoredMethod = nullptr;  // 3104's method, when not the label
};

namespace drfind {

// The kind filters: views (fileFlag then unused) or files; of the three
// flags (form 2 leaves out what a data import made also for views or
// files); files or everything but files.
ZQSTRING twoFlags(int viewFlag, int fileFlag);
ZQSTRING threeFlags(int form, int viewFlag, int fileFlag, int tableFlag);
ZQSTRING filesOrTables(int fileFlag, int tableFlag);

}  // namespace drfind
