// The texts the viewer shows or prints, as code-page-437 bytes.
#pragma once

#include <string_view>

namespace help {

inline constexpr std::string_view kUsageLines[] = {
    "ZEDiru V1.0 - Based on Pelmo V3.0",
    "",
    "ZEDIRU [topic name]",
};
inline constexpr std::string_view kUsageRequest = "/?";
// "--version" as the command tail has it, upper-cased.
inline constexpr std::string_view kVersionRequest = "--VERSION";
// "│ Press ? for Help", its first byte the code-page-437 bar.
inline constexpr std::string_view kStatusHint = "\xB3 Press ? for Help";
inline constexpr std::string_view kSearchingText = "~C31Searching...";
inline constexpr std::string_view kNotFoundText = "Search string not found.";
// The name of the program file probed before the viewer opens its own.
inline constexpr const char* kProgramFileName = "ZEDIRU.EXE";
// Said on standard error when the program file cannot be read, before the
// system's reason.
inline constexpr const char* kUnreadableProgramFile = "cannot read the program file";
// The printer device, reached through the system's print spooler.
inline constexpr const char* kPrinterCommand = "lp";

}  // namespace help
