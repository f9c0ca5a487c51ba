// Seeded random sequences of transport, stepping, ejecting, opening and
// destroying on the real samples, with the UI pumped between the steps.
// After every step: Opened holds exactly while Status is 1 to 4, the
// surface shows the frame that CurrentFrame names, a paused control paints
// nothing, no hand-over runs once its control is gone, and no step hangs
// (a watchdog aborts with the seed).
//
// ZOETRA_STRESS_SEED=n runs that one seed only.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "platform/system.h"
#include "tests/playback/PlaybackHarness.h"

namespace {

using namespace playtest;
using Clock = std::chrono::steady_clock;

constexpr int kSeeds = 40;
constexpr int kOpsPerSeed = 30;
// Stop sleeps 100 ms by design; a sequence stops a playing control at most
// this often (Stop, or Eject/Open/destruction while playing).
constexpr int kStopsPerSeed = 4;
constexpr auto kOpLimit = std::chrono::seconds(30);

// Aborts the process when one step takes longer than kOpLimit: a deadlock
// would otherwise only show as the suite's timeout, without the seed.
class Watchdog {
 public:
  Watchdog() : thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void Begin(std::string what) {
    std::lock_guard lock(mutex_);
    what_ = std::move(what);
    since_ = Clock::now();
    busy_ = true;
  }
  void End() {
    std::lock_guard lock(mutex_);
    busy_ = false;
  }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      wake_.wait_for(lock, std::chrono::milliseconds(200));
      if (busy_ && Clock::now() - since_ > kOpLimit) {
        std::fprintf(stderr, "stress: no progress for %lld s in %s\n",
                     static_cast<long long>(kOpLimit.count()), what_.c_str());
        std::fflush(stderr);
        std::abort();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::string what_;
  Clock::time_point since_;
  bool busy_ = false;
  bool quit_ = false;
  std::thread thread_;
};

struct Sample {
  std::string path;
  std::vector<zoetra::tools::FrameDigest> digests;  // index k - 1: frame k
};

enum class Op { Play, Pause, Resume, Stop, Step, Back, Eject, Open, Destroy, Speed, Wait };
const char* const kOpNames[] = {"Play",  "Pause", "Resume", "Stop",
                                "Step",  "Back",  "Eject",  "Open",
                                "Destroy", "Speed", "Wait"};

// How often each status was seen at a check, over all sequences: shows
// that the checks ran while playing and paused, not only when stopped.
using StatusTally = std::array<int, 5>;

class Sequence {
 public:
  Sequence(std::uint32_t seed, const std::vector<Sample>& samples, Host& host,
           Watchdog& watchdog, StatusTally& tally)
      : seed_(seed), random_(seed), samples_(samples), host_(host),
        watchdog_(watchdog), tally_(tally) {
    Create();
  }

  // Runs the sequence; false after the first failed check.
  bool Run() {
    for (step_ = 0; step_ < kOpsPerSeed; ++step_) {
      Op op = Choose();
      if (CostsAStop(op)) {
        if (stops_ == kStopsPerSeed) op = Op::Pause;  // leave it paused instead
        else ++stops_;
      }
      Guarded(kOpNames[static_cast<int>(op)], [&] { Do(op); });
      if (!Check(kOpNames[static_cast<int>(op)])) return false;
      Guarded("pump", [&] { host_.PumpFor(Pick(0, 12)); });
      if (!Check("pump")) return false;
    }
    Guarded("final Stop", [&] {
      if (control_->GetStatus() == ZoetraStatus::Playing) control_->Stop();
    });
    Guarded("final destruction", [&] { Destroy(); });
    const bool ended = platform::TThread::WaitForAllThreads(10000);
    EXPECT_TRUE(ended) << Where("end") << ": a play thread is still running";
    return ended && !::testing::Test::HasFailure();
  }

 private:
  int Pick(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random_);
  }

  Op Choose() {
    // Without a file most steps do nothing: open one more often then.
    if (!control_->GetOpened() && Pick(0, 9) < 6) return Op::Open;
    static const int weights[] = {5, 3, 2, 1, 2, 1, 1, 2, 1, 1, 3};
    std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
    return static_cast<Op>(pick(random_));
  }

  bool CostsAStop(Op op) const {
    const bool playing = control_->GetStatus() == ZoetraStatus::Playing;
    return playing && (op == Op::Stop || op == Op::Eject || op == Op::Open ||
                       op == Op::Destroy);
  }

  std::string Where(const char* what) const {
    return "seed " + std::to_string(seed_) + ", step " + std::to_string(step_) +
           " (" + what + ")";
  }

  void Guarded(const char* what, const std::function<void()>& action) {
    watchdog_.Begin(Where(what));
    action();
    watchdog_.End();
  }

  void Create() {
    control_ = std::make_unique<TZoetra>(nullptr);
    control_->SetCallbackWindow(host_.window);
    std::weak_ptr<int> paints = paints_;
    control_->OnPaint = [paints](platform::TObject*) {
      if (auto p = paints.lock()) ++*p;
    };
    sample_ = nullptr;
  }

  void Destroy() {
    control_.reset();
    // A hand-over that ran now would belong to a control that is gone.
    EXPECT_FALSE(platform::CheckSynchronize(20))
        << Where("destruction") << ": a hand-over ran after the control was gone";
  }

