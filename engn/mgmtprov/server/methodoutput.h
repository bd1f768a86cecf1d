// The output parameters of an execute-method call: the class, its method's
// output signature and the object spawned from it, released together. The
// call's error record becomes the __ExtendedStatus in "ReturnValue", and
// the object goes to the sink.
#pragma once

#include <cstdint>

#include "comref.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"
#include "wmitrace.h"

class wmiMethodOutput {
public:
    // Gets the class, the method's output signature and spawns the object;
    // a failure is traced at firstPoint, +10 and +20 and answered.
    HRESULT open(IWbemServices* ns, const OLECHAR* className, const OLECHAR* method, IWbemContext* context,
                 const mgmtprov::wmiTrace& trace, uint32_t firstPoint);
    // Puts the record's status as "ReturnValue" (a failed put traced as
    // points 98 and 99) and indicates the object: that HRESULT.
    HRESULT deliver(IWbemServices* ns, IWbemContext* context, IWbemObjectSink* sink, wmiErrorRecord* err,
                    const mgmtprov::wmiTrace& trace);

    // The output object, for the output parameters other than ReturnValue.
    IWbemClassObject* object() const { return output_.get(); }

private:
    kvt::wbem::ComRef<IWbemClassObject> class_, signature_, output_;
};

// Matches a method name without regard to case against names in order:
// its index, or -1.
int wmiMatchMethod(const OLECHAR* method, const char16_t* const* names, int count);
