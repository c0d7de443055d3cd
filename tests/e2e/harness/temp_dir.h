// Private temporary directories for one test, made with mkdtemp and removed with everything in
// them.
#pragma once

#include <string>

// Makes a fresh directory under $TMPDIR (or /tmp), mode 0700. Empty string on failure.
std::string MakeTempDir();

// Removes the directory and everything below it; symbolic links are removed, never followed.
// Returns false if something could not be removed.
bool RemoveTempDir(const std::string& path);
