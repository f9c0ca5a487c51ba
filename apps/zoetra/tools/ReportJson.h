// The report of `zoetra info --json`: one JSON document a file, written
// with nlohmann-json.
#pragma once

#include <string>

#include "flic/Check.h"

namespace zoetra::tools {

// {"file", "header": {...}, "frames": [{..., "chunks": [...]}], "damage",
// "notes", "damaged"} on one line.
std::string ReportJson(const std::string& path, const flic::FlicReport& report);
// {"file", "error"} for a file that gives no report, on one line.
std::string ErrorJson(const std::string& path, const std::string& error);

}  // namespace zoetra::tools
