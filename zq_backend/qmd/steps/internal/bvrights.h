// What the step lists by the logged-on user's rights share: the SQL terms
// over the relationship table that name the user's rights, and the checks
// made before such a list opens. The terms leave their parameters as "?"
// markers, in the order each one names.
#pragma once

#include "DIRId.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace bvrights {

// "<prefix>.relationship".
ZQSTRING relationship();
// "select <column> from <prefix>.relationship where relation_name=
// '<relation>' and <by><condition>": one link of a chain of relation rows;
// more conditions may follow as " and ...".
ZQSTRING related(const char* column, const char* relation, const char* by, const ZQSTRING& condition);
// " where rztid in (<steps>)".
ZQSTRING stepsIn(const ZQSTRING& steps);

// The user's groups: the targets of the user's User_TO_SecGr_Rel rows
// (parameter: the user's id).
ZQSTRING userGroups();
// The steps readable through their target: their target (BV_TO_TargetIR)
// gives write access (IR_TO_SecGrTar_Rel) to a group of the user that
// holds the user function (UserFun_TO_SecGr_Rel) (parameters: the user's
// id, the user function's id).
ZQSTRING readable();
// The steps whose update group (BV_TO_UpdateSG) is a group of the user
// (parameter: the user's id).
ZQSTRING updatable();

// The checks before a rights list opens, each failure with the method's
// name: no argument 3484; nobody logged on 3834 (with noUserMethod when
// given), else user receives the user's id; for the lists that test
// readability (readsRight) the user function "UFBVDefinitions" looked up,
// right receiving its id, the lookup's failure returned as it stands.
ZQRC checkRights(const char* method, const void* argument, bool readsRight, DIRId& user, DIRId& right,
                 const char* noUserMethod = nullptr);

// The enter line of a list whose checks come after it, written while the
// library's trace level is above 3.
void enterList(const char* signature);

}  // namespace bvrights
