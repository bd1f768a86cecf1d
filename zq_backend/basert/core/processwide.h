// Small process-wide values of the runtime.
#pragma once

// Sets the C library's locale once per process and returns the locale text
// of the first successful setting; later calls ignore their arguments. After
// a failed setting the next call tries again; null while none succeeded.
const char* mySetlocale(int category, const char* locale);
// For tests only: forgets the setting, so that the next mySetlocale sets the
// locale again, as the first call of a process does.
void resetLocaleForTests();

// The connect retry count (-1 until set) that the socket send traces.
void setConnectRetryCount(int count);
int getConnectRetryCount();
