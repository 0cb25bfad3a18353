// A list of runs in order of start, kept as a list of chunks of a few dozen runs. Each chunk holds a shift that its
// runs add to their own starts, so that moving the starts of every run after an edit changes one chunk's runs and
// one number for each chunk after it, and a run goes in or out by moving only the runs of its chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "styledtext/runs/run.h"
#include "styledtext/util/index_iterator.h"

namespace ruvi {

class SteRunList {
  struct Chunk {
    int64_t shift = 0;
    std::vector<SteRun> runs;
  };

 public:
  template <bool Const>
  using Iterator = SteIndexIterator<SteRunList, SteRun, Const>;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;
  using value_type = SteRun;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = SteRun&;
  using const_reference = const SteRun&;

  SteRunList() = default;
  SteRunList(std::initializer_list<SteRun> runs) { assign(runs.begin(), runs.end()); }
  template <class It>
  SteRunList(It first, It last) {
    assign(first, last);
  }
  SteRunList(const SteRunList& other) { assign(other.begin(), other.end()); }
  // A list moved from is empty.
  SteRunList(SteRunList&& other) noexcept { *this = std::move(other); }
  SteRunList& operator=(const SteRunList& other);
  SteRunList& operator=(SteRunList&& other) noexcept {
    chunks_ = std::exchange(other.chunks_, {});
    firsts_ = std::exchange(other.firsts_, {});
    size_ = std::exchange(other.size_, 0);
    lastChunk_ = std::exchange(other.lastChunk_, 0);
    forget();
    other.forget();
    return *this;
  }
  ~SteRunList() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  SteRun& operator[](size_t index) {
    if (index - cacheFirst_ < cacheCount_) return cacheRuns_[index - cacheFirst_];
    return find(index);
  }
  const SteRun& operator[](size_t index) const { return const_cast<SteRunList&>(*this)[index]; }
  const SteRun& at(size_t index) const {
    if (index >= size_) throw std::out_of_range("run index");
    return (*this)[index];
  }
  SteRun& front() { return (*this)[0]; }
  const SteRun& front() const { return (*this)[0]; }
  SteRun& back() { return (*this)[size_ - 1]; }
  const SteRun& back() const { return (*this)[size_ - 1]; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  iterator insert(const_iterator at, const SteRun& run);
  template <class It>
  iterator insert(const_iterator at, It first, It last) {
    size_t index = at.index();
    for (; first != last; ++first) insert(const_iterator(this, index++), SteRun(*first));
    return {this, at.index()};
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last);
  void push_back(const SteRun& run) { insert(end(), run); }
  template <class... Args>
  SteRun& emplace_back(Args&&... args) {
    insert(end(), SteRun(std::forward<Args>(args)...));
    return back();
  }
  void pop_back() { erase(end() - 1); }
  void clear();
  void resize(size_t count, const SteRun& run = SteRun{});
  template <class It>
  void assign(It first, It last) {
    clear();
    for (; first != last; ++first) push_back(SteRun(*first));
  }

  // Adds `delta` to the start of every run from `index` on.
  void shiftFrom(size_t index, int64_t delta);
  // The index of the first run that starts after `offset`, and of the first that starts at or after it, in a list in
  // order of start.
  size_t upperBound(int64_t offset) const { return bound(offset, true); }
  size_t lowerBound(int64_t offset) const { return bound(offset, false); }

  bool operator==(const SteRunList& other) const;

 private:
  // The chunk that holds the run at `index`, and that run's place in it; an index at the end gives the last chunk
  // and the place after its last run.
  std::pair<size_t, size_t> locate(size_t index) const;
  SteRun& find(size_t index);
  size_t bound(int64_t offset, bool after) const;
  void forget() const { cacheCount_ = 0; }
  void renumberFrom(size_t chunk);
  void splitChunk(size_t chunk);
  void repack();

  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::vector<size_t> firsts_;  // the index of each chunk's first run
  size_t size_ = 0;
  mutable size_t lastChunk_ = 0;   // where the last lookup ended, tried first by the next
  mutable size_t boundChunk_ = 0;  // the same for lookups by offset, and the place in it they answered
  mutable size_t boundPlace_ = 0;
  // The runs of that chunk, while no change has moved them.
  mutable SteRun* cacheRuns_ = nullptr;
  mutable size_t cacheFirst_ = 0;
  mutable size_t cacheCount_ = 0;
};

}  // namespace ruvi
