// The exporter of a warehouse source or target (DATABASE): its agent sites
// and security groups first (exportsecurity.h), then the DATABASE object
// with its 28 parameter lines, the LINK records to those sites and groups,
// and a checkpoint; nothing when it was written before (Tag_ExpList). A
// warehouse target takes the sites and groups that serve it as a target,
// any other source those that serve it as a source.
//
// No password is written: the source carries its user id alone, and its
// ODBC connect string (ODBCSTR, written when USEODBC is "Y") is written
// without its password items (connectpasswords.h).
//
// Returns 0; a failure of a read or of a site's or group's export is thrown
// as ZQRC.
#pragma once

#include "Tag_File.h"
#include "ZQRC.h"

class InformationResource;

ZQRC export_InfoRes(Tag_File& file, InformationResource& source);
