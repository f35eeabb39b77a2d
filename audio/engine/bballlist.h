// A list in insertion order over a pool of nodes allocated once for a fixed
// capacity: no allocation per element. Pushing onto a full list is refused.
#pragma once

#include <cstddef>

template <typename T>
class BBallList {
 public:
  struct Node {
    Node* newer = nullptr;
    Node* older = nullptr;
    T value{};
  };
  class iterator {
   public:
    explicit iterator(Node* n = nullptr) : node(n) {}
    T& operator*() const { return node->value; }
    iterator& operator++() {
      node = node->newer;
      return *this;
    }
    bool operator==(const iterator& o) const { return node == o.node; }
    bool operator!=(const iterator& o) const { return node != o.node; }
    Node* node;
  };

  explicit BBallList(int capacity) : nodes_(new Node[size_t(capacity > 0 ? capacity : 1)]), capacity_(capacity) {
    for (int i = 0; i + 1 < capacity_; ++i) nodes_[i].newer = &nodes_[i + 1];
    free_ = capacity_ > 0 ? nodes_ : nullptr;
  }
  ~BBallList() {
    while (oldest_ != nullptr) erase(iterator(oldest_));
    delete[] nodes_;
  }
  BBallList(const BBallList&) = delete;
  BBallList& operator=(const BBallList&) = delete;

  // False, with nothing stored, when every node is taken.
  bool push_back(const T& value) {
    Node* n = free_;
    if (n == nullptr) return false;
    free_ = n->newer;
    n->value = value;
    n->newer = nullptr;
    n->older = newest_;
    if (newest_) newest_->newer = n;
    else oldest_ = n;
    newest_ = n;
    ++count_;
    return true;
  }
  // The iterator of the next older node.
  iterator erase(iterator it) {
    Node* n = it.node;
    Node* older = n->older;
    if (n->older) n->older->newer = n->newer;
    else oldest_ = n->newer;
    if (n->newer) n->newer->older = n->older;
    else newest_ = n->older;
    n->value = T{};
    n->older = nullptr;
    n->newer = free_;
    free_ = n;
    --count_;
    return iterator(older);
  }
  iterator begin() const { return iterator(oldest_); }
  iterator end() const { return iterator(nullptr); }
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool full() const { return free_ == nullptr; }

 private:
  Node* nodes_;
  int capacity_;
  Node* oldest_ = nullptr;
  Node* newest_ = nullptr;
  Node* free_ = nullptr;
  int count_ = 0;
};
