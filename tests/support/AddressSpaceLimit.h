// Running code with too little memory: a child process whose address space
// is limited (setrlimit RLIMIT_AS), so that a large allocation fails there
// as it would on a machine without the memory.
//
// Sanitizer builds reserve terabytes of address space for their shadow
// memory, so no limit can be set that lets them run; tests skip there
// (GTEST_SKIP() << kAddressSpaceLimitSkip) and run in the plain build.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kAddressSpaceLimitWorks = false;
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

constexpr const char* kAddressSpaceLimitSkip =
    "a sanitizer build cannot run under a lowered address-space limit; the plain build runs this";

// The address space this process uses now, in bytes.
inline long long AddressSpaceInUse() {
  long long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return pages * sysconf(_SC_PAGESIZE);
}

// Runs fn in a child process whose address space may grow by `headroom`
// bytes beyond what it uses at the fork, and returns what fn returned; a
// child that dies or says nothing gives a text saying so.
inline std::string RunWithLittleMemory(long long headroom, const std::function<std::string()>& fn) {
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    const auto bytes = static_cast<rlim_t>(AddressSpaceInUse() + headroom);
    const rlimit limit{bytes, bytes};
    std::string said = setrlimit(RLIMIT_AS, &limit) == 0 ? fn() : "setrlimit failed";
    const char* p = said.data();
    for (std::size_t left = said.size(); left > 0;) {
      const ssize_t n = write(channel[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(channel[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return "fork failed";
  if (!WIFEXITED(status)) return "the child died (signal " + std::to_string(WTERMSIG(status)) + ")";
  return said.empty() ? "the child said nothing" : said;
}

}  // namespace testsupport
