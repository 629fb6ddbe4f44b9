#pragma once
// setup --install [--no-start]: step 2 for IT staff, without any window. Prints what it did
// and, after "注意:", what it did without (a missing display font); returns 0 when the
// database and the desktop entries are in place and 1 otherwise.

#include <QString>

#include <cstdio>

namespace ovantis::setup {

int runUnattended(const QString& programFolder, bool startProgram, std::FILE* out, std::FILE* err);

} // namespace ovantis::setup
