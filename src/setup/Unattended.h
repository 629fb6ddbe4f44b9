#pragma once
// setup --install [--no-start]: step 2 for IT staff, without any window. Prints what it did,
// returns 0 when everything succeeded and 1 otherwise.

#include <QString>

#include <cstdio>

namespace ovantis::setup {

int runUnattended(const QString& programFolder, bool startProgram, std::FILE* out, std::FILE* err);

} // namespace ovantis::setup
