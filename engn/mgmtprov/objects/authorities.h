// The object paths of the authority classes with two keys (Name and
// UserName), read by one scan of the path.
#pragma once

#include "wbemcli.h"

// The key buffers: UserName 130 bytes, Name 258, terminators included; a
// longer value is taken as empty.
inline constexpr size_t kAuthUserBytes = 130, kAuthNameBytes = 258;

// className (room for 262 units; may be null) gets the text before the
// first full stop outside quotes; name and user the values of the keys Name
// and UserName (compared without regard to case), empty when absent. Quotes
// are counted, a comma starts a new key and resets the count, an equals
// sign ends a key's name; no escapes. False (nothing read) for a null path
// or one longer than 261 characters.
bool wmiParseAuthorityPath(const OLECHAR* path, OLECHAR* className, char* name, char* user);
