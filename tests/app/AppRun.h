// Running the built `zoetra` program as a subprocess, for the tests of its
// commands: its exit status and what it wrote, line by line.
//
// Every run goes through `timeout`, so a program that hangs fails its test
// instead of the suite; the deadline is generous, as no test times anything.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

inline std::string ZoetraPath() { return ZOETRA_BINARY_DIR "/apps/zoetra/zoetra"; }

struct RunResult {
  int exitCode = -1;  // -1: did not exit normally
  std::string out;
  std::string err;
};

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A scratch folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string name = (std::filesystem::temp_directory_path() / "zoetra-app-XXXXXX").string();
    if (mkdtemp(name.data())) path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

namespace detail {

inline void Drain(int fd, std::string* into, bool* open) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into->append(buffer, static_cast<std::size_t>(n));
  } else {
    *open = false;
  }
}

}  // namespace detail

// Environment variables to set for the program (an empty value unsets).
using Environment = std::vector<std::pair<std::string, std::string>>;

// Where the program's standard input and output go, and how much memory it
// may have.
struct RunOptions {
  int input = -1;            // a descriptor for standard input (-1: the tests')
  std::string output;        // a file for standard output ("": a pipe, read into out)
  std::string errors;        // a file for standard error ("": a pipe, read into err)
  long long addressSpace = 0;  // bytes of address space (0: no limit)
  std::string folder;          // the folder it runs in ("": the tests')
};

// The command line `before... zoetra args...`, and the same as an
// execv argument vector (pointing into argv, ended by a null pointer).
inline std::vector<std::string> ZoetraArgv(const std::vector<std::string>& args,
                                           const std::vector<std::string>& before = {}) {
  std::vector<std::string> argv = before;
  argv.push_back(ZoetraPath());
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

inline std::vector<char*> CArgv(std::vector<std::string>& argv) {
  std::vector<char*> cargv;
  for (std::string& arg : argv) cargv.push_back(arg.data());
  cargv.push_back(nullptr);
  return cargv;
}

// The deadline of a program a test runs: a minute, longer under the
// sanitizers (ZOETRA_TEST_SLOWDOWN, set by the build).
#ifndef ZOETRA_TEST_SLOWDOWN
#define ZOETRA_TEST_SLOWDOWN 1
#endif
constexpr int kRunSeconds = 60 * ZOETRA_TEST_SLOWDOWN;

// Starts `timeout kRunSeconds zoetra ARGS...` with its output on pipes. onOutput is
// called with the standard output so far whenever more of it arrives, and
// with the child's pid, so a test can signal it; it returns nothing.
inline RunResult RunZoetra(const std::vector<std::string>& args,
                           const std::function<void(const std::string&, pid_t)>& onOutput = {},
                           const Environment& env = {},
                           const RunOptions& options = {}) {
  RunResult result;
  if (!std::filesystem::exists(ZoetraPath())) {
    ADD_FAILURE() << ZoetraPath() << " is missing: build the zoetra program (target zoetra_app)";
    return result;
  }
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0) return result;
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  std::vector<std::string> argv = ZoetraArgv(args, {"timeout", std::to_string(kRunSeconds)});
  std::vector<char*> cargv = CArgv(argv);

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (options.input >= 0) dup2(options.input, 0);
    if (!options.output.empty()) {
      const int out = open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0) _exit(126);
      dup2(out, 1);
      close(out);
    }
    if (!options.errors.empty()) {
      const int err = open(options.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0) _exit(126);
      dup2(err, 2);
      close(err);
    }
    if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(126);
    if (options.addressSpace > 0) {
      const auto bytes = static_cast<rlim_t>(options.addressSpace);
      const rlimit limit{bytes, bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    close(outPipe[0]);
    close(outPipe[1]);
    close(errPipe[0]);
    close(errPipe[1]);
    for (const auto& [name, value] : env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    // timeout passes a SIGINT it receives on to the program.
    execvp("timeout", cargv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  bool outOpen = true;
  bool errOpen = true;
  while (pid > 0 && (outOpen || errOpen)) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    if (poll(fds, 2, 1000) < 0) break;
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) {
      detail::Drain(outPipe[0], &result.out, &outOpen);
      if (onOutput) onOutput(result.out, pid);
    }
    if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
      detail::Drain(errPipe[0], &result.err, &errOpen);
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace apptest
