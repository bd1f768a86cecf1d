// The language rule of the service programs: they refuse to run in the
// language of the Chinese (PRC) territory, language identifier 2052. The
// language is the one the process's environment names for its messages,
// as the C library picks it: the first of LC_ALL, LC_MESSAGES and LANG that
// is set and not empty; it is that language when its name begins "zh_CN"
// ("zh_CN", "zh_CN.UTF-8", "zh_CN.GB18030@...").
#pragma once

bool chinesePrcLanguage();
