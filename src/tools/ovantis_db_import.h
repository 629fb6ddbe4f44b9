#pragma once
// The import command of ovantis-db.

#include "Settings.h"

#include <QString>

namespace ovantis {

struct ImportArguments
{
    QString file;
    QString templatePath; // --template: write the blank template instead
    QString mappingPath;  // --map
    bool dryRun = false;
    bool skipBad = false;
    bool overwrite = false;
};

// 0 done; 1 refused rows (without --skip-bad) or a failure, nothing written; 2 the file or the
// mapping cannot be used.
int importCommand(const ConnectionSettings& settings, const ImportArguments& arguments);

} // namespace ovantis
