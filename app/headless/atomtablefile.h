#pragma once

#include "atoms/atomtable.h"

#include <QString>

namespace tallow {

// The atom-name file to load at start-up: the first of $AOLDB_ATOMS (when set),
// EXE/data/atoms-verified.tsv, EXE/atoms-verified.tsv, EXE/../data/atoms-verified.tsv and
// data/atoms-verified.tsv (working directory), then EXE/../share/tallowmere/atoms-verified.tsv
// (an installed program) where anything exists; empty when none does.
QString findAtomTableFile(const QString& exeDir);

// The same, for the running program's folder.
QString findAtomTableFile();

// Loads the file that findAtomTableFile() names into `table`; false when none was found
// or it did not load. No later candidate is tried when the found one fails.
bool loadAtomTableFile(AtomTable& table);

}  // namespace tallow
