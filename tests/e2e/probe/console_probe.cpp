// A small program on the terminal console, for the console's own
// end-to-end tests: it draws a fixed test page, then shows each key and
// mouse report it gets and acts on a few keys. It exits 0 on ALT-X, 2 when
// the console cannot start (the reason on stderr) and 3 when the terminal
// goes away.
//
// The test page:
//   rows 1-8    the bytes 0-255, 32 to a row, 7 on 0
//   row 9       columns 1-16: "A".."P" in foregrounds 0-15 on 0;
//               columns 17-24: blanks in 15 on backgrounds 0-7;
//               column 25: "C" in 30 (14, blinking) on 1
//   row 25      "probe ready", filled to column 80 with digits and a "Z"
//               in the last cell, 0 on 3. Not one repeated character,
//               so that the last cell is written as itself.
//   rows 12-19  the event log: event n on row 12 + n % 8, as "#n key c9",
//               "#n key x72" or "#n mouse 9,4,1"
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"

namespace {

void DrawTestPage() {
  console::SetColor(7, 0);
  console::ClearScreen();
  for (int byte = 0; byte < 256; ++byte) {
    console::Locate(1 + byte / 32, 1 + byte % 32);
    const char c = static_cast<char>(byte);
    console::PrintText(std::string_view(&c, 1));
  }
  console::Locate(9, 1);
  for (int foreground = 0; foreground < 16; ++foreground) {
    console::SetColor(foreground, 0);
    const char c = static_cast<char>('A' + foreground);
    console::PrintText(std::string_view(&c, 1));
  }
  for (int background = 0; background < 8; ++background) {
    console::SetColor(15, background);
    console::PrintText(" ");
  }
  console::SetColor(30, 1);
  console::PrintText("C");
  console::Locate(25, 1);
  console::SetColor(0, 3);
  std::string status = "probe ready ";
  while (status.size() < 79) status.push_back(static_cast<char>('0' + status.size() % 10));
  console::PrintText(status + "Z");
  console::SetColor(7, 0);
  console::Locate(1, 1, 1, 7, 8);
}

void Log(int& count, const char* text) {
  char line[48];
  std::snprintf(line, sizeof line, "#%d %-32s", count, text);
  console::Locate(12 + count % 8, 1);
  console::PrintText(line);
  ++count;
}

// Acts on a key; false when the probe should end.
bool Act(console::Key key, int& count) {
  char text[32];
  if (key.length == 2) {
    std::snprintf(text, sizeof text, "key x%d", key.code[1]);
  } else {
    std::snprintf(text, sizeof text, "key c%d", key.code[0]);
  }
  Log(count, text);
  if (key.IsExtended(console::kScanAltX)) return false;
  if (key.IsCharacter('h')) console::Locate(console::kKeep, console::kKeep, 1, 1, 0);
  if (key.IsCharacter('u')) console::Locate(console::kKeep, console::kKeep, 1, 7, 8);
  if (key.IsCharacter('b')) console::Beep(500, 0.5f);
  if (key.IsCharacter('e')) std::exit(0);  // leaves without Stop()
  if (key.IsCharacter('a')) std::abort();
  return true;
}

}  // namespace

int main() {
  const console::Error error = console::Start();
  if (error != console::Error::kOk) {
    std::fprintf(stderr, "console_probe: %s\n", console::ErrorText(error));
    return 2;
  }
  DrawTestPage();
  int count = 0;
  for (;;) {
    if (console::WaitInput() == console::Error::kHangup) {
      console::Stop();
      return 3;
    }
    for (console::Key key = console::ReadKey(); !key.Empty(); key = console::ReadKey()) {
      if (!Act(key, count)) {
        console::Stop();
        return 0;
      }
    }
    console::MouseReport report;
    while (console::TakeMouseReport(report)) {
      char text[32];
      std::snprintf(text, sizeof text, "mouse %d,%d,%d", report.column, report.row, report.buttons);
      Log(count, text);
      console::ShowPointer(report.row + 1, report.column + 1);
    }
  }
}
