// The compiled pieces of a document on their way from the compile to the
// checker, which reads them on a thread of its own: in batches of about a
// megabyte, since a topic is often a few hundred bytes and a hand-over
// costs far more; a few batches held at once, so that memory stays
// bounded however far the compile runs ahead, their buffers used again;
// and a piece too large to copy checked while the compile waits.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/document/document_layout.h"
#include "tools/source/source_compiler.h"

namespace tools {

struct PieceBatch {
  struct Piece {
    std::size_t bytes_at = 0, bytes_size = 0;  // in `bytes`, when copied
    std::string_view viewed;                   // or where they stand, while the compile waits
    std::size_t base = 0;
    // The layout's changes: its own fields, and its topics from
    // `topics_from` on, `topics_count` of them at `topics_at` in `topics`.
    std::size_t title_end = 0, gap_begin = 0, gap_end = 0;
    std::size_t topics_from = 0, topics_at = 0, topics_count = 0;
    SourceMap::PieceSpan map;
  };
  std::vector<Piece> pieces;
  std::string bytes;
  std::vector<TopicLayout> topics;
  SourceMap::Pieces map;

  std::string_view Bytes(const Piece& piece) const {
    return piece.viewed.data() != nullptr
               ? piece.viewed
               : std::string_view(bytes).substr(piece.bytes_at, piece.bytes_size);
  }
  void Clear() {
    pieces.clear();
    bytes.clear();
    topics.clear();
    map.Clear();
  }
};

class PieceQueue {
 public:
  // A piece of more bytes than this is not copied; a batch is handed over
  // once it holds about this many.
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
  static constexpr std::size_t kBatches = 2;

  // Begins a piece of `bytes` in the batch the compile fills: copied, or,
  // when larger than a batch, viewed in a batch of its own.
  PieceBatch::Piece& Add(std::string_view bytes) {
    const bool viewed = bytes.size() > kBatchBytes;
    if (viewed) Flush(false);
    PieceBatch::Piece& piece = filling_.pieces.emplace_back();
    if (viewed) {
      piece.viewed = bytes;
    } else {
      piece.bytes_at = filling_.bytes.size();
      piece.bytes_size = bytes.size();
      filling_.bytes.append(bytes);
    }
    return piece;
  }
  // The batch the compile fills, for the rest of what a piece carries.
  PieceBatch& Filling() { return filling_; }
  // The piece begun last is whole: the batch goes when it is full, or at
  // once when the piece is viewed, and is checked before this returns.
  void Added() {
    const bool viewed = filling_.pieces.back().viewed.data() != nullptr;
    if (viewed || filling_.bytes.size() + filling_.map.bytes >= kBatchBytes) {
      Flush(viewed);
    }
  }
  // Hands over what is being filled, and tells the checker no more comes.
  void Close() {
    Flush(false);
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  // The next batch, once one comes, in place of `batch`, whose buffers
  // are used again; false when there will be none.
  bool Pop(PieceBatch& batch) {
    std::unique_lock lock(mutex_);
    batch.Clear();
    spare_.push_back(std::move(batch));
    changed_.wait(lock, [&] { return !batches_.empty() || closed_; });
    if (batches_.empty()) return false;
    batch = std::move(batches_.front());
    batches_.pop_front();
    busy_ = true;
    changed_.notify_all();
    return true;
  }
  // The batch popped last is checked.
  void Done() {
    const std::lock_guard lock(mutex_);
    busy_ = false;
    changed_.notify_all();
  }

 private:
  void Flush(bool wait_checked) {
    if (filling_.pieces.empty()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return batches_.size() < kBatches; });
    batches_.push_back(std::move(filling_));
    filling_ = PieceBatch();
    if (!spare_.empty()) {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
    changed_.notify_all();
    if (wait_checked) changed_.wait(lock, [&] { return batches_.empty() && !busy_; });
  }

  PieceBatch filling_;  // the compile's own
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<PieceBatch> batches_;
  std::vector<PieceBatch> spare_;
  bool busy_ = false;
  bool closed_ = false;
};

}  // namespace tools
