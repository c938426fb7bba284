// Test fixture: a print spooler of the test's own, the system's cupsd with
// its configuration, spool and logs in a scratch folder, reached only
// through a socket there (CUPS_SERVER), with no network listener and no
// browsing. Its one queue, the default, writes each job to a file in the
// folder, byte for byte: a driver of one filter, the spooler's own
// pass-through (gziptoany), since a queue with no driver at all hands a
// file device nothing.
//
// Run as root, cupsd opens the device file itself and hands the job's
// filter to the user lp; run as anyone else, everything runs as that user.
// The daemon is stopped when the fixture goes, whatever the test's outcome.
//
// Header-only, for the end-to-end printing tests.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/scratch_folder.h"

namespace e2e {

class CupsSpooler {
 public:
  static constexpr const char* kQueue = "zediru";

  CupsSpooler() = default;
  ~CupsSpooler() { Stop(); }
  CupsSpooler(const CupsSpooler&) = delete;
  CupsSpooler& operator=(const CupsSpooler&) = delete;

  // Starts cupsd and makes the queue; false with `why` set when it cannot.
  bool Start(std::string& why) {
    for (const char* program : {kCupsd, kLp, kLpadmin, kLpstat, kReject}) {
      if (::access(program, X_OK) != 0) {
        why = std::string(program) + " is missing (Debian packages cups-daemon, cups-client)";
        return false;
      }
    }
    if (::access(kPassThrough, X_OK) != 0) {
      why = std::string(kPassThrough) + " is missing (Debian package cups-core-drivers)";
      return false;
    }
    const std::string& root = folder_.Path();
    if (Socket().size() >= sizeof(sockaddr_un{}.sun_path)) {
      why = "the socket's path is too long for a socket: " + Socket();
      return false;
    }
    for (const char* sub : {"spool", "cache", "state", "tmp", "log", "ppd"}) {
      ::mkdir(folder_.Path(sub).c_str(), 0755);
    }
    const bool root_user = ::geteuid() == 0;
    // getpwnam and getgrgid answer in storage of their own: copied at once.
    const passwd* user = root_user ? ::getpwnam("lp") : ::getpwuid(::geteuid());
    if (user == nullptr) {
      why = "no user to hand jobs to";
      return false;
    }
    const std::string user_name = user->pw_name;
    const uid_t user_id = user->pw_uid;
    const gid_t group_id = user->pw_gid;
    const group* found = ::getgrgid(group_id);
    const std::string job_group = found != nullptr ? found->gr_name : "";
    found = ::getgrgid(root_user ? 0 : ::getegid());
    const std::string system_group = found != nullptr ? found->gr_name : "";
    if (job_group.empty() || system_group.empty()) {
      why = "no group for the spooler";
      return false;
    }
    // The job's filter, run as `user`, reads the spool; cupsd writes the
    // device file, and the filter needs it writable when cupsd is no root.
    if (root_user && !tests::PassableBy(root, user_id, group_id)) {
      why = user_name + " cannot pass through the folders above " + root +
            ": a TMPDIR closed to others (./run test makes one open as /tmp is)";
      return false;
    }
    if (root_user) {
      for (const char* sub : {"spool", "tmp", "cache"}) {
        if (::chown(folder_.Path(sub).c_str(), 0, group_id) != 0 ||
            ::chmod(folder_.Path(sub).c_str(), 0770) != 0) {
          why = "cannot give the spool to " + user_name;
          return false;
        }
      }
      if (::chmod(root.c_str(), 0755) != 0) return false;
    }
    std::ofstream(Device()).flush();
    ::chmod(Device().c_str(), 0666);
    if (root_user && ::chown(Device().c_str(), user_id, group_id) != 0) {
      why = "cannot give the device file to " + user_name;
      return false;
    }
    std::ofstream(folder_.Path("cups-files.conf"))
        << "ServerRoot " << root << "\nRequestRoot " << folder_.Path("spool") << "\nCacheDir "
        << folder_.Path("cache") << "\nStateDir " << folder_.Path("state") << "\nTempDir "
        << folder_.Path("tmp") << "\nAccessLog " << folder_.Path("log/access_log") << "\nErrorLog "
        << folder_.Path("log/error_log") << "\nPageLog " << folder_.Path("log/page_log")
        << "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
        << "FileDevice Yes\nUser " << user_name << "\nGroup " << job_group << "\nSystemGroup "
        << system_group << "\n";
    std::ofstream(folder_.Path("cupsd.conf"))
        << "Listen " << Socket()
        << "\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\nDefaultAuthType None\n"
           "LogLevel debug\nPreserveJobHistory Yes\n"
           "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
           "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n";
    std::ofstream(folder_.Path("pass.ppd")) << kDriver;
    if (!Spawn(
            {kCupsd, "-f", "-c", folder_.Path("cupsd.conf"), "-s", folder_.Path("cups-files.conf")},
            folder_.Path("log/cupsd.out"), pid_)) {
      why = "cannot start cupsd";
      return false;
    }
    // Up once it answers on its socket.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (std::string answer; Run({kLpstat, "-r"}, &answer) != 0 ||
                             answer.find("scheduler is running") == std::string::npos;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why = "cupsd ended at its start: " + Log();
        return false;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        why = "cupsd did not answer on " + Socket() + ": " + Log();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string output;
    if (Run({kLpadmin, "-p", kQueue, "-E", "-v", "file://" + Device(), "-P",
             folder_.Path("pass.ppd")},
            &output) != 0 ||
        Run({kLpadmin, "-d", kQueue}, &output) != 0) {
      why = "cannot make the queue: " + output;
      return false;
    }
    return true;
  }

