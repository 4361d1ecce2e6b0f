// The turns of the cutters that write their own blocks: a cutter that finished early waits for
// the blocks before its own, and a block that ends the input, or a stop, lets every waiting
// cutter go without writing. The whole runs show the order only where the threads happen to race.
#include "extraction/pipeline/slot_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <list>
#include <vector>

#include "extraction/pipeline/block_layout.h"

namespace extraction::pipeline {
namespace {

using namespace std::chrono_literals;

// Long enough for a thread that should wait to have returned if it did not.
constexpr auto kWhileWaiting = 50ms;
// Far longer than a thread let go takes to return.
constexpr auto kLetGo = 10s;
// Each cutter here writes the block it cut itself.
constexpr bool kWrittenByItsCutter = true;

class SlotQueueTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kSlots = 4;

  SlotQueueTest() : queue_(LayoutFor(kPage), kSlots) {}

  // The reader hands on `count` blocks to cut, and a cutter takes them in order.
  std::vector<Slot*> HandOnAndTake(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) queue_.Submit(queue_.Acquire());
    for (std::size_t i = 0; i < count; ++i) taken_.push_back(queue_.Take());
    return taken_;
  }

  // Whatever a failed test left waiting is let go before its thread is joined: by a stop, and by
  // every block written as well, should the stop not reach it.
  void TearDown() override {
    queue_.Stop();
    for (Slot* slot : taken_) {
      if (slot != nullptr) queue_.Cut(*slot, nullptr, kWrittenByItsCutter);
    }
  }

  // `call` on a thread of its own, which the test outlives.
  std::future<bool>& Aside(std::function<bool()> call) {
    return aside_.emplace_back(std::async(std::launch::async, std::move(call)));
  }
  // `slot`'s cutter, on a thread of its own, waiting for its turn.
  std::future<bool>& AwaitTurnAside(const Slot& slot) {
    return Aside([this, &slot] { return queue_.AwaitTurn(slot); });
  }

  // The writer, on a thread of its own: true when no block is left for it to write.
  std::future<bool>& NothingForTheWriterAside() {
    return Aside([this] {
      std::exception_ptr readError;
      return queue_.WaitForWriter(readError, [] {}) == nullptr && readError == nullptr;
    });
  }

  static bool Returned(std::future<bool>& call) {
    return call.wait_for(kWhileWaiting) == std::future_status::ready;
  }
  // What `call` returned, once it has; false, and a failure, if it does not soon.
  static bool Result(std::future<bool>& call) {
    if (call.wait_for(kLetGo) != std::future_status::ready) {
      ADD_FAILURE() << "still waiting";
      return false;
    }
    return call.get();
  }

  SlotQueue queue_;
  std::vector<Slot*> taken_;
  Slot* takenAside_ = nullptr;  // what a cutter on a thread of its own took
  std::list<std::future<bool>> aside_;
};

TEST_F(SlotQueueTest, EachCutterWritesOnlyOnceEveryBlockBeforeItsOwnIsOnTheResult) {
  const std::vector<Slot*> slots = HandOnAndTake(3);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    ASSERT_NE(slots[i], nullptr);
    EXPECT_EQ(slots[i]->index, i);
  }
  // The last block's cutter is done first, then the middle one's.
  std::future<bool>& third = AwaitTurnAside(*slots[2]);
  std::future<bool>& second = AwaitTurnAside(*slots[1]);
  EXPECT_FALSE(Returned(third));
  EXPECT_FALSE(Returned(second));

  ASSERT_TRUE(Result(AwaitTurnAside(*slots[0])));
  queue_.Cut(*slots[0], nullptr, kWrittenByItsCutter);
  EXPECT_TRUE(Result(second));
  EXPECT_FALSE(Returned(third));
  queue_.Cut(*slots[1], nullptr, kWrittenByItsCutter);
  EXPECT_TRUE(Result(third));
  queue_.Cut(*slots[2], nullptr, kWrittenByItsCutter);

  queue_.ReaderFinished(nullptr);
  EXPECT_TRUE(Result(NothingForTheWriterAside()));
}

TEST_F(SlotQueueTest, ABlockThatEndsTheInputLetsTheLaterCuttersGoWithoutWriting) {
  const std::vector<Slot*> slots = HandOnAndTake(3);
  slots[0]->endsInput = true;
  std::future<bool>& second = AwaitTurnAside(*slots[1]);
  EXPECT_FALSE(Returned(second));

  ASSERT_TRUE(Result(AwaitTurnAside(*slots[0])));
  queue_.Cut(*slots[0], nullptr, kWrittenByItsCutter);
  EXPECT_FALSE(Result(second));
  EXPECT_FALSE(Result(AwaitTurnAside(*slots[2])));
  // Nor is any of them the writer's.
  EXPECT_TRUE(Result(NothingForTheWriterAside()));
}

TEST_F(SlotQueueTest, AStopLetsEveryWaitingThreadGo) {
  const std::vector<Slot*> slots = HandOnAndTake(kSlots);
  std::future<bool>& second = AwaitTurnAside(*slots[1]);
  // Every slot is taken: the reader waits for one to be handed back.
  std::future<bool>& reader = Aside([this] {
    try {
      queue_.Acquire();
      return false;
    } catch (const ReaderStopped&) {
      return true;
    }
  });
  EXPECT_FALSE(Returned(second));
  EXPECT_FALSE(Returned(reader));

  queue_.Stop();
  EXPECT_FALSE(Result(second));
  EXPECT_TRUE(Result(reader));
  EXPECT_FALSE(Result(AwaitTurnAside(*slots[0])));
  EXPECT_EQ(queue_.Take(), nullptr);
}

// Every piece of a long line the reader cut itself may be on the result before a cutter asks
// for its next block: the cutter waits for the next block to cut rather than end its thread, or
// once every cutter has so ended, the next ordinary block is never cut and the run never ends.
TEST_F(SlotQueueTest, ACutterWaitsForTheNextBlockWhileThePiecesOfALongLineAreWritten) {
  queue_.Submit(queue_.Acquire());
  Slot* first = queue_.Take();
  ASSERT_NE(first, nullptr);
  Slot& piece = queue_.Acquire();
  piece.precut = true;
  queue_.Submit(piece);
  ASSERT_TRUE(Result(AwaitTurnAside(*first)));
  queue_.Cut(*first, nullptr, kWrittenByItsCutter);
  std::exception_ptr readError;
  Slot* forTheWriter = queue_.WaitForWriter(readError, [] {});
  ASSERT_EQ(forTheWriter, &piece);
  queue_.Writing();
  queue_.OnResult(piece);

  std::future<bool>& take = Aside([this] {
    takenAside_ = queue_.Take();
    return takenAside_ != nullptr;
  });
  EXPECT_FALSE(Returned(take));
  queue_.Submit(queue_.Acquire());
  ASSERT_TRUE(Result(take));
  taken_.push_back(takenAside_);
  EXPECT_EQ(takenAside_->index, 2U);
  queue_.ReaderFinished(nullptr);
  EXPECT_EQ(queue_.Take(), nullptr);
}

}  // namespace
}  // namespace extraction::pipeline
