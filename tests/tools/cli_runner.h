// Vistrel - picture viewer and organiser.
// Runs vistrel-cli with an argument list (no shell, so any text passes as it is) and collects
// its exit status, standard output and standard error.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace vistrel::test {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadAllFrom(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Standard error goes to a file in `scratch` so that neither pipe can fill up and block.
inline CliResult RunCli(const std::vector<std::string>& args, const std::string& scratch) {
  std::vector<std::string> all{VISTREL_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return {};
  const std::string err_file = scratch + "/cli-stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  CliResult result;
  if (spawned != 0) {
    ::close(out[0]);
    return result;
  }
  result.out = ReadAllFrom(out[0]);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const int err = ::open(err_file.c_str(), O_RDONLY);
  if (err >= 0) {
    result.err = ReadAllFrom(err);
    ::close(err);
  }
  return result;
}

}  // namespace vistrel::test