  // Stops cupsd, waiting for it to end; killed when it will not.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }

  // The daemon stops taking requests, or takes them again.
  void Pause() const { ::kill(pid_, SIGSTOP); }
  void Resume() const { ::kill(pid_, SIGCONT); }

  // The queue refuses new jobs (lp then fails).
  bool Reject() const { return Run({kReject, kQueue}) == 0; }

  // What the viewer needs in its environment to print on the queue.
  std::vector<std::string> Environment() const {
    return {"PATH=/usr/bin:/bin", "CUPS_SERVER=" + Socket(), "HOME=" + folder_.Path(), "LPDEST",
            "PRINTER"};
  }

  // Waits until `count` jobs are complete and none is left to do. The
  // queue is asked five times a second: asked without a pause, a cupsd on a
  // busy machine answered the questions and left the job waiting.
  bool WaitForCompletedJobs(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      std::string completed, pending;
      if (Run({kLpstat, "-W", "completed", "-o", kQueue}, &completed) == 0 &&
          Run({kLpstat, "-W", "not-completed", "-o", kQueue}, &pending) == 0 && pending.empty() &&
          Lines(completed) == count) {
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  // Every job the queue has had, done or not, one a line.
  std::string Jobs() const {
    std::string jobs;
    Run({kLpstat, "-W", "all", "-o", kQueue}, &jobs);
    return jobs;
  }

  // What the device file holds.
  std::string Printed() const {
    std::ifstream file(Device(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // What cupsd said on its output and its errors (not the debug lines),
  // and the requests it took.
  std::string Log() const {
    std::string log;
    for (const char* name : {"log/cupsd.out", "log/error_log", "log/access_log"}) {
      std::ifstream file(folder_.Path(name));
      for (std::string line; std::getline(file, line);) {
        if (line.rfind("D ", 0) != 0) log += line + "\n";
      }
    }
    return log;
  }

 private:
  static constexpr const char* kCupsd = "/usr/sbin/cupsd";
  static constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
  static constexpr const char* kReject = "/usr/sbin/cupsreject";
  static constexpr const char* kLp = "/usr/bin/lp";
  static constexpr const char* kLpstat = "/usr/bin/lpstat";
  static constexpr const char* kPassThrough = "/usr/lib/cups/filter/gziptoany";
  // A driver of one filter that copies the job as it is, whatever its type.
  static constexpr const char* kDriver =
      "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
      "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"PASS.PPD\"\n"
      "*Manufacturer: \"ZEDiru\"\n*Product: \"(Pass)\"\n*ModelName: \"Pass-through\"\n"
      "*ShortNickName: \"Pass-through\"\n*NickName: \"Pass-through\"\n"
      "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
      "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
      "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
      "*cupsFilter: \"text/plain 0 gziptoany\"\n"
      "*cupsFilter: \"application/octet-stream 0 gziptoany\"\n"
      "*cupsFilter: \"application/vnd.cups-raw 0 gziptoany\"\n"
      "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n*PageSize Letter: \"\"\n"
      "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: Letter\n"
      "*PageRegion Letter: \"\"\n*CloseUI: *PageRegion\n*DefaultImageableArea: Letter\n"
      "*ImageableArea Letter: \"0 0 612 792\"\n*DefaultPaperDimension: Letter\n"
      "*PaperDimension Letter: \"612 792\"\n";

  std::string Socket() const { return folder_.Path("cups.sock"); }
  std::string Device() const { return folder_.Path("device"); }

  static std::size_t Lines(const std::string& text) {
    std::size_t lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
  }

  // Starts argv with the spooler's socket in its environment, its output
  // and errors to `log`.
  bool Spawn(const std::vector<std::string>& argv, const std::string& log, pid_t& pid) const {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const std::string server = "CUPS_SERVER=" + Socket();
    const std::string home = "HOME=" + folder_.Path();
    char* env[] = {const_cast<char*>(server.c_str()), const_cast<char*>(home.c_str()),
                   const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                   const_cast<char*>("LANG=C"), nullptr};
    const bool started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started;
  }

  // Runs a client command to its end; its exit status (-1 when it could not
  // run or was killed), its output and errors in `output`.
  int Run(const std::vector<std::string>& argv, std::string* output = nullptr) const {
    const std::string log = folder_.Path("log/command.out");
    pid_t pid = -1;
    if (!Spawn(argv, log, pid)) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    if (output != nullptr) {
      std::ifstream file(log, std::ios::binary);
      output->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  tests::ScratchFolder folder_{"zcups"};
  pid_t pid_ = -1;
};

}  // namespace e2e
