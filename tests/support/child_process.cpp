// Vistrel - picture viewer and organiser.
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vistrel::test {

namespace {

// Runs programs for tests with fork and execv and captures their output in files, so a child that
// prints a lot cannot stall on a full pipe. StartChild returns while the child may still be
// running; WaitChild collects its status and only then reads the files. A switched TestUser puts
// setpriv in front of the command, and GiveTo hands that account the paths it must own.
constexpr const char* kSetpriv = "/usr/bin/setpriv";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::optional<TestUser> UnprivilegedTestUser(std::string& why_not) {
  TestUser user;
  if (::geteuid() != 0) {
    user.uid = ::geteuid();
    user.gid = ::getegid();
    return user;
  }
  if (::access(kSetpriv, X_OK) != 0) {
    why_not = "the tests run as root and setpriv (util-linux) is missing, so no unprivileged child can be started";
    return std::nullopt;
  }
  const passwd* nobody = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  if (!nobody) {
    why_not = "the tests run as root and there is no account 'nobody' to run an unprivileged child as";
    return std::nullopt;
  }
  // Only root gets here. Without a "nogroup" group, the primary group of "nobody" is used instead.
  user.switched = true;
  user.uid = nobody->pw_uid;
  user.gid = nogroup ? nogroup->gr_gid : nobody->pw_gid;
  return user;
}

void GiveTo(const TestUser& user, const std::string& path) {
  if (!user.switched) return;
  // lchown changes a symbolic link itself, not the file it points to.
  if (::lchown(path.c_str(), user.uid, user.gid) != 0) throw std::runtime_error("cannot give " + path + " to the test user");
}

Child StartChild(const std::string& program, const std::vector<std::string>& args, const std::string& scratch_folder,
                 const std::string& tag, const TestUser* user) {
  static std::atomic<int> counter{0};
  Child child;
  // The counter keeps children with the same tag apart: "child-0.out", then "child-1.out".
  const std::string stem = scratch_folder + "/" + tag + "-" + std::to_string(counter++);
  child.out_path = stem + ".out";
  child.err_path = stem + ".err";
  std::vector<std::string> argv;
  if (user && user->switched) {
    argv = {kSetpriv, "--reuid=" + std::to_string(user->uid), "--regid=" + std::to_string(user->gid), "--clear-groups", "--"};
  }
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  // These pointers lead into the strings of argv, which must stay unchanged until execv.
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  // Opened before the account switch, so the child needs no write permission in the folder. The
  // copies made by dup2 lose O_CLOEXEC and survive execv, while the originals close.
  const int out = ::open(child.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(child.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 || err < 0) throw std::runtime_error("cannot create the output files of a child in " + scratch_folder);
  child.pid = ::fork();
  if (child.pid == 0) {
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  // Checked after the closes, so a failed fork leaves no descriptors open.
  if (child.pid < 0) throw std::runtime_error("fork failed");
  return child;
}

ChildResult WaitChild(const Child& child) {
  int status = 0;
  // A signal can interrupt the wait, which is then simply repeated.
  while (::waitpid(child.pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  ChildResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadText(child.out_path);
  result.err = ReadText(child.err_path);
  return result;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, const std::string& scratch_folder,
                     const TestUser* user) {
  return WaitChild(StartChild(program, args, scratch_folder, "child", user));
}

}  // namespace vistrel::test