  void Do(Op op) {
    TZoetra& z = *control_;
    const bool wasPaused = z.GetStatus() == ZoetraStatus::Paused;
    switch (op) {
      case Op::Play: z.Play(); break;
      case Op::Pause: z.Pause(); break;
      case Op::Resume: z.Resume(); break;
      case Op::Stop: z.Stop(); break;
      case Op::Step: z.Step(); break;
      case Op::Back: z.Back(); break;
      case Op::Eject: z.Eject(); break;
      case Op::Speed: z.SetSpeed(static_cast<std::uint16_t>(Pick(0, 1))); break;
      case Op::Wait: host_.PumpFor(Pick(20, 60)); break;
      case Op::Open: {
        const Sample& next = samples_[Pick(0, static_cast<int>(samples_.size()) - 1)];
        z.FileName = next.path;
        z.Open();
        sample_ = z.GetOpened() ? &next : nullptr;
        z.SetSpeed(static_cast<std::uint16_t>(Pick(0, 1)));
        static const int loops[] = {0, 0, 1, 2};
        z.SetPlayLoops(loops[Pick(0, 3)]);
        z.SetPlayFrames(Pick(0, 1) ? 0 : Pick(1, z.GetFlicFrames()));
        break;
      }
      case Op::Destroy:
        Destroy();
        Create();
        break;
    }
    if (!control_->GetOpened()) sample_ = nullptr;
    // The paint count a paused control must keep.
    const bool paused = control_->GetStatus() == ZoetraStatus::Paused;
    if (paused && !wasPaused) pausedPaints_ = *paints_;
    if (!paused) pausedPaints_ = -1;
  }

  bool Check(const char* what) {
    const TZoetra& z = *control_;
    const std::uint16_t status = z.GetStatus();
    if (status < tally_.size()) ++tally_[status];
    EXPECT_EQ(z.GetOpened(), status >= 1 && status <= 4)
        << Where(what) << ": Status " << status;
    EXPECT_NE(status, ZoetraStatus::Loading) << Where(what);
    if (pausedPaints_ >= 0) {
      EXPECT_EQ(*paints_, pausedPaints_) << Where(what) << ": painted while paused";
    }
    if (z.GetOpened() && sample_ != nullptr) {
      const std::int32_t k = z.GetCurrentFrame();
      const int frames = static_cast<int>(sample_->digests.size()) - 1;
      EXPECT_TRUE(k >= 1 && k <= frames) << Where(what) << ": CurrentFrame " << k;
      if (k >= 1 && k <= frames) {
        const std::vector<std::uint8_t> plane = zoetra::tools::IndexPlane(z);
        const std::vector<std::uint8_t> colours = zoetra::tools::PaletteBytes(z);
        EXPECT_EQ(zoetra::tools::Md5Hex(plane.data(), plane.size()),
                  sample_->digests[k - 1].indexMd5)
            << Where(what) << ": picture is not frame " << k << " of "
            << sample_->path << " (Status " << status << ")";
        EXPECT_EQ(zoetra::tools::Md5Hex(colours.data(), colours.size()),
                  sample_->digests[k - 1].paletteMd5)
            << Where(what) << ": palette is not frame " << k;
      }
    }
    return !::testing::Test::HasFailure();
  }

  std::uint32_t seed_;
  std::mt19937 random_;
  const std::vector<Sample>& samples_;
  Host& host_;
  Watchdog& watchdog_;
  StatusTally& tally_;
  std::unique_ptr<TZoetra> control_;
  const Sample* sample_ = nullptr;  // the file open, with its digests
  std::shared_ptr<int> paints_ = std::make_shared<int>(0);
  int pausedPaints_ = -1;
  int step_ = 0;
  int stops_ = 0;
};

TEST(PlaybackStress, RandomSequencesOnRealSamples) {
  const std::string dir = testsupport::SamplesDir();
  if (dir.empty()) return testsupport::MissingSamples();
  std::vector<Sample> samples;
  for (const char* name : {"2422.flc", "a.fli"}) {
    Sample s{dir + "/real/" + name, {}};
    ASSERT_TRUE(platform::FileExists(s.path)) << s.path << " is missing from the samples";
    s.digests = zoetra::tools::FrameMd5(s.path);
    ASSERT_GE(s.digests.size(), 2u) << s.path;
    samples.push_back(std::move(s));
  }

  std::vector<std::uint32_t> seeds;
  if (const char* one = std::getenv("ZOETRA_STRESS_SEED")) {
    seeds.push_back(static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10)));
  } else {
    for (std::uint32_t s = 1; s <= kSeeds; ++s) seeds.push_back(s);
  }

  Host host;
  Watchdog watchdog;
  StatusTally tally{};
  for (std::uint32_t seed : seeds) {
    Sequence sequence(seed, samples, host, watchdog, tally);
    ASSERT_TRUE(sequence.Run()) << "rerun with ZOETRA_STRESS_SEED=" << seed;
    host.messages.clear();
  }
  std::printf("stress: checks by status: none %d, stopped %d, playing %d, paused %d\n",
              tally[0], tally[1], tally[3], tally[4]);
  EXPECT_GT(tally[3], 0);
  EXPECT_GT(tally[4], 0);
}

}  // namespace
