#include "textparameter.h"

#include "properties.h"

char* wmiReadTextParameter(IWbemClassObject* object, const char16_t* property, char* buffer, size_t size,
                           const char16_t* operation, struct sqlca& ca, wmiErrorRecord& err, bool* refused) {
    switch (wmiGetStringPropertyEx(object, property, buffer, size)) {
        case wmiStringProperty::Present: return buffer;
        case wmiStringProperty::Absent: return nullptr;
        case wmiStringProperty::TooLong: break;
    }
    buffer[0] = '\0';
    wmiRecordSystemError(err, ca, operation, property, kInvalidParameterCode);
    *refused = true;
    return nullptr;
}
