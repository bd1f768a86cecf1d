/*
 * Answers questions about a tag set by scanning its tags in file order, so the first match wins.
 */
#include "Euit_Tagset.h"

#include <algorithm>

#include "tagcodes.h"

const Euit_Tag* Euit_Tagset::find_tag(Euit_Tag::Kind kind) const {
    const auto found =
        std::find_if(tags_.begin(), tags_.end(), [kind](const Euit_Tag& t) { return t.kind() == kind; });
    // The pointer goes into the tag vector, so a later append_tag may leave it dangling.
    return found == tags_.end() ? nullptr : &*found;
}

Euit_Tagset::Type Euit_Tagset::get_tagset_type() const {
    if (const Euit_Tag* action = find_tag(Euit_Tag::ACTION)) {
        if (action->has_parm("OBJTYPE")) return OBJTYPE;
        if (action->has_parm("OBJINST")) return OBJINST;
        if (action->has_parm("RELATION")) return RELATION;
    }
    throw tagFailure(tagcode::kUnknownTagSetKind, tagcode::kTagsModule, "Euit_Tagset::get_tagset_type");
}
