// Vistrel - picture viewer and organiser.
// The ordered run: outcomes, name clashes, skips, a stopping failure and cancelling, on one thread
// and on several.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "support/temp_dir.h"
#include "tools/thumbs/thumb_run.h"

namespace vistrel::thumbs {
namespace {

using Kind = ThumbOutcome::Kind;

// Makes each job's "thumbnail" from its input name; names holding "bad" do not load, names
// holding "refuse" are refused by the writer.
PreparedThumb FakePrepare(const ThumbJob& job) {
  // The state is left at its default for an input that does not load. The run turns that into a
  // skip and goes on, while NotEncoded below ends the run.
  PreparedThumb p;
  if (job.input.find("bad") != std::string::npos) {
    p.error = "cannot read " + job.input;
    return p;
  }
  if (job.input.find("refuse") != std::string::npos) {
    p.state = PreparedThumb::State::NotEncoded;
    p.error = "writer refused";
    return p;
  }
  p.state = PreparedThumb::State::Ready;
  // The thumbnail's bytes are the input's name, so reading an output file back tells which job
  // wrote it last.
  p.bytes.assign(job.input.begin(), job.input.end());
  return p;
}

// Collects the outcome kinds in the order they are reported and asks for a cancel once
// cancel_after of them have arrived. The default SIZE_MAX is out of reach, so a plain Recorder
// lets the run finish.
struct Recorder : ThumbRunObserver {
  std::vector<Kind> kinds;
  std::size_t cancel_after = SIZE_MAX;
  bool cancelled() override { return kinds.size() >= cancel_after; }
  void fileDone(const ThumbOutcome& outcome, const Bitmap&) override { kinds.push_back(outcome.kind); }
};

// The parameter is the thread count handed to RunThumbJobs; each TEST_P below must hold for all
// the counts listed at the instantiation.
class ThumbRunTest : public ::testing::TestWithParam<int> {
 protected:
  // Turns pairs of input name and output name into jobs. The inputs are bare names that
  // FakePrepare only inspects, so no such pictures need to exist. The outputs go two folders deep,
  // which leaves the run to create out/sub itself unless a test does so first. The final false
  // lets worker threads make the thumbnail.
  std::vector<ThumbJob> Jobs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<ThumbJob> jobs;
    for (const auto& [in, out] : pairs) jobs.push_back({in, dir.file("out/sub/" + out), dir.file("out/sub"), false});
    return jobs;
  }
  ThumbRunResult Run(const std::vector<ThumbJob>& jobs, Recorder& recorder) {
    // The maker gets an index, not a job, and looks it up in the caller's list by reference, so
    // that list has to outlive the run.
    return RunThumbJobs(jobs, [&jobs](std::size_t i) { return FakePrepare(jobs[i]); }, GetParam(), recorder);
  }
  std::string Content(const std::string& out) {
    const auto bytes = test::ReadBytes(dir.file("out/sub/" + out));
    return {bytes.begin(), bytes.end()};
  }
  bool Exists(const std::string& out) { return std::filesystem::exists(dir.file("out/sub/" + out)); }

  test::TempDir dir;
};

TEST_P(ThumbRunTest, WritesInOrderReportsClashesAndSkipsUnreadableFiles) {
  std::filesystem::create_directories(dir.file("out/sub"));
  // This file is there before the run starts, which is what separates Replaced from
  // ReplacedEarlier, the kind for a file written by a previous job of the same run.
  test::WriteBytes(dir.file("out/sub/tn_old.jpg"), {'x'});
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"a.jpg", "tn_a.jpg"}, {"bad.jpg", "tn_bad.jpg"}, {"a.png", "tn_a.jpg"}, {"old.png", "tn_old.jpg"},
  };
  // Twenty jobs without clashes sit between the second and third writers of tn_a.jpg, giving
  // several threads room to finish out of order.
  for (int i = 0; i < 20; ++i) pairs.push_back({"n" + std::to_string(i) + ".gif", "tn_n" + std::to_string(i) + ".jpg"});
  pairs.push_back({"a.gif", "tn_a.jpg"});
  const auto jobs = Jobs(pairs);
  Recorder recorder;
  const ThumbRunResult result = Run(jobs, recorder);

  // An ASSERT, because the checks below index into the outcomes.
  ASSERT_EQ(result.outcomes.size(), jobs.size());
  EXPECT_FALSE(result.cancelled);
  EXPECT_FALSE(result.failed);
  // Replacing counts as writing: of the 25 jobs only bad.jpg is left out, which makes 24.
  EXPECT_EQ(result.written(), jobs.size() - 1);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(result.outcomes[i].index, i);
    EXPECT_EQ(result.outcomes[i].input, jobs[i].input);
  }
  EXPECT_EQ(result.outcomes[0].kind, Kind::Written);
  EXPECT_EQ(result.outcomes[1].kind, Kind::Skipped);
  EXPECT_EQ(result.outcomes[1].detail, "cannot read bad.jpg");
  EXPECT_FALSE(Exists("tn_bad.jpg"));
  EXPECT_EQ(result.outcomes[2].kind, Kind::ReplacedEarlier);
  // The detail names the input whose thumbnail was just overwritten. It is the latest one, not the
  // first: a.gif at the end reports a.png, not a.jpg.
  EXPECT_EQ(result.outcomes[2].detail, "a.jpg");
  EXPECT_EQ(result.outcomes[3].kind, Kind::Replaced);
  EXPECT_EQ(result.outcomes.back().kind, Kind::ReplacedEarlier);
  EXPECT_EQ(result.outcomes.back().detail, "a.png");
  // The last of the clashing files wins, whichever thread made it first.
  EXPECT_EQ(Content("tn_a.jpg"), "a.gif");
  EXPECT_EQ(Content("tn_old.jpg"), "old.png");
  EXPECT_EQ(Content("tn_n7.jpg"), "n7.gif");
  EXPECT_EQ(recorder.kinds.size(), jobs.size());
  // No temporary file is left beside the thumbnails.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("out/sub"))) files += e.is_regular_file();
  // The 24 writes end in 22 files, since three of them share tn_a.jpg: tn_a.jpg, tn_old.jpg and
  // the twenty numbered ones.
  EXPECT_EQ(files, 2u + 20u);
}

