// Euit_Tagset: the tags of one tag set, an ACTION tag first and then the
// OBJECT, RELTYPE and INSTANCE tags up to the next ACTION tag. Whoever holds
// a tag set owns its tags.
#pragma once

#include <cstddef>
#include <vector>

#include "Euit_Tag.h"

class Euit_Tagset {
public:
    // The kinds of tag set, named by the ACTION tag's parameter.
    enum Type {
        OBJTYPE = 0,   // object types: handed out, ignored by the import
        OBJINST = 1,   // an object instance
        RELATION = 2,  // a relation between two objects
    };

    Euit_Tagset() = default;
    // A tag set begun by its ACTION tag.
    explicit Euit_Tagset(Euit_Tag action) { append_tag(std::move(action)); }

    void append_tag(Euit_Tag tag) { tags_.push_back(std::move(tag)); }

    // The first tag of the kind; null when there is none.
    const Euit_Tag* find_tag(Euit_Tag::Kind kind) const;

    // OBJTYPE, OBJINST or RELATION, by the parameter of the ACTION tag,
    // looked for in that order; raises 13218 when it has none of them.
    Type get_tagset_type() const;

    std::size_t size() const { return tags_.size(); }
    bool empty() const { return tags_.empty(); }
    const Euit_Tag& operator[](std::size_t i) const { return tags_[i]; }
    auto begin() const { return tags_.begin(); }
    auto end() const { return tags_.end(); }

private:
    std::vector<Euit_Tag> tags_;
};
