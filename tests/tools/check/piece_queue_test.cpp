// Handing compiled pieces to the checker's thread: every piece comes, in
// order, however the batches fall, and a piece too large to copy is
// checked before the compile goes on.
#include "tools/check/piece_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(PieceQueue, EveryPieceComesInOrderAndALargeOneBeforeTheCompileGoesOn) {
  tools::PieceQueue queue;
  std::vector<std::string> taken;
  std::atomic<std::size_t> checked{0};
  std::thread checking([&] {
    for (tools::PieceBatch batch; queue.Pop(batch); queue.Done()) {
      for (const tools::PieceBatch::Piece& piece : batch.pieces) {
        taken.emplace_back(batch.Bytes(piece));
        checked = taken.size();
      }
    }
  });
  const std::string large(tools::PieceQueue::kBatchBytes + 1, 'L');
  std::vector<std::string> given;
  for (int index = 0; index < 5000; ++index) {
    // Mostly small, some of a batch's size, and now and then one too
    // large to copy, which the compile keeps until it is checked.
    const std::string bytes = index % 1000 == 999 ? large
                              : index % 97 == 0   ? std::string(300000, 'm')
                                                  : "piece " + std::to_string(index);
    const bool viewed = queue.Add(bytes).viewed.data() != nullptr;
    given.push_back(bytes);
    queue.Added();
    EXPECT_EQ(viewed, bytes.size() > tools::PieceQueue::kBatchBytes) << index;
    if (viewed) {
      EXPECT_EQ(checked.load(), given.size()) << index;
    }
  }
  queue.Close();
  checking.join();
  EXPECT_EQ(taken, given);
}

}  // namespace
