// Scrolling and the frame trial. A scroll is weighed for every shift that
// brings a whole row into place, in the shorter of a scroll region or
// deleted and inserted lines; the cells it leaves are then sent in row
// order or grouped by look, whichever the trial finds shorter.
#include <algorithm>
#include <cstring>

#include "console/screen_writer_state.h"
#include "format/fnv_hash.h"

namespace console::writer {
namespace {

// Sends the cells that differ grouped by look: all those the look in
// force can show, wherever they are, then those of the next look. Fewer
// colour changes for more cursor moves: worth it for a frame of scattered
// cells, as a scroll bar's after a scroll, and so tried beside row order.
void SendByLook(const Cells& cells) {
  Writer& w = writer;
  // Each pass writes at least one cell, so the passes are bounded.
  for (std::size_t pass = 0; pass < ShownCells(); ++pass) {
    int first = -1;
    bool wrote = false;
    for (int index = 0; index < static_cast<int>(ShownCells()); ++index) {
      const std::uint32_t cell = cells[static_cast<std::size_t>(index)];
      const int row = index / kColumns, column = index % kColumns;
      if (cell == shadow.sent[static_cast<std::size_t>(index)] || Unwritable(row, column)) continue;
      const Look look = LookOf(cell);
      if (!w.look_known || !(look == w.look)) {
        if (first < 0) first = index;
        continue;
      }
      MoveTo(row, column);
      wrote = true;
      const int run = RunLength(&cells[Index(row, 0)], column);
      const int repeated = PutRepeat(row, column, cell, look, run);
      if (repeated > 0) {
        index += repeated - 1;
        continue;
      }
      PutCell(row, column, cell, look);
    }
    if (first < 0) return;
    if (!wrote) SetLook(LookAt(&cells[Index(first / kColumns, 0)], first % kColumns));
  }
}

std::uint64_t RowHash(const std::uint32_t* cells) {
  std::uint64_t hash = format::kFnvOffset;
  for (int column = 0; column < kColumns; ++column) hash = format::FnvStep(hash, cells[column]);
  return hash;
}

int EqualCells(const std::uint32_t* a, const std::uint32_t* b) {
  int equal = 0;
  for (int column = 0; column < kColumns; ++column) equal += a[column] == b[column] ? 1 : 0;
  return equal;
}

// One scroll: the frame's rows first..last show the sent rows `shift`
// below them (above, when negative).
struct Scroll {
  int first = 0, last = -1, shift = 0;
  int gain = 0;  // cells that need no sending after it
  // The columns that move: all, or those between left and right margins.
  int left = 0, right = kColumns - 1;
};

// The rows that gain most from `shift`: the best run of consecutive rows.
Scroll BestRun(const Cells& cells, int shift) {
  Scroll best;
  best.shift = shift;
  int sum = 0, start = 0;
  for (int row = 0; row < writer.rows; ++row) {
    const int source = row + shift;
    if (source < 0 || source >= writer.rows) {
      sum = 0;
      start = row + 1;
      continue;
    }
    const std::uint32_t* wanted = &cells[Index(row, 0)];
    sum += EqualCells(wanted, &shadow.sent[Index(source, 0)]) -
           EqualCells(wanted, &shadow.sent[Index(row, 0)]);
    if (sum <= 0) {
      sum = 0;
      start = row + 1;
      continue;
    }
    if (sum > best.gain) {
      best.gain = sum;
      best.first = start;
      best.last = row;
    }
  }
  return best;
}

// What a cell that was right and that a scroll blanks costs to send again,
// where scrolls between margins are weighed: mostly a piece of the frame
// in a colour of its own, a few bytes rather than one.
constexpr int kLostCellBytes = 4;

// The same rows moved between left and right margins, over the columns
// that need it, where every row of the run shows the sent row's cell: the
// frame's border, scroll bar and shadow stay where they are, and the rows
// brought in lose only what stood between the margins. Gain 0 for none.
Scroll WithinMargins(const Cells& cells, const Scroll& rows) {
  Scroll best = rows;
  best.gain = 0;
  const int count = rows.shift > 0 ? rows.shift : -rows.shift;
  const int brought_in = rows.shift > 0 ? rows.last + 1 : rows.first - count;
  int first = -1, last = -1;
  for (int column = 0; column <= kColumns; ++column) {
    bool moves = column < kColumns;
    bool needed = false;
    for (int row = rows.first; moves && row <= rows.last; ++row) {
      const std::uint32_t wanted = cells[Index(row, column)];
      if (wanted != shadow.sent[Index(row + rows.shift, column)]) {
        moves = false;
      } else if (wanted != shadow.sent[Index(row, column)]) {
        needed = true;
      }
    }
    if (moves) {
      if (needed && first < 0) first = column;
      if (needed) last = column;
      continue;
    }
    // Across the whole width it is the scroll without margins; and xterm
    // refuses margins around a single column.
    if (first == last || (first == 0 && last == kColumns - 1)) {
      first = last = -1;
      continue;
    }
    int gain = 0;
    for (int c = first; c <= last; ++c) {
      for (int row = rows.first; row <= rows.last; ++row) {
        gain += cells[Index(row, c)] != shadow.sent[Index(row, c)] ? 1 : 0;
      }
      for (int lost = brought_in; lost < brought_in + count; ++lost) {
        gain -= cells[Index(lost, c)] == shadow.sent[Index(lost, c)] ? kLostCellBytes : 0;
      }
    }
    if (gain > best.gain) {
      best.gain = gain;
      best.left = first;
      best.right = last;
    }
    first = last = -1;
  }
  return best;
}

// The bytes of a scroll, through a scroll region or through deleting and
// inserting lines, whichever is shorter; length -1 when neither exists.
struct ScrollBytes {
  char text[160];
  int length = -1;
};

void Add(ScrollBytes& bytes, const Move& move) {
  if (bytes.length < 0 || move.length < 0 ||
      static_cast<std::size_t>(bytes.length + move.length) > sizeof bytes.text) {
    bytes.length = -1;
    return;
  }
  std::memcpy(bytes.text + bytes.length, move.text, static_cast<std::size_t>(move.length));
  bytes.length += move.length;
}

// Lines are inserted, deleted and scrolled whole: any column will do.
Move ToRow(int row) {
  const Capabilities& caps = writer.caps;
  return Best(FormattedMove(caps.vpa, row), FormattedMove(caps.cup, row, 0));
}

Move Lines(const char* many, const char* one, int count) {
  return Best(FormattedMove(many, count), Repeated(one, count));
}

Move Literal(const char* text) {
  Move move;
  move.length = static_cast<int>(std::strlen(text));
  std::memcpy(move.text, text, static_cast<std::size_t>(move.length));
  return move;
}

// DECSLRM, in terminfo's notation: the margins, 1-based.
constexpr char kSetMargins[] = "\033[%i%p1%d;%p2%ds";

// A scroll between left and right margins: in a scroll region, with the
// cursor between the margins, as the terminal scrolls only there.
ScrollBytes MarginSequence(const Scroll& scroll, int top, int bottom, int count) {
  const Capabilities& caps = writer.caps;
  ScrollBytes region;
  region.length = 0;
  Add(region, FormattedMove(caps.csr, top, bottom));
  Add(region, FormattedMove(kSetMargins, scroll.left, scroll.right));
  Add(region, FormattedMove(caps.cup, scroll.shift > 0 ? bottom : top, scroll.left));
  Add(region,
      scroll.shift > 0 ? Lines(caps.indn, caps.ind, count) : Lines(caps.rin, caps.ri, count));
  Add(region, Literal("\033[s"));
  Add(region, FormattedMove(caps.csr, 0, writer.lines - 1));
  return region;
}

ScrollBytes ScrollSequence(const Scroll& scroll) {
  const Capabilities& caps = writer.caps;
  const int count = scroll.shift > 0 ? scroll.shift : -scroll.shift;
  // The region holds the rows that move and those they leave.
  const int top = scroll.shift > 0 ? scroll.first : scroll.first + scroll.shift;
  const int bottom = scroll.shift > 0 ? scroll.last + scroll.shift : scroll.last;
  if (scroll.left > 0 || scroll.right < kColumns - 1) {
    return caps.csr == nullptr ? ScrollBytes{} : MarginSequence(scroll, top, bottom, count);
  }
  ScrollBytes region;
  if (caps.csr != nullptr) {
    region.length = 0;
    Add(region, FormattedMove(caps.csr, top, bottom));
    if (scroll.shift > 0) {
      Add(region, ToRow(bottom));
      Add(region, Lines(caps.indn, caps.ind, count));
    } else {
      Add(region, ToRow(top));
      Add(region, Lines(caps.rin, caps.ri, count));
    }
    Add(region, FormattedMove(caps.csr, 0, writer.lines - 1));
  }
  // Lines deleted or inserted move every row below them, to the foot of
  // the terminal: the rows past the moving ones are put back, unless the
  // screen's foot is the terminal's and nothing lies below.
  ScrollBytes lines;
  lines.length = 0;
  if (scroll.shift > 0) {
    Add(lines, ToRow(top));
    Add(lines, Lines(caps.dl, caps.dl1, count));
    if (bottom < writer.lines - 1) {
      Add(lines, ToRow(bottom - count + 1));
      Add(lines, Lines(caps.il, caps.il1, count));
    }
  } else {
    if (bottom < writer.lines - 1) {
      Add(lines, ToRow(bottom - count + 1));
      Add(lines, Lines(caps.dl, caps.dl1, count));
    }
    Add(lines, ToRow(top));
    Add(lines, Lines(caps.il, caps.il1, count));
  }
  if (region.length < 0) return lines;
  if (lines.length < 0) return region;
  return lines.length < region.length ? lines : region;
}

// Keeps `scroll` as the best when it saves more than the best so far, and
// more than it costs.
void Weigh(const Scroll& scroll, const ScrollBytes& bytes, Scroll& best, ScrollBytes& best_bytes) {
  if (bytes.length < 0 || scroll.gain - bytes.length <= best.gain - best_bytes.length) return;
  if (scroll.gain <= bytes.length) return;
  best = scroll;
  best_bytes = bytes;
}

void SendRows(const Cells& cells) {
  for (int row = 0; row < writer.rows; ++row) SendRow(row, &cells[Index(row, 0)]);
}

// The state a trial of the cells starts from, to go back to.
constinit Cells sent_before{};
constinit Writer writer_before{};

}  // namespace

void SendScroll(const Cells& cells) {
  Writer& w = writer;
  std::array<std::uint64_t, kRows> wanted{}, shown{};
  for (int row = 0; row < w.rows; ++row) {
    wanted[static_cast<std::size_t>(row)] = RowHash(&cells[Index(row, 0)]);
    shown[static_cast<std::size_t>(row)] = RowHash(&shadow.sent[Index(row, 0)]);
  }
  // A scroll over the whole width on a larger terminal costs setting its
  // own background first, about as much as setting ours again after.
  const int ground = HasCellsOutside() ? 10 : 0;
  // Only a shift that brings some whole row into place is worth weighing.
  std::array<bool, 2 * kRows> tried{};
  Scroll best;
  ScrollBytes best_bytes;
  for (int row = 0; row < w.rows; ++row) {
    const std::uint64_t hash = wanted[static_cast<std::size_t>(row)];
    if (hash == shown[static_cast<std::size_t>(row)]) continue;
    for (int source = 0; source < w.rows; ++source) {
      const int shift = source - row;
      if (shift == 0 || hash != shown[static_cast<std::size_t>(source)] ||
          tried[static_cast<std::size_t>(shift + kRows)]) {
        continue;
      }
      tried[static_cast<std::size_t>(shift + kRows)] = true;
      const Scroll rows = BestRun(cells, shift);
      if (rows.last < rows.first) continue;
      Scroll scroll = rows;
      // The rows the scroll brings in lose what they showed.
      const int count = shift > 0 ? shift : -shift;
      const int brought_in = shift > 0 ? scroll.last + 1 : scroll.first - count;
      const int lost_weight = w.margins ? kLostCellBytes : 1;
      for (int lost = brought_in; lost < brought_in + count; ++lost) {
        scroll.gain -=
            lost_weight * EqualCells(&cells[Index(lost, 0)], &shadow.sent[Index(lost, 0)]);
      }
      ScrollBytes bytes = ScrollSequence(scroll);
      if (bytes.length >= 0) bytes.length += ground;
      Weigh(scroll, bytes, best, best_bytes);
      // Inside margins the scroll reaches no cell outside the screen.
      if (w.margins) {
        const Scroll inside = WithinMargins(cells, rows);
        if (inside.gain > 0) Weigh(inside, ScrollSequence(inside), best, best_bytes);
      }
    }
  }
  if (best.last < best.first || best_bytes.length < 0) return;
  const bool whole_width = best.left == 0 && best.right == kColumns - 1;
  if (whole_width && ground > 0) SetTerminalBackground();
  Put(best_bytes.text, static_cast<std::size_t>(best_bytes.length - (whole_width ? ground : 0)));
  w.row = w.column = -1;
  const int count = best.shift > 0 ? best.shift : -best.shift;
  const int top = best.shift > 0 ? best.first : best.first + best.shift;
  const int bottom = best.shift > 0 ? best.last + best.shift : best.last;
  // Row by row over the columns that moved, in the order that reads each
  // source before it is written.
  const int width = best.right - best.left + 1;
  auto cell_of = [&](int row) {
    return shadow.sent.begin() + static_cast<std::ptrdiff_t>(Index(row, best.left));
  };
  if (best.shift > 0) {
    for (int row = top; row <= bottom - count; ++row) {
      std::copy_n(cell_of(row + count), width, cell_of(row));
    }
    for (int row = bottom - count + 1; row <= bottom; ++row)
      std::fill_n(cell_of(row), width, kUnknown);
  } else {
    for (int row = bottom; row >= top + count; --row) {
      std::copy_n(cell_of(row - count), width, cell_of(row));
    }
    for (int row = top; row < top + count; ++row) std::fill_n(cell_of(row), width, kUnknown);
  }
}

// Sends the cells in row order, or grouped by look where that is shorter.
// A few scattered cells are tried both ways from the same state; a large
// change goes in row order alone, so that a trial never outgrows the
// buffer.
void SendCells(const Cells& cells, const Frame& frame) {
  constexpr int kMostTried = 200;
  int changed = 0;
  for (std::size_t index = 0; index < ShownCells(); ++index) {
    changed += cells[index] != shadow.sent[index] ? 1 : 0;
  }
  if (changed == 0 || changed > kMostTried || shadow.length > sizeof shadow.buffer / 2) {
    SendRows(cells);
    SendCursor(frame);
    return;
  }
  sent_before = shadow.sent;
  writer_before = writer;
  const std::size_t start = shadow.length;
  SendRows(cells);
  SendCursor(frame);
  const std::size_t by_rows = shadow.length - start;
  shadow.sent = sent_before;
  writer = writer_before;
  shadow.length = start;
  SendByLook(cells);
  SendCursor(frame);
  if (shadow.length - start < by_rows) return;
  shadow.sent = sent_before;
  writer = writer_before;
  shadow.length = start;
  SendRows(cells);
  SendCursor(frame);
}

}  // namespace console::writer
