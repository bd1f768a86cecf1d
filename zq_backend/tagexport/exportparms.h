// What the exporters share: an object type's parameter lines as one table
// (ExportParm rows in file order, written by export_parms), the key-list
// lines of an object, warning comments, and walks over a relation
// collection and over a listing that end at the normal end of a walk and
// throw any other failure.
//
// A row names its parameter, reads the value from the object, and gives the
// form in which the import reads that parameter back (ValueForm): Text and
// LongText values are encoded here, Raw values are written as they are and
// refused with 13106 when they would not read back whole, Number and Flag
// values are made by the row (tag_decimal, tag_flag) and pass through.
//
// A 13106 of an exporter names the parameter (token 1), the object's tag
// type name (token 2) and the object (token 3); nothing of its line is
// written, and the run fails.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "DIRBase.h"
#include "DIRId.h"
#include "Euit_ParmList.h"
#include "RelationCollection.h"
#include "RelationElement.h"
#include "Tag_File.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "tagcodes.h"
#include "tagescapes.h"
#include "tagvalues.h"

// When a row's line is written: always, or when its value is not empty.
enum class Written { Always, IfNotEmpty };

template <class T>
struct ExportParm {
    const char16_t* name;
    ZQSTRING (*value)(T& object);
    ValueForm form = ValueForm::Raw;
    Written written = Written::Always;
    // When set, the line is written only where this holds, and then always.
    bool (*present)(T& object) = nullptr;
};

// The object an exporter writes, as its failures name it.
struct TagObject {
    int type;       // its object type number
    ZQSTRING name;  // its name as the user knows it
};

// "    NAME(value)", value in its form already; 13106 naming the object when
// it would not read back whole.
void export_parm(Tag_File& file, const TagObject& of, std::u16string_view name, const ZQSTRING& value);

template <class T>
void export_parms(Tag_File& file, std::span<const ExportParm<T>> rows, T& object, const TagObject& of) {
    for (const ExportParm<T>& row : rows) {
        if (row.present != nullptr && !row.present(object)) continue;
        const ZQSTRING value = row.value(object);
        if (row.present == nullptr && row.written == Written::IfNotEmpty && value.empty()) continue;
        export_parm(file, of, row.name, tag_encode(value, row.form));
    }
}

// One line per element of the key list: four blanks and the element's text
// form ("DBNAME(S1) ", ending in one blank); 13106 naming the object when a
// value would not read back whole.
void export_key_lines(Tag_File& file, const Euit_ParmList& keys, const TagObject& of);

// A relation object of the relation kind (BVINPTBL, PRPOSTBV, MAPINCOL, ...):
// an object frame of that kind whose parameter lines are the owner's key
// list, which the records on either side of it carry.
void export_relation_object(Tag_File& file, const TagObject& owner, int kind, const Euit_ParmList& ownerKeys);

// The relation record from the source (its type and key list) to target,
// named by its key list (Tag_ExpList::getKeys) and its own object type.
void export_relation_to(Tag_File& file, int sourceType, const Euit_ParmList& sourceKeys, DIRBase& target,
                        bool isContain);

// ":COMMENT. *** Warning: " and the text on one line.
void export_warning(Tag_File& file, const ZQSTRING& text);

// An object's bytes (a table's SAP parameter, a step's statement, a
// process's graphics) unchanged into the next side file, then the line
// lengthParm with their number and the line numberParm with the side
// file's number; nothing, and no side file, for no bytes. A side file that
// cannot be made or written whole fails with 13001 (token 1 its name) and
// method as the failure's method.
void export_side_data(Tag_File& file, const TagObject& of, const char* method, std::span<const std::byte> bytes,
                      std::u16string_view lengthParm, std::u16string_view numberParm);

// Values of the rows.
ZQSTRING descriptionOf(DIRBase& object);      // the short description
ZQSTRING longDescriptionOf(DIRBase& object);  // read on first use; a failed read is thrown
inline ZQSTRING yesNo(int flag) { return tag_flag(flag != 0); }
// "Y" for the stored value 1 only.
inline ZQSTRING yesWhenOne(int flag) { return tag_flag(flag == 1); }
inline ZQSTRING idOf(const DIRBase& object) { return object.getDIRId().toString(); }

// The rows every type has alike.
template <class T>
constexpr ExportParm<T> shortDescriptionParm() {
    return {u"SHRTDESC", [](T& o) { return descriptionOf(o); }, ValueForm::LongText, Written::IfNotEmpty};
}
template <class T>
constexpr ExportParm<T> longDescriptionParm() {
    return {u"LONGDESC", [](T& o) { return longDescriptionOf(o); }, ValueForm::LongText, Written::IfNotEmpty};
}

// The object that a read of a single relation gave (found, rc): null when
// there is none or its row is not in the control database, and any other
// failure of the read is thrown.
template <class T>
T* related_or_none(T* found, const ZQRC& rc) {
    if (found == nullptr && DIRBase::isNotFound(rc)) return nullptr;
    throwIfFailed(rc);
    return found;
}

// The value of the element name of a key list as the object holds it (the
// inverse of the key's encoding); empty when the list has no such element.
ZQSTRING key_text(const Euit_ParmList& keys, const char* name);

// "RZTPROGF name (id)": an object as a warning names it.
ZQSTRING describe(const DIRBase& object, const ZQSTRING& name);

// Visits the loaded objects of a relation collection in its order. An
// element whose object is gone (its row deleted while a relation row still
// names it) is passed over with a warning that names the owner and the
// element's id; any other failure of a read is thrown.
void walk_related(Tag_File& file, RelationCollectionBase& related, const TagObject& owner,
                  void (*visit)(DIRBase& object, void* context), void* context);

template <class T, class Visit>
void walk_related(Tag_File& file, RelationCollection<T>& related, const TagObject& owner, Visit visit) {
    walk_related(
        file, related, owner, [](DIRBase& object, void* v) { (*static_cast<Visit*>(v))(static_cast<T&>(object)); },
        &visit);
}

// A listing: first() loads the first row into its cursor, next() the next;
// each row is visited. The normal end (3142) ends it; any other failure is
// thrown.
template <class First, class Next, class Visit>
void walk_listing(First first, Next next, Visit visit) {
    ZQRC rc;
    for (rc = first(); rc == 0; rc = next()) visit();
    throwUnlessEnd(rc);
}
