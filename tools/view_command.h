// `zedhelp view`: the installed viewer found, a packed program of the
// author's document run on the terminal from a temporary folder, and the
// folder gone afterwards, also when the tool is killed.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// The name the temporary program takes.
inline constexpr char kPreviewProgramName[] = "ZEDIRU.exe";
// The command installed beside it, a link to it.
inline constexpr char kViewerCommandName[] = "zediru";

// ZEDIRU.exe or zediru beside the running zedhelp, else the first of them
// on PATH; false with `error` set when there is none.
bool FindInstalledViewer(std::string& path, std::string& error);

// A private folder under $TMPDIR (or /tmp). From Create until it goes,
// SIGTERM, SIGINT and SIGHUP remove it and what it holds before they end
// the tool; while a preview runs they go to the viewer instead, which then
// ends the ordinary way. One at a time.
class PreviewFolder {
 public:
  PreviewFolder() = default;
  ~PreviewFolder();
  PreviewFolder(const PreviewFolder&) = delete;
  PreviewFolder& operator=(const PreviewFolder&) = delete;

  bool Create(std::string& error);
  std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Removes the folder and everything in it; the signals stay caught until
  // it goes.
  void Remove();

 private:
  std::string path_;
};

// Runs `program` (in `folder`) on the terminal with `topic` as its
// argument when there is one, removes the folder as soon as the program
// has started (it runs on from its open file) and waits for it. `status`
// is its exit status; a signal that ended it ends the tool too. False with
// `error` set when it could not be started.
bool RunPreview(PreviewFolder& folder, const std::string& program, const std::string& topic,
                int& status, std::string& error);

}  // namespace tools
