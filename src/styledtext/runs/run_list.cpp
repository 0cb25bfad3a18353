#include "styledtext/runs/run_list.h"

#include <algorithm>

namespace ruvi {
namespace {

// Runs a chunk is filled with when the list is packed, and the most it takes before it is cut in two.
constexpr size_t kChunkRuns = 64;
constexpr size_t kMostChunkRuns = 2 * kChunkRuns;

}  // namespace

SteRunList& SteRunList::operator=(const SteRunList& other) {
  if (this != &other) {
    SteRunList copy(other);
    *this = std::move(copy);
  }
  return *this;
}

std::pair<size_t, size_t> SteRunList::locate(size_t index) const {
  const size_t count = chunks_.size();
  const auto holds = [&](size_t c) { return firsts_[c] <= index && index < firsts_[c] + chunks_[c]->runs.size(); };
  size_t chunk = lastChunk_ < count ? lastChunk_ : 0;
  if (holds(chunk)) return {chunk, index - firsts_[chunk]};
  // Readers of the first runs and the last ones (run 1, the closing run) come between lookups elsewhere: those
  // chunks are answered without taking the place of the chunk last looked in.
  if (index < firsts_[0] + chunks_[0]->runs.size()) return {0, index};
  if (index >= firsts_[count - 1]) return {count - 1, index - firsts_[count - 1]};
  if (chunk + 1 < count && holds(chunk + 1)) {
    ++chunk;
  } else {
    chunk = static_cast<size_t>(std::upper_bound(firsts_.begin(), firsts_.end(), index) - firsts_.begin()) - 1;
  }
  lastChunk_ = chunk;
  return {chunk, index - firsts_[chunk]};
}

SteRun& SteRunList::find(size_t index) {
  const auto [chunk, place] = locate(index);
  auto& runs = chunks_[chunk]->runs;
  cacheRuns_ = runs.data();
  cacheFirst_ = firsts_[chunk];
  cacheCount_ = runs.size();
  return runs[place];
}

size_t SteRunList::bound(int64_t offset, bool after) const {
  // Past the offset: a start after it, or for the lower bound at it too.
  const int64_t key = after ? offset : offset - 1;
  const auto head = [this](size_t c) { return chunks_[c]->runs.front().start_ + chunks_[c]->shift; };
  // The first chunk whose first run is past the offset; the answer lies in the chunk before it, or is its start.
  // Lookups come near one another: the chunk of the last one is tried first.
  size_t lo = 0, hi = chunks_.size();
  if (const size_t c = boundChunk_; c < hi && (c == 0 || head(c) <= key) && (c + 1 == hi || head(c + 1) > key)) {
    lo = hi = c + 1;
  }
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (head(mid) > key) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (lo == 0) return 0;
  // Within a chunk every run has the chunk's shift: its own starts are searched. An edit asks about one offset many
  // times, so the place of the last answer is tried first.
  const Chunk& chunk = *chunks_[lo - 1];
  const auto& runs = chunk.runs;
  const int64_t own = key - chunk.shift;
  size_t place = boundPlace_;
  const bool same = place <= runs.size() && (place == 0 || runs[place - 1].start_ <= own) &&
                    (place == runs.size() || runs[place].start_ > own);
  if (!same) {
    place = static_cast<size_t>(
        std::partition_point(runs.begin(), runs.end(), [own](const SteRun& run) { return run.start_ <= own; }) -
        runs.begin());
  }
  boundChunk_ = lastChunk_ = lo - 1;
  boundPlace_ = place;
  return firsts_[lo - 1] + place;
}

void SteRunList::renumberFrom(size_t chunk) {
  firsts_.resize(chunks_.size());
  size_t first = chunk == 0 ? 0 : firsts_[chunk - 1] + chunks_[chunk - 1]->runs.size();
  for (size_t c = chunk; c < chunks_.size(); ++c) {
    firsts_[c] = first;
    first += chunks_[c]->runs.size();
  }
}

void SteRunList::splitChunk(size_t chunk) {
  forget();
  auto added = std::make_unique<Chunk>();
  Chunk& full = *chunks_[chunk];
  added->shift = full.shift;
  const auto half = full.runs.begin() + static_cast<ptrdiff_t>(full.runs.size() / 2);
  added->runs.reserve(kMostChunkRuns + 1);
  for (auto it = half; it != full.runs.end(); ++it) {
    added->runs.push_back(SteRun(*it));
    added->runs.back().joinShift(&added->shift);
  }
  full.runs.erase(half, full.runs.end());
  chunks_.insert(chunks_.begin() + static_cast<ptrdiff_t>(chunk) + 1, std::move(added));
  renumberFrom(chunk);
}

void SteRunList::repack() {
  forget();
  std::vector<SteRun> all;
  all.reserve(size_);
  for (const auto& chunk : chunks_)
    for (const SteRun& run : chunk->runs) all.push_back(SteRun(run));
  clear();
  for (size_t at = 0; at < all.size(); at += kChunkRuns) {
    auto chunk = std::make_unique<Chunk>();
    chunk->runs.reserve(kMostChunkRuns + 1);
    for (size_t i = at; i < std::min(all.size(), at + kChunkRuns); ++i) {
      chunk->runs.push_back(all[i]);
      chunk->runs.back().joinShift(&chunk->shift);
    }
    chunks_.push_back(std::move(chunk));
  }
  size_ = all.size();
  renumberFrom(0);
}

SteRunList::iterator SteRunList::insert(const_iterator at, const SteRun& run) {
  forget();
  const size_t index = at.index();
  if (chunks_.empty()) {
    chunks_.push_back(std::make_unique<Chunk>());
    chunks_.back()->runs.reserve(kMostChunkRuns + 1);
    firsts_.assign(1, 0);
  }
  // A run at a chunk's start goes at the end of the chunk before, which keeps appending to one chunk.
  auto [chunk, place] = locate(index);
  if (place == 0 && chunk > 0) {
    --chunk;
    place = chunks_[chunk]->runs.size();
  }
  Chunk& target = *chunks_[chunk];
  SteRun added(run);
  added.joinShift(&target.shift);
  target.runs.insert(target.runs.begin() + static_cast<ptrdiff_t>(place), std::move(added));
  ++size_;
  for (size_t c = chunk + 1; c < chunks_.size(); ++c) ++firsts_[c];
  if (target.runs.size() > kMostChunkRuns) splitChunk(chunk);
  return {this, index};
}

SteRunList::iterator SteRunList::erase(const_iterator first, const_iterator last) {
  forget();
  const size_t from = first.index();
  const size_t erased = std::min(last.index(), size_) - std::min(from, size_);
  if (erased == 0) return {this, from};
  auto [chunk, place] = locate(from);
  size_ -= erased;
  // The chunks the range leaves emptied go with their first indices; the chunks after it start that many runs sooner.
  for (size_t count = erased; count > 0;) {
    auto& runs = chunks_[chunk]->runs;
    const size_t taken = std::min(count, runs.size() - place);
    runs.erase(runs.begin() + static_cast<ptrdiff_t>(place), runs.begin() + static_cast<ptrdiff_t>(place + taken));
    count -= taken;
    if (runs.empty()) {
      chunks_.erase(chunks_.begin() + static_cast<ptrdiff_t>(chunk));
      firsts_.erase(firsts_.begin() + static_cast<ptrdiff_t>(chunk));
    } else {
      if (place > 0) {
        ++chunk;
      } else {
        firsts_[chunk++] = from;
      }
      place = 0;
    }
  }
  for (size_t c = chunk; c < chunks_.size(); ++c) firsts_[c] -= erased;
  if (chunks_.size() > 2 + size_ / (kChunkRuns / 4)) repack();
  return {this, from};
}

void SteRunList::clear() {
  forget();
  chunks_.clear();
  firsts_.clear();
  size_ = 0;
  lastChunk_ = 0;
}

void SteRunList::resize(size_t count, const SteRun& run) {
  if (count < size_) {
    erase(begin() + static_cast<ptrdiff_t>(count), end());
  } else {
    while (size_ < count) push_back(run);
  }
}

void SteRunList::shiftFrom(size_t index, int64_t delta) {
  if (index >= size_ || delta == 0) return;
  const auto [chunk, place] = locate(index);
  Chunk& first = *chunks_[chunk];
  auto& runs = first.runs;
  // The runs of the chunk from the place on move, or, when those before it are fewer, the chunk's shift moves and
  // those before it move back.
  if (2 * place >= runs.size()) {
    for (size_t i = place; i < runs.size(); ++i) runs[i].start_ += delta;
  } else {
    for (size_t i = 0; i < place; ++i) runs[i].start_ -= delta;
    first.shift += delta;
  }
  for (size_t c = chunk + 1; c < chunks_.size(); ++c) chunks_[c]->shift += delta;
}

bool SteRunList::operator==(const SteRunList& other) const {
  return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

}  // namespace ruvi
