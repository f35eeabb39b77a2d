// The engine's intrusive doubly linked list with head, tail and count.
#pragma once

namespace Snd {

struct SNDLINKNODE {
  SNDLINKNODE* next = nullptr;
  SNDLINKNODE* prev = nullptr;
};

struct SNDLINKLIST {
  SNDLINKNODE* head = nullptr;
  SNDLINKNODE* tail = nullptr;
  int count = 0;
};

void SNDLINKI_init(SNDLINKLIST* list);
void SNDLINKI_push(SNDLINKLIST* list, SNDLINKNODE* node);
void SNDLINKI_pushtail(SNDLINKLIST* list, SNDLINKNODE* node);
// The head, unlinked; null when the list is empty.
SNDLINKNODE* SNDLINKI_pop(SNDLINKLIST* list);
void SNDLINKI_remove(SNDLINKLIST* list, SNDLINKNODE* node);

}  // namespace Snd
