// TagX_Obj: one object of the export list, its object type and the key list
// that names it in the tag file (what relation records carry as SOURCEKEY
// and TARGETKEY), with the mark that its cascades were written.
//
//   NAME                  steps, aliases, user functions, programs, program
//                         groups, subjects, processes, star schemas
//   NAME SCHTYPE SCHTIME  schedules (NAME their own, else of the step, else
//                         of the process)
//   NAME DBNAME           warehouse sources and targets
//   DBNAME OWNER TABLES   tables and files; columns add COLUMNS
//   NAME                  security groups, agent sites ("-99999" the default)
//   MAPBVNAM MAPSEQNO     column maps
//   USRID                 warehouse users
//   PGMUNKEY              program instances of steps (not encoded)
//   ATLDIRID PRMID KEYID MAPID   links, parameters, keys and correlations,
//                         key pairs: the object id
//
// Names carry the long-text encoding (parentheses quoted, line feeds and tabs
// escaped); ids and numbers stand as they are.
// The entry keeps the object's id, no pointer to it.
#pragma once

#include "DIRBase.h"
#include "DIRId.h"
#include "Euit_ParmList.h"

class TagX_Obj {
public:
    // The entry of object. Throws a ZQRC: 99 (method "TagX_Obj::TagX_Obj",
    // executable "tagxlist", system message "Internal error: invalid
    // DIRBase::objectType.") for a type that has no key list; a copy of the
    // failure of a related object's read; 13114 for a table whose source, or
    // a column whose table, cannot be found.
    explicit TagX_Obj(DIRBase* object);

    int getType() const { return type_; }
    // A copy of the key list.
    Euit_ParmList getKeyList() const { return keys_; }
    const Euit_ParmList& keyList() const { return keys_; }
    // The object's id when it was listed: what finds it again, where a name
    // might not (a name holding the text ":NL. " reads as one with a line
    // feed in its key list).
    const DIRId& getId() const { return id_; }

    int isCascadeDone() const { return cascadeDone_; }
    void setCascadeDone() { cascadeDone_ = 1; }

private:
    int type_;
    Euit_ParmList keys_;
    DIRId id_;
    int cascadeDone_ = 0;
};
