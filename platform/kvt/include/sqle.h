// The engine's environment services (libkvtsys.so): the product folder.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The SQL code of a product folder that is not known.
#define SQLE_RC_NO_PRODUCT_FOLDER (-1390)

// The product's folder into `path` (SQLO_PATH_SIZE bytes, sqloinst.h): the
// install folder (KVT_INSTALL_PATH) whose bin/, lib/ and bnd/ hold the
// programs, libraries and bind files. `reserved` is null. Answers 0, or
// SQLE_RC_NO_PRODUCT_FOLDER (an SQL code, as its callers report it) and an
// empty path when the variable is unset, does not fit or names no folder.
int sqledflt(const char* reserved, char* path);

#ifdef __cplusplus
}  // extern "C"
#endif
