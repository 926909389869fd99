// Vistrel - picture viewer and organiser.
#include "sandbox/confinement.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VISTREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VISTREL_SANITIZED 1
#endif
#endif

namespace vistrel::sandbox {

namespace {

// The test switch (kTestWithoutConfinementVariable): whether it turns `part` off.
bool SwitchedOffForTest(const char* part, std::string& detail) {
  const char* value = std::getenv(kTestWithoutConfinementVariable);
  if (!value || (std::strcmp(value, part) != 0 && std::strcmp(value, "all") != 0)) return false;
  detail += std::string(part) + ": switched off for a test; ";
  return true;
}

bool EnterNamespaces(std::string& detail) {
  // A user namespace first: it gives the rights to make the others without being root.
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWNS) == 0) return true;
  const int first = errno;
  // Already root (a container): the others alone.
  if (::unshare(CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWNS) == 0) return true;
  detail += std::string("namespaces: ") + std::strerror(first) + "; ";
  return false;
}

// Every call the decoding needs, and no call that reaches a file by name, the network or
// another program. Anything else fails with EPERM rather than killing the process, so that a
// library that probes for something optional goes on.
[[maybe_unused]] bool InstallFilter(int socket, std::string& detail) {
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!ctx) {
    detail += "seccomp: cannot be set up; ";
    return false;
  }
  bool ok = true;
  auto allow = [&](int call) { ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0) == 0; };
  auto allow_if = [&](int call, scmp_arg_cmp cmp) { ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1, cmp) == 0; };

  // Reading what was handed over, and memory.
  for (int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(lseek), SCMP_SYS(fstat),
                   SCMP_SYS(close), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect),
                   SCMP_SYS(madvise), SCMP_SYS(brk), SCMP_SYS(memfd_create), SCMP_SYS(ftruncate),
                   SCMP_SYS(futex), SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(clock_nanosleep),
                   SCMP_SYS(nanosleep), SCMP_SYS(getrusage), SCMP_SYS(getrandom), SCMP_SYS(getpid), SCMP_SYS(gettid),
                   SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction), SCMP_SYS(sigaltstack),
                   SCMP_SYS(restart_syscall), SCMP_SYS(sched_yield), SCMP_SYS(exit), SCMP_SYS(exit_group)})
    allow(call);
  // fstat goes through newfstatat on an empty name: only that form, not a lookup by name.
  allow_if(SCMP_SYS(newfstatat), SCMP_A3(SCMP_CMP_EQ, AT_EMPTY_PATH));
  // Sealing the pixel memfds (and a second descriptor of one to hand over).
  for (int cmd : {F_ADD_SEALS, F_GET_SEALS, F_GETFD, F_GETFL, F_DUPFD_CLOEXEC}) allow_if(SCMP_SYS(fcntl), SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(cmd)));
  // Writing and messages only on the socket to the viewer.
  for (int call : {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(sendmsg), SCMP_SYS(recvmsg)})
    allow_if(call, SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(socket)));
  // Threads (the photo decoders convert rows on a second thread, libraries decode on several),
  // never a new process: clone only with CLONE_THREAD. clone3 passes its flags in memory the
  // filter cannot read, so it answers ENOSYS and the C library falls back to clone.
  allow_if(SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
  ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  for (int call : {SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_getaffinity)}) allow(call);
  // Per-request limits on itself only (pid 0), and signals only to itself (abort, a crash).
  allow_if(SCMP_SYS(prlimit64), SCMP_A0(SCMP_CMP_EQ, 0));
  allow(SCMP_SYS(setrlimit));
  allow(SCMP_SYS(getrlimit));
  allow_if(SCMP_SYS(tgkill), SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid())));
  if (ok) ok = seccomp_load(ctx) == 0;
  if (!ok) detail += std::string("seccomp: ") + std::strerror(errno) + "; ";
  seccomp_release(ctx);
  return ok;
}

}  // namespace

bool SeccompBuiltIn() {
#ifdef VISTREL_SANITIZED
  return false;
#else
  return true;
#endif
}

ConfinementReport ConfineThisProcess(int socket, const ConfinementLimits& limits) {
  ConfinementReport report;
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);  // a crash writes no core file
  report.namespaces = !SwitchedOffForTest("namespaces", report.detail) && EnterNamespaces(report.detail);
#ifdef VISTREL_SANITIZED
  (void)socket;
  (void)limits;
  report.detail += "seccomp and the memory limit are left out in sanitizer builds; ";
#else
  report.memory_limits = true;
  if (limits.address_space_bytes > 0) {
    const rlimit as{limits.address_space_bytes, limits.address_space_bytes};
    if (::setrlimit(RLIMIT_AS, &as) != 0) report.detail += "memory limit: " + std::string(std::strerror(errno)) + "; ";
  }
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    report.detail += std::string("no_new_privs: ") + std::strerror(errno) + "; ";
  else if (!SwitchedOffForTest("seccomp", report.detail))
    report.seccomp = InstallFilter(socket, report.detail);
#endif
  return report;
}

}  // namespace vistrel::sandbox
