// The texts the viewer shows or prints, as code-page-437 bytes.
#pragma once

#include <string_view>

namespace help {

// The usage lines; the first, the banner, is also the version.
inline constexpr char kUsageText[] = "ZEDiru V1.0 - Based on Pelmo V3.0\n\nZEDIRU [topic name]";
inline constexpr int kBannerLength = [] {
  int length = 0;
  while (kUsageText[length] != '\n') ++length;
  return length;
}();
inline constexpr char kUsageRequest[] = "/?";
// "--version" as the command tail has it, upper-cased.
inline constexpr char kVersionRequest[] = "--VERSION";
// "│ Press ? for Help", its first byte the code-page-437 bar.
inline constexpr char kStatusHint[] = "\xB3 Press ? for Help";
inline constexpr char kSearchingText[] = "~C31Searching...";
inline constexpr char kNotFoundText[] = "Search string not found.";
// Finding text.
inline constexpr char kFindTitle[] = "Find text";
inline constexpr char kCaseIgnoredNote[] = "small letters: case ignored";
inline constexpr char kCaseExactNote[] = "a capital letter: case exact";
inline constexpr char kSearchStopNote[] = "searching: ESC stops";
// printf formats: the phrase's length and bytes.
inline constexpr const char* kNothingFoundFormat = "Nothing found for \"%.*s\".";
inline constexpr const char* kNothingFoundYetFormat = "Stopped: nothing found so far for \"%.*s\".";
inline constexpr char kNoSearchYetText[] = "No search yet: ALT-F or / finds text.";
// printf formats: the matches and topics counted, then the number kept,
// each a number written with thousands separators.
inline constexpr const char* kMatchesTitle = "%s matches in %s topics";
inline constexpr char kOneMatchTitle[] = "1 match in 1 topic";
inline constexpr const char* kMatchesInOneTopicTitle = "%s matches in 1 topic";
inline constexpr const char* kFirstListedNote = "the first %s are listed";
inline constexpr char kStoppedNote[] = "stopped: the matches so far";
// A result row: the topic's name, its line number (or "name"), the text.
// The name comes padded to its column's width.
inline constexpr const char* kMatchRowFormat = "%s %5d  ";
inline constexpr const char* kNameMatchRowFormat = "%s  name  ";
inline constexpr const char* kMatchCounter = " match %s of %s%s ";
inline constexpr const char* kWrappedToStartText = ", continued from the start";
inline constexpr const char* kWrappedToEndText = ", continued from the end";
// The same after a stopped search: the steps go round the matches found,
// and more may lie past them.
inline constexpr const char* kWrappedToFirstFoundText = ", continued from the first found";
inline constexpr const char* kWrappedToLastFoundText = ", continued from the last found";
inline constexpr const char* kOnlyMatchText = ", the only match";
// The go-to window: its title with the names listed and all there are,
// and the note when not every topic could be kept.
inline constexpr const char* kGotoTitleFormat = "Go to a topic: %d of %d";
inline constexpr const char* kGotoBoundFormat = "only the first %d of %lld topics are listed";
inline constexpr std::string_view kGotoTitle = "Go to a topic";
inline constexpr std::string_view kGotoReadingNote = "reading the topics...";
// The name of the program file probed before the viewer opens its own.
inline constexpr const char* kProgramFileName = "ZEDIRU.EXE";
// Said on standard error when the program file cannot be read, before the
// system's reason.
inline constexpr const char* kUnreadableProgramFile = "cannot read the program file";
// The printer device, reached through the system's print spooler.
inline constexpr const char* kPrinterCommand = "lp";

}  // namespace help
