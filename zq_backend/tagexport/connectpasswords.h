// An ODBC connect string as the export writes it: without its passwords.
#pragma once

#include "ZQSTRING.h"

// The connect string without every item whose keyword is PWD, PASSWD or
// PASSWORD, in any letter case and with blanks around it: the keyword, its
// value (a value in braces up to its closing brace, "}}" standing for one
// "}", then up to the next ";"; any other value up to the next ";") and
// the ";" that ends it. The other items stay as they were stored.
ZQSTRING withoutPasswords(const ZQSTRING& connectString);
