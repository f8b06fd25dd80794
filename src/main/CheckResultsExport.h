// The Check window's rows as a file a spreadsheet or a script reads: Save Results….
#pragma once

#include <QString>

#include <string>

class TCheckResultsModel;

// Every row (not only those shown): "name,algorithm,result,reason" in CSV (RFC 4180, CR LF), or
// JSON Lines {"name":...,"algorithm":...,"result":...,"reason":...} with a name that is not UTF-8
// also given exactly as "name_base64", as the command line's --format csv and json write names.
// The result is the word the table shows ("OK", "FAILED", ...).
std::string CheckResultsCsv(const TCheckResultsModel& AModel);
std::string CheckResultsJson(const TCheckResultsModel& AModel);

// Writes the rows to AFileName, as JSON Lines when it ends in ".json" or ".jsonl" (any case),
// otherwise as CSV, through a temporary file beside it that replaces it only when whole. The
// error's text, or empty.
QString SaveCheckResults(const TCheckResultsModel& AModel, const QString& AFileName);
