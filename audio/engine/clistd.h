// The intrusive doubly linked list every subscriber list of the sound engine uses:
// a node holds only its links, a stack only its head and no count.
#pragma once

struct CListDNode {
  CListDNode* next = nullptr;
  CListDNode* prev = nullptr;
};

struct CListDStack {
  CListDNode* head = nullptr;

  void Push(CListDNode* node) {
    node->prev = nullptr;
    node->next = head;
    if (head) head->prev = node;
    head = node;
  }

  // Unlinks any node of this stack, moving the head when it is the head.
  void Remove(CListDNode* node) {
    if (node->prev) node->prev->next = node->next;
    else if (head == node) head = node->next;
    if (node->next) node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
  }

  bool Empty() const { return head == nullptr; }
};
