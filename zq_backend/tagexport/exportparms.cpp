#include "exportparms.h"

#include <cstdint>

#include "Tag_ExpList.h"
#include "tagframes.h"

namespace {

[[noreturn]] void notWritable(const TagObject& of, const ZQSTRING& parm, const char* method) {
    throw tagFailure(tagcode::kValueNotWritable, tagx::kObjModule, method, {parm, tag_type_name(of.type), of.name});
}

}  // namespace

void export_parm(Tag_File& file, const TagObject& of, std::u16string_view name, const ZQSTRING& value) {
    if (!tag_writable(value)) notWritable(of, ZQSTRING(std::u16string(name)), "export_parm");
    file.write_parm(name, value);
}

void export_key_lines(Tag_File& file, const Euit_ParmList& keys, const TagObject& of) {
    for (const Euit_Parm& key : keys) {
        if (!tag_writable(key.value())) notWritable(of, key.name(), "export_key_lines");
        file.write_line("    " + key.toString());
    }
}

void export_relation_object(Tag_File& file, const TagObject& owner, int kind, const Euit_ParmList& ownerKeys) {
    export_objHeader(file, kind);
    export_key_lines(file, ownerKeys, owner);
    export_objFooter(file, kind);
}

void export_relation_to(Tag_File& file, int sourceType, const Euit_ParmList& sourceKeys, DIRBase& target,
                        bool isContain) {
    Euit_ParmList targetKeys;
    Tag_ExpList::getKeys(&target, targetKeys);
    export_relation(file, sourceType, sourceKeys, target.getType(), targetKeys, isContain);
}

void export_warning(Tag_File& file, const ZQSTRING& text) {
    ZQSTRING line = text;
    file.write_line(":COMMENT. *** Warning: " + tag_escape_newlines(line));
}

void export_side_data(Tag_File& file, const TagObject& of, const char* method, std::span<const std::byte> bytes,
                      std::u16string_view lengthParm, std::u16string_view numberParm) {
    if (bytes.empty()) return;
    std::uint64_t number = 0;
    try {
        number = file.write_side_file(bytes);
    } catch (ZQRC& failed) {
        failed.SetMethodName(method);
        throw;
    }
    export_parm(file, of, lengthParm, tag_decimal(static_cast<long long>(bytes.size())));
    export_parm(file, of, numberParm, tag_decimal(static_cast<long long>(number)));
}

ZQSTRING key_text(const Euit_ParmList& keys, const char* name) {
    ZQSTRING value = keys.getValue(name);
    return decode_name(value);
}

ZQSTRING describe(const DIRBase& object, const ZQSTRING& name) {
    return tag_type_name(object.getType()) + " " + name + " (" + idOf(object) + ")";
}

ZQSTRING descriptionOf(DIRBase& object) { return object.getShortDescription(); }

ZQSTRING longDescriptionOf(DIRBase& object) {
    ZQRC rc;
    ZQSTRING text = object.getLongDescription(rc);
    throwIfFailed(rc);
    return text;
}

void walk_related(Tag_File& file, RelationCollectionBase& related, const TagObject& owner,
                  void (*visit)(DIRBase& object, void* context), void* context) {
    ZQRC rc;
    for (RelationElement* element = related.getFirstElement(rc); element != nullptr;
         element = related.getNextElement(rc)) {
        DIRBase* object = element->getValue(rc);
        if (object != nullptr) {
            visit(*object, context);
            continue;
        }
        if (!DIRBase::isNotFound(rc)) throw rc;
        export_warning(file, "skipping the " + DIRBase::objectTypeToString(related.getTargetType()) + " " +
                                 element->getId().toString() + " of the " + tag_type_name(owner.type) + " " +
                                 owner.name + ": its row is not in the control database");
    }
    throwIfFailed(rc);
}
