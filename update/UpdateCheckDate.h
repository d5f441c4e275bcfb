#pragma once
// "updatetime.config" in the per-user folder: the date of the last update check,
// {"updatelasttime": {"value": "2025-3-7"}}.

#include <string>

// Today's local date as "year-month-day" without leading zeros.
std::string TodayText();
// The stored date; when the file or the value is missing, today's date is stored and answered.
std::string ReadLastCheckDate(const std::string& folder);
// The stored date, or empty when there is none (nothing is written).
std::string StoredLastCheckDate(const std::string& folder);
// Stores today's date.
void WriteLastCheckDate(const std::string& folder);
