// The rows an edition moved, as its own command records tell them: the log
// table's last command end (RuntimeCmdListStepEnd) of the edition whose
// command moves rows (fetchAndInsertX, selectAndInsertEdition). That count
// grows over a repeated command's runs, so the last record holds the run's
// total; an edition that was run again counts its last run. The step's
// statistics row is no source: it keeps the last good run of the step,
// whatever edition is asked about.
#pragma once

#include <optional>

#include "ZQRC.h"
#include "ZQSTRING.h"

// The rows, none when the edition has no such record (yet: the logger
// stores records after the server sent them); rc holds a failure of the read.
std::optional<long long> editionRows(const ZQSTRING& step, int edition, ZQRC& rc);
