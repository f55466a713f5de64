#pragma once
// The office automation scripts, embedded in the program from resources/.

#include <string_view>

namespace orvi::resources {

// Drives LibreOffice over its UNO bridge (Linux, run by Python).
extern const std::string_view office_automation_python;

// Drives Microsoft Office over COM automation (Windows, run by PowerShell).
extern const std::string_view office_automation_powershell;

} // namespace orvi::resources
