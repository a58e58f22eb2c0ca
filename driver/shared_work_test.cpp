// The work shared by the main thread and a helper: every leg runs once and
// the files are written once, whichever thread comes first and whenever the
// helper starts (at once, late, or after the main thread is done); failures
// come back to the main thread, the files' first.
#include "driver/shared_work.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace compactor {
namespace {

// A calculation of `legs` legs: each records how often it ran.
struct Recorder {
  explicit Recorder(size_t legs) : runs(legs) {}
  std::vector<std::atomic<int>> runs;
  std::atomic<int> writes{0};
  std::atomic<int> calculations{0};
  SharedWork::Calculation calculation(int leg_that_throws = -1) {
    return [this, leg_that_throws](const runtime::ForEach& for_each) {
      ++calculations;
      for_each(runs.size(), [this, leg_that_throws](size_t k) {
        if (static_cast<int>(k) == leg_that_throws) throw std::runtime_error("leg");
        std::this_thread::sleep_for(std::chrono::microseconds(k % 3 == 0 ? 50 : 0));
        ++runs[k];
      });
    };
  }
  void expect_each_once() const {
    EXPECT_EQ(writes.load(), 1);
    EXPECT_EQ(calculations.load(), 1);
    for (size_t k = 0; k < runs.size(); ++k) EXPECT_EQ(runs[k].load(), 1) << k;
  }
};

enum class Helper { kNone, kAtOnce, kLate, kAfter };

TEST(SharedWork, EveryLegAndTheFilesOnceWheneverTheHelperStarts) {
  for (Helper when : {Helper::kNone, Helper::kAtOnce, Helper::kLate, Helper::kAfter}) {
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(static_cast<int>(when) * 1000 + round);
      Recorder r(37);
      auto work = std::make_shared<SharedWork>(
          [&r] {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++r.writes;
          },
          r.calculation());
      std::thread helper;
      if (when == Helper::kAtOnce) helper = std::thread([work] { work->help(); });
      if (when == Helper::kLate) {
        helper = std::thread([work] {
          std::this_thread::sleep_for(std::chrono::microseconds(300));
          work->help();
        });
      }
      work->run();
      r.expect_each_once();
      if (when == Helper::kAfter) helper = std::thread([work] { work->help(); });  // finds nothing to do
      if (helper.joinable()) helper.join();
      r.expect_each_once();
    }
  }
}

TEST(SharedWork, FailuresComeBackToTheMainThreadTheFilesFirst) {
  struct Case {
    bool write_throws;
    int leg_that_throws;
    const char* expected;  // what run() throws; nullptr: nothing
  };
  const Case cases[] = {
      {true, -1, "write"},
      {false, 5, "leg"},
      {true, 5, "write"},
      {false, -1, nullptr},
  };
  for (const Case& c : cases) {
    for (bool with_helper : {false, true}) {
      Recorder r(12);
      auto work = std::make_shared<SharedWork>(
          [&r, &c] {
            ++r.writes;
            if (c.write_throws) throw std::runtime_error("write");
          },
          r.calculation(c.leg_that_throws));
      std::thread helper;
      if (with_helper) helper = std::thread([work] { work->help(); });
      std::string thrown;
      try {
        work->run();
      } catch (const std::runtime_error& e) {
        thrown = e.what();
      }
      if (helper.joinable()) helper.join();
      EXPECT_EQ(thrown, c.expected ? c.expected : "") << c.write_throws << c.leg_that_throws << with_helper;
      EXPECT_EQ(r.writes.load(), 1);
      EXPECT_EQ(r.calculations.load(), 1);
    }
  }
}

}  // namespace
}  // namespace compactor
