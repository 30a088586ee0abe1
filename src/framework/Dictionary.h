#pragma once
// A key-to-value dictionary: keys follow the one text-equality rule, and entries keep the order in
// which they were first set, so walking it by position (Key(i), Value(i)) is stable.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/Text.h"

namespace fw {

template <class V = std::string>
class Dictionary {
 public:
  int Count() const { return static_cast<int>(entries_.size()); }
  bool HasKey(std::string_view key) const { return index_.count(FoldCase(key)) != 0; }

  // The value under a key; `fallback` when the key is absent.
  V Lookup(std::string_view key, V fallback = V{}) const {
    const V* v = Find(key);
    return v ? *v : fallback;
  }
  V Value(std::string_view key) const { return Lookup(key); }
  V Value(const char* key) const { return Lookup(key); }
  V Value(const std::string& key) const { return Lookup(key); }
  // Sets a key; an existing key keeps its position (and its first spelling).
  void Value(std::string_view key, V value) {
    std::string folded = FoldCase(key);
    auto it = index_.find(folded);
    if (it != index_.end()) {
      entries_[it->second].second = std::move(value);
      return;
    }
    index_.emplace(std::move(folded), entries_.size());
    entries_.emplace_back(std::string(key), std::move(value));
  }

  V* Find(std::string_view key) {
    auto it = index_.find(FoldCase(key));
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  const V* Find(std::string_view key) const {
    auto it = index_.find(FoldCase(key));
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }

  // Entries by position, 0-based; out of range gives "" and V{}.
  std::string Key(int i) const { return InRange(i) ? entries_[static_cast<size_t>(i)].first : std::string(); }
  V Value(int i) const { return InRange(i) ? entries_[static_cast<size_t>(i)].second : V{}; }

  // False when the key was absent.
  bool Remove(std::string_view key) {
    auto it = index_.find(FoldCase(key));
    if (it == index_.end()) return false;
    size_t pos = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
    for (auto& [k, p] : index_)
      if (p > pos) --p;
    return true;
  }
  void Clear() {
    entries_.clear();
    index_.clear();
  }

 private:
  bool InRange(int i) const { return i >= 0 && static_cast<size_t>(i) < entries_.size(); }
  std::vector<std::pair<std::string, V>> entries_;
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace fw
