// Vistrel - picture viewer and organiser.
// Child processes for tests: programs run without a shell, optionally under an unprivileged
// account, since root passes every permission check a test of refusals needs.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vistrel::test {

// The account a child runs under in tests of permission checks: "nobody" (entered with setpriv,
// supplementary groups cleared) when the tests run as root, otherwise the current user, who is
// unprivileged already.
struct TestUser {
  bool switched = false;  // the child runs as another account than this process
  uid_t uid = 0;
  gid_t gid = 0;
};

// The account, or nullopt with the reason when none can be had (root without setpriv).
std::optional<TestUser> UnprivilegedTestUser(std::string& why_not);

// Gives `path` to the test user (owner and group); nothing to do when the user is this process's.
void GiveTo(const TestUser& user, const std::string& path);

struct ChildResult {
  int status = -1;  // exit status; -1 when killed by a signal
  std::string out;
  std::string err;
};

struct Child {
  pid_t pid = -1;
  std::string out_path;
  std::string err_path;
};

// Starts `program` with `args`; standard output and error go to files in `scratch_folder`
// (named after `tag`). With a user, the program runs as that user.
Child StartChild(const std::string& program, const std::vector<std::string>& args, const std::string& scratch_folder,
                 const std::string& tag, const TestUser* user = nullptr);
ChildResult WaitChild(const Child& child);
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, const std::string& scratch_folder,
                     const TestUser* user = nullptr);

}  // namespace vistrel::test
