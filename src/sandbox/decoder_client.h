// Vistrel - picture viewer and organiser.
// The viewer's side: a few decoder processes started once and reused. A request takes an idle
// process (starting one when all are busy, up to a small number), hands it the open file and
// waits, with a time limit, for the frames, lending it buffers of the pixel pool as it asks. A process that dies, is killed or runs out of time
// is replaced, and the request fails with DecoderFailure.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sandbox/decoder_service.h"
#include "sandbox/wire.h"
#include "util/error.h"

namespace vistrel::sandbox {

// The decoder did not answer: it crashed, was killed, ran out of time or broke the protocol. The
// text is the message the viewer shows: "The picture could not be decoded safely: ...".
class DecoderFailure : public Error {
 public:
  explicit DecoderFailure(const std::string& reason);
};

// What came back: the frames' pixels are the pool buffers the decoder wrote them into, or map
// its memfds (no copy either way).
struct DecoderResult {
  int kind = 0;
  std::vector<DecodedFrame> frames;  // none for a header-only decode
  std::vector<Notice> notices;
  std::vector<std::string> listing;  // a DICOM file's header lines
  int frames_in_file = 1;
  int picture_width = 0;  // the whole picture's size as shown, when the reader told it
  int picture_height = 0;
  int loop_count = 0;
};

class DecoderClient {
 public:
  // `program`: the decoder executable. `max_processes`: how many are kept for reuse.
  explicit DecoderClient(std::string program, int max_processes = 3);
  ~DecoderClient();  // ends the processes
  DecoderClient(const DecoderClient&) = delete;
  DecoderClient& operator=(const DecoderClient&) = delete;

  // Decodes the open file `file` (not taken over) named `name`. Throws Error as the reader in
  // the decoder threw it, or DecoderFailure.
  DecoderResult decode(int file, const std::string& name, const DecodeOptions& options = {});
  // The test entries: the probe's report lines; a crash; a hang (ends in DecoderFailure); a
  // decode that asks for more memory than it declared (`argument`: where it asks).
  std::vector<std::string> request(Op op, int file = -1, const std::string& argument = {});

  void setTimeLimit(std::chrono::milliseconds limit);
  // Starts one process now, so that the first picture does not wait for it.
  void warmUp();

  // How the last decoder that started is shut in (from its first message); nullopt before any
  // has answered.
  std::optional<ConfinementReport> confinement() const;
  // The same, waiting for a decoder to answer. Throws DecoderFailure when none starts.
  ConfinementReport confinementNow();

  // For tests: the processes now serving a request, and how many were ever started.
  std::vector<pid_t> busyProcesses() const;
  // For benchmarks: every decoder process now running, idle or busy.
  std::vector<pid_t> processes() const;
  int startedCount() const;

 private:
  struct Process;
  struct Lending;
  std::unique_ptr<Process> acquire();
  void release(std::unique_ptr<Process> process);
  std::unique_ptr<Process> start();
  DecodeReply exchange(Process& process, DecodeRequest request, int file, std::vector<int>& fds, Lending& lending);
  void greet(Process& process, std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds limit);
  // The reply, answering the decoder's requests for pixel buffers on the way (none when `lending` is null).
  DecodeReply receive(Process& process, std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds limit,
                      std::vector<int>& fds, Lending* lending);
  Received receiveMessage(Process& process, std::chrono::steady_clock::time_point deadline,
                          std::chrono::milliseconds limit);
  void lend(Process& process, std::span<const std::uint8_t> message, Lending& lending);

  const std::string program_;
  const int max_processes_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Process>> idle_;
  std::vector<pid_t> busy_;
  int started_ = 0;
  std::chrono::milliseconds time_limit_{20000};
  std::optional<ConfinementReport> confinement_;
};

// The decoder executable: $VISTREL_DECODER when set, else "vistrel-decoder" beside the running
// program, else the one in the build tree this was built in. Empty when none exists.
std::string FindDecoderProgram();

}  // namespace vistrel::sandbox
