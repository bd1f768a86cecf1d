// generateViewDdl: a view's definition text as the source catalog keeps
// it, each piece written as one text, then ";". The text enters the script
// unchanged: it is SQL that the model satellite's server holds, so a view
// definition there reaches every satellite's script.
#include "ddltrace.h"
#include "objectddl.h"

namespace satpromote::ddl {

int generateViewDdl(PromoteScript& script, const char* tag, const char* family, const char* creator, const char* name,
                    StepCode& code, sqlca& ca) {
    PromoteTrace trace(kFnGenerateViewDdl);
    trace.data2(1, creator ? creator : "", name ? name : "");
    ViewTextList* list = newViewTextList();
    if (!list) {
        code.set("VWAVIW");
        return trace.result(kNoMemory);
    }
    int rc = readViewText(family, tag, creator, name, &list, ca);
    if (rc != kOk) code.set("VWFVIW ");
    for (int32_t i = 0; rc == kOk && i < list->count; ++i)
        if ((rc = writeScriptLine(list->entries[i].text, script)) != kOk) code.set("VWLO01");
    if (rc == kOk && (rc = writeScriptLine(";", script)) != kOk) code.set("VWLO02");
    freeViewTextList(list);
    trace.data(2, code.view());
    return trace.result(rc);
}

}  // namespace satpromote::ddl
