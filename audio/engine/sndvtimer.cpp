/*
 * Calls a doubly linked list of client-owned nodes once when the tick has changed. Adding and
 * removing edit the list inside the critical section.
 */
#include "audio/engine/sndvtimer.h"

#include "audio/engine/sndcritical.h"
#include "audio/engine/snddriver.h"

namespace Snd {

SndVariableTimer& sndvtimer() {
  static SndVariableTimer timer;
  return timer;
}

namespace Util {

void AddVariableTimerClient(VariableTimerClient* client) {
  if (client == nullptr) return;
  SNDSYS_entercritical();
  SndVariableTimer& t = sndvtimer();
  bool linked = false;
  VariableTimerClient* last = nullptr;
  // Walks on to the end even after a match, which gives both the tail and whether the node is
  // already linked.
  for (VariableTimerClient* n = t.list; n; n = n->next) {
    if (n == client) linked = true;
    last = n;
  }
  if (!linked) {
    client->next = nullptr;
    client->prev = last;
    (last ? last->next : t.list) = client;
  }
  SNDSYS_leavecritical();
}

void RemoveVariableTimerClient(VariableTimerClient* client) {
  if (client == nullptr) return;
  SNDSYS_entercritical();
  SndVariableTimer& t = sndvtimer();
  // A node that is not on the list is left untouched.
  for (VariableTimerClient* n = t.list; n; n = n->next) {
    if (n != client) continue;
    (n->prev ? n->prev->next : t.list) = n->next;
    if (n->next) n->next->prev = n->prev;
    n->next = n->prev = nullptr;
    break;
  }
  SNDSYS_leavecritical();
}

}  // namespace Util

void SNDSYSI_variabletimerservice() {
  SndVariableTimer& t = sndvtimer();
  // Tests for a change, not a distance: a tick that moved by 3 still gives one round. With
  // serviced starting at -1, tick 0 runs too.
  if (t.tick == t.serviced) return;
  t.serviced = t.tick;
  for (VariableTimerClient* n = t.list; n;) {
    VariableTimerClient* next = n->next;  // read first: the client may unlink itself
    if (n->fn) n->fn(n->arg);
    n = next;
  }
}

float SNDSYSI_variabletimerperiod() { return snddrv().settings.variableTimerMs; }

}  // namespace Snd
