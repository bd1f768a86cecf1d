// The configuration classes' parameters: one row per property with the
// engine's token, how the engine's value becomes the property and how a
// context value becomes the engine's value; a value area with a slot per
// parameter; and the two conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sqlca.h"
#include "sqlf.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"
#include "wmitrace.h"

enum class wmiReadKind : uint8_t {
    NotRead,     // write-only: never requested, the property stays NULL
    Unsigned16,  // VT_I4 0..65535
    Signed16,    // VT_I4 sign-extended
    Int32,       // VT_I4
    Int64,       // its low 32 bits as VT_I4
    Float,       // VT_R4
    Text,        // VT_BSTR by the text rule
    List,        // the encryption list's names joined by ", "
};

enum class wmiUpdateKind : uint8_t {
    ReadOnly,    // a context value of this name counts as unknown
    Low16,       // the low 16 bits of a 32-bit integer
    Int32,
    Signed64,    // a 32-bit integer sign-extended
    Unsigned64,  // a 32-bit integer zero-extended
    Float,       // a 4-byte float
    Text,        // at most updateMax bytes in the ANSI code page
    Names,       // the encryption list's names, at most updateMax bytes
};

struct wmiConfigParam {
    const char16_t* property;
    uint16_t token;
    wmiReadKind read;
    uint16_t readBytes = 0;  // Text and List: the engine's buffer
    wmiUpdateKind update = wmiUpdateKind::ReadOnly;
    uint16_t updateMax = 0;  // Text and Names: the longest value
};

// The bytes of a parameter's engine value as the reader gets it, and as an
// update slot holds it.
size_t wmiReadWidth(const wmiConfigParam& param);
size_t wmiUpdateWidth(const wmiConfigParam& param);

// One zero-filled, 8-byte aligned slot per row of a table.
class wmiConfigArea {
public:
    wmiConfigArea(std::span<const wmiConfigParam> table, bool forUpdate);
    char* slot(size_t row) { return reinterpret_cast<char*>(area_.data()) + offsets_[row]; }
    // Wipes every slot (a password may stand in one).
    void wipe();
    ~wmiConfigArea() { wipe(); }
    wmiConfigArea(const wmiConfigArea&) = delete;
    wmiConfigArea& operator=(const wmiConfigArea&) = delete;

private:
    std::vector<uint64_t> area_;
    std::vector<size_t> offsets_;
};

// The row of an updatable property, its name compared without regard to
// case; -1 for none (read-only rows count as none).
int wmiFindUpdatable(std::span<const wmiConfigParam> table, std::u16string_view name);

// The encryption list's codes (up to the first 0, at most `width`) as names
// joined by ", "; an unknown code adds no name.
std::string wmiEncryptionListText(const char* codes, size_t width);
// The text's names (split at commas and blanks) as codes ended by 0 into
// `codes` (room bytes); false for a piece that is none of the names.
bool wmiEncryptionListCodes(std::string_view text, char* codes, size_t room);

// The text rule: an engine text that is empty or starts with a blank
// leaves the property NULL (S_OK, nothing put); else its trailing white
// space removed (never the first byte), at most 255 bytes of it, put as
// VT_BSTR. A failed Put is traced under the text kind's id.
HRESULT wmiPutEngineText(IWbemClassObject* object, const char16_t* property, const char* text, size_t width);
// The same rule for a long text (a check condition, a view's definition):
// the whole of it up to `width` bytes, never cut at 255.
HRESULT wmiPutLongText(IWbemClassObject* object, const char16_t* property, const char* text, size_t width);
// Puts the parameter's engine value as its read kind says: S_OK for a
// NULL left, else the Put's HRESULT (a failed one traced under the id of
// its value's kind, points 98 the name and 99 the value).
HRESULT wmiPutConfigValue(IWbemClassObject* object, const wmiConfigParam& param, const char* value);

// A context value made the parameter's engine value in its slot.
enum class wmiConvertOutcome {
    Converted,
    Unknown,    // no updatable parameter of that name
    WrongType,  // not a VARIANT type of the parameter's kind
    TooLong,    // a text over its maximum
    BadName,    // an encryption list piece that names no method
};
wmiConvertOutcome wmiConvertConfigValue(const wmiConfigParam& param, const VARIANT& value, char* slot);

// One named context value into its row's slot and `item`: the outcome and
// the row (-1 for a name of no updatable row). A write-only parameter's
// text in the value is wiped once converted.
struct wmiConvertedItem {
    wmiConvertOutcome outcome;
    int row;
};
wmiConvertedItem wmiConvertContextValue(std::span<const wmiConfigParam> table, std::u16string_view name,
                                        VARIANT& value, wmiConfigArea& area, sqlfupd& item);
// A class's converter: wmiConvertContextValue over its table, and its trace.
using wmiContextConverter = wmiConvertedItem (*)(std::u16string_view name, VARIANT& value, wmiConfigArea& area,
                                                 sqlfupd& item);

// The update's walk of the context, in its order: each named value that
// the converter takes becomes one item pointing at its row's slot. The
// first refusal is recorded under `operation` and ends the walk with no
// item: an unknown or read-only name (kind 1, SQLCODE -5060, the name), a
// value of another type or a text over its maximum (kind 0, 87, the
// property's name alone), an encryption list with a piece that is none of
// the names (kind 0, 87, "name=value"). Answers S_OK or the HRESULT of the
// context call that failed (no item then). A null context is an empty one.
// Each name is traced as data point 1 of `trace`.
HRESULT wmiCollectConfigItems(IWbemContext* context, std::span<const wmiConfigParam> table,
                              wmiContextConverter convert, wmiConfigArea& area, std::vector<sqlfupd>& items,
                              const char16_t* operation, struct sqlca& ca, wmiErrorRecord& err,
                              const mgmtprov::wmiTrace& trace);