TEST_P(ThumbRunTest, AThumbnailThatCannotBeWrittenStopsTheRun) {
  const auto jobs = Jobs({{"a.jpg", "tn_a.jpg"}, {"refuse.jpg", "tn_refuse.jpg"}, {"c.jpg", "tn_c.jpg"}});
  Recorder recorder;
  const ThumbRunResult result = Run(jobs, recorder);
  // The failing file still gets its outcome, as the last in the list; c.jpg gets none, and must
  // not be written even if another thread has already made its thumbnail.
  ASSERT_EQ(result.outcomes.size(), 2u);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.outcomes[1].kind, Kind::Failed);
  EXPECT_EQ(result.outcomes[1].detail, "writer refused");
  EXPECT_TRUE(Exists("tn_a.jpg"));
  EXPECT_FALSE(Exists("tn_c.jpg"));
}

TEST_P(ThumbRunTest, AFolderThatCannotBeMadeStopsTheRun) {
  test::WriteBytes(dir.file("out"), {'f'});  // a file where the folder should go
  const auto jobs = Jobs({{"a.jpg", "tn_a.jpg"}, {"b.jpg", "tn_b.jpg"}});
  Recorder recorder;
  const ThumbRunResult result = Run(jobs, recorder);
  // The folder is needed for the first job, so the run ends there and b.jpg has no outcome.
  ASSERT_EQ(result.outcomes.size(), 1u);
  EXPECT_TRUE(result.failed);
  EXPECT_NE(result.outcomes[0].detail.find("Cannot create folder"), std::string::npos) << result.outcomes[0].detail;
}

TEST_P(ThumbRunTest, CancellingStopsBeforeTheNextFile) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < 12; ++i) pairs.push_back({"f" + std::to_string(i), "tn_f" + std::to_string(i)});
  const auto jobs = Jobs(pairs);
  Recorder recorder;
  // The third report makes cancelled() true, so f0 to f2 are written and f3 is not, whatever the
  // other threads have prepared by then.
  recorder.cancel_after = 3;
  const ThumbRunResult result = Run(jobs, recorder);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.outcomes.size(), 3u);
  EXPECT_TRUE(Exists("tn_f2"));
  EXPECT_FALSE(Exists("tn_f3"));
}

TEST_P(ThumbRunTest, EmptyListWritesNothing) {
  Recorder recorder;
  const ThumbRunResult result = Run({}, recorder);
  EXPECT_TRUE(result.outcomes.empty());
  // Folders are made for jobs, not up front, so an empty list leaves the disk as it was.
  EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

INSTANTIATE_TEST_SUITE_P(Threads, ThumbRunTest, ::testing::Values(1, 2, 3));

// The job's last field ties it to the calling thread. With i % 5 == 0 over 16 jobs those are 0, 5,
// 10 and 15, and with two threads the others must be made elsewhere.
TEST(ThumbRun, WorkersMakeTheFilesAndCallingThreadJobsStayOnTheCallingThread) {
  test::TempDir dir;
  std::vector<ThumbJob> jobs;
  for (int i = 0; i < 16; ++i)
    jobs.push_back({"f" + std::to_string(i), dir.file("tn_" + std::to_string(i)), dir.path().string(), i % 5 == 0});
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex mutex;
  std::set<std::size_t> on_caller;
  // Runs on several threads at once, so it notes an index only when it finds itself on the calling
  // thread.
  auto prepare = [&](std::size_t i) {
    if (std::this_thread::get_id() == caller) {
      std::lock_guard lock(mutex);
      on_caller.insert(i);
    }
    return FakePrepare(jobs[i]);
  };
  Recorder recorder;
  const ThumbRunResult result = RunThumbJobs(jobs, prepare, 2, recorder);
  EXPECT_EQ(result.written(), jobs.size());
  EXPECT_EQ(on_caller, (std::set<std::size_t>{0, 5, 10, 15}));

  // The same jobs run again over the files of the first run. With a thread count of 1 there are no
  // workers, so all 16 indices must show up on the calling thread.
  on_caller.clear();
  RunThumbJobs(jobs, prepare, 1, recorder);
  EXPECT_EQ(on_caller.size(), jobs.size());
}

TEST(ThumbRun, AnExceptionFromTheMakerSkipsTheFile) {
  test::TempDir dir;
  const std::vector<ThumbJob> jobs = {{"a", dir.file("a"), "", false}, {"b", dir.file("b"), "", false}};
  Recorder recorder;
  const ThumbRunResult result = RunThumbJobs(
      jobs,
      [&](std::size_t i) -> PreparedThumb {
        // The exception may be thrown on a worker thread, where letting it escape would end the
        // program. The run has to catch it, use its text as the detail and carry on with the
        // second job.
        if (i == 0) throw std::runtime_error("out of luck");
        return FakePrepare(jobs[i]);
      },
      2, recorder);
  ASSERT_EQ(result.outcomes.size(), 2u);
  EXPECT_EQ(result.outcomes[0].kind, Kind::Skipped);
  EXPECT_EQ(result.outcomes[0].detail, "out of luck");
  EXPECT_EQ(result.outcomes[1].kind, Kind::Written);
}

}  // namespace
}  // namespace vistrel::thumbs
