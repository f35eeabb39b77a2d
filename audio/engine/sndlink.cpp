/*
 * Keeps a doubly linked list through the one pair of links inside the caller's nodes, so nothing
 * is allocated and a node can be on one list at a time.
 */
#include "audio/engine/sndlink.h"

namespace Snd {

void SNDLINKI_init(SNDLINKLIST* list) { *list = SNDLINKLIST{}; }

void SNDLINKI_push(SNDLINKLIST* list, SNDLINKNODE* node) {
  node->prev = nullptr;
  node->next = list->head;
  if (list->head) list->head->prev = node;
  else list->tail = node;
  list->head = node;
  ++list->count;
}

void SNDLINKI_pushtail(SNDLINKLIST* list, SNDLINKNODE* node) {
  node->next = nullptr;
  node->prev = list->tail;
  if (list->tail) list->tail->next = node;
  else list->head = node;
  list->tail = node;
  ++list->count;
}

SNDLINKNODE* SNDLINKI_pop(SNDLINKLIST* list) {
  SNDLINKNODE* node = list->head;
  if (node) SNDLINKI_remove(list, node);
  return node;
}

// The node must be on this list: a null prev or next is taken to mean that it is the head or the
// tail, which then moves to its neighbour.
void SNDLINKI_remove(SNDLINKLIST* list, SNDLINKNODE* node) {
  if (node->prev) node->prev->next = node->next;
  else list->head = node->next;
  if (node->next) node->next->prev = node->prev;
  else list->tail = node->prev;
  node->next = node->prev = nullptr;
  --list->count;
}

}  // namespace Snd
