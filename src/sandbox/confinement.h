// Vistrel - picture viewer and organiser.
// Shuts the decoder process in: after this it can read the descriptors it is handed, talk over
// its socket and make memfds for pixels, and nothing else: no new files opened, no sockets, no
// programs started, no network, bounded address space.
#pragma once

#include <cstdint>
#include <string>

namespace vistrel::sandbox {

struct ConfinementLimits {
  std::uint64_t address_space_bytes = 0;  // hard ceiling of the address space; 0: none
};

struct ConfinementReport {
  bool namespaces = false;  // user, network, IPC and mount namespaces of its own
  bool seccomp = false;     // the system-call allow-list is in force
  bool memory_limits = false;  // address-space and heap limits may be set (not in sanitizer builds)
  std::string detail;       // what was not available, for the viewer's one notice
};

// `socket` is the one descriptor the process may write to. (No parent-death signal: it would
// follow the viewer's thread that started the process, and threads come and go; the decoder
// ends when the viewer's end of the socket closes, which its death does too.) Applies what the kernel offers and
// reports it; never throws. Under AddressSanitizer or ThreadSanitizer the system-call filter and
// the address-space limit are left out (their runtimes need calls and address space of their
// own), and the report says so.
ConfinementReport ConfineThisProcess(int socket, const ConfinementLimits& limits);

// For tests only: when this environment variable holds "namespaces", "seccomp" or "all", the
// decoder acts as on a kernel that does not offer that part of the confinement, so that the
// viewer's fallback can be tested on any machine. The viewer passes its environment on.
inline constexpr const char* kTestWithoutConfinementVariable = "VISTREL_TEST_DECODER_WITHOUT";

// Whether this build can apply the system-call filter at all.
bool SeccompBuiltIn();

}  // namespace vistrel::sandbox
