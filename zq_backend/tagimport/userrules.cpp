/*
 * Applies the parameters and relations of users, security groups and user functions to the
 * library's objects and stores them. For each kind, a table ties parameter names to setters: the
 * _set function applies one parameter at a time to the object in memory, and the _store function
 * then writes it. Relations start from a group and go through relateTolerant; what it still
 * returns as a failure is thrown by throwIfFailed.
 */
#include "userrules.h"

#include "InformationResource.h"
#include "SecurityGroup.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "ZQ_Obj.h"
#include "importrun.h"
#include "parmtable.h"
#include "relatetolerant.h"
#include "rulefailures.h"
#include "storerule.h"

namespace {

constexpr ParmRow<ZQUser> kUserParms[] = {
    nameRow<ZQUser>(),
    shortDescriptionRow<ZQUser>(),
    {.name = "USRID",
     .form = ValueForm::Text,
     .apply = [](ZQUser& u, const TagValue& v) { return u.setUserid(valueText(v)); }},
};

// Of the three tables, this one alone passes true to nameRow; the group is also the kind whose
// NAME may be -99999 for the default.
constexpr ParmRow<SecurityGroup> kGroupParms[] = {
    nameRow<SecurityGroup>(true),
    shortDescriptionRow<SecurityGroup>(),
    longDescriptionRow<SecurityGroup>(),
    contactRow<SecurityGroup>(),
};

constexpr ParmRow<UserFunction> kUserFunctionParms[] = {
    nameRow<UserFunction>(),
    shortDescriptionRow<UserFunction>(),
};

// The rights that a group takes from a tag file.
bool isGrantedRight(const ZQSTRING& name) {
    // The whole name has to match; any other function is no granted right.
    return name == ZQSTRING("UFAdministration") || name == ZQSTRING("UFOperations");
}

SecurityGroup& groupOf(DIRBase* object) { return static_cast<SecurityGroup&>(*object); }

// The source of an access relation; any other target is refused, as its
// object is no source to give access to.
InformationResource* sourceOf(ZQ_Obj* target, const char* rule) {
    // The kind is tested before the cast, which checks nothing itself, so unhandledTarget must not
    // return. rule puts the calling rule's name into the failure.
    if (target->objType != DIRBase::InformationResourceType)
        unhandledTarget(rule, DIRBase::SecurityGroupType, target->objType);
    return static_cast<InformationResource*>(target->this_obj);
}

}  // namespace

void User_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<ZQUser>(kUserParms, *this_obj, curr_parm);
}

// A new user is locked before create(), so the first row stored is already a locked one; the other
// way round, it would be open until a second write. The update path leaves the lock alone.
ZQRC User_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) {
    auto& user = static_cast<ZQUser&>(*this_obj);
    if (isNew == 0) {
        throwIfFailed(user.update());
        return ZQRC();
    }
    (void)user.lockOut();  // in memory only; always succeeds
    throwIfFailed(user.create(1));
    import_log("   user " + user.getUserid() + " was created without a password and locked out");
    return ZQRC();
}

void SecurityGroup_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<SecurityGroup>(kGroupParms, *this_obj, curr_parm);
}

ZQRC SecurityGroup_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) {
    return createOrUpdate<SecurityGroup>(this_obj, isNew);
}

void SecurityGroup_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    SecurityGroup& group = groupOf(this_obj);
    switch (target->objType) {
        case DIRBase::ZQUserType: {
            auto* user = static_cast<ZQUser*>(target->this_obj);
            throwIfFailed(relateTolerant([&] { return group.addUser(user); }));
            break;
        }
        case DIRBase::UserFunctionType: {
            auto* right = static_cast<UserFunction*>(target->this_obj);
            // Another right is skipped without an error, so the import goes on, whereas a target
            // of another kind raises a failure in the default case.
            if (isGrantedRight(right->getName()))
                throwIfFailed(relateTolerant([&] { return group.addUserFunction(right); }));
            break;
        }
        default: unhandledTarget("SecurityGroup_addRel", DIRBase::SecurityGroupType, target->objType);
    }
}

void Scgsrcir_add(DIRBase*& this_obj, ZQ_Obj* target) {
    InformationResource* source = sourceOf(target, "Scgsrcir_add");
    throwIfFailed(relateTolerant([&] { return groupOf(this_obj).addSourceIR(source); }));
}

void Scgtarir_add(DIRBase*& this_obj, ZQ_Obj* target) {
    InformationResource* source = sourceOf(target, "Scgtarir_add");
    throwIfFailed(relateTolerant([&] { return groupOf(this_obj).addTargetIR(source, 1); }));
}

void UserFunction_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<UserFunction>(kUserFunctionParms, *this_obj, curr_parm);
}

// Reports success whatever isNew says, so parameters set on the object stay in memory.
ZQRC UserFunction_store(ZQ_Obj*, DIRBase*&, int) { return ZQRC(); }
