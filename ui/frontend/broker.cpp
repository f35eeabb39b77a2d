/*
 * Routes text commands and data requests to registered handlers and supplies the layer's own
 * handler. A Broker holds two binary trees keyed by verb, one per handler kind; the free
 * registration functions reach it through gLayer.broker and refuse while the layer is not
 * initialised. On the incoming path, FSCommandHookup and LoadVariablesHookup pass the text to the
 * broker, which splits it with CmdDecomposer, looks up the verb and calls the handler with its
 * registered index. A verb that nobody claims falls to the host's fallback functions in gLayer.
 */
#include "ui/frontend/broker.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/qipmemory.h"
#include "ui/frontend/qipstate.h"
#include "ui/player/VizoValueFactory.h"

namespace Qip {

LayerState gLayer;
QIPHandler QIPHandlerInstance;

namespace {

// strcmp order of a verb that is not NUL-ended against a registered one.
int CompareVerb(const char* verb, int length, const char* registered) {
  // Must sort exactly as the strcmp in Insert does, or Find would walk down the wrong branch. When
  // the first length bytes agree but the registered verb goes on, the shorter one sorts first:
  // "Get" against "GetBattery" gives -1.
  const int c = std::strncmp(verb, registered, static_cast<size_t>(length));
  if (c != 0) return c;
  return registered[length] == '\0' ? 0 : -1;
}

template <typename Handler>
struct Messages;
template <>
struct Messages<FSCommandHandler5> {
  static constexpr const char* kDuplicate = "<< QIP >> WARNING! There is already an FS handler registered for \"%s\" %d\n";
  static constexpr const char* kNotFound = "<< QIP >> WARNING! Could not remove FS handler because not found: \"%s\"\n";
};
template <>
struct Messages<LoadVariablesHandler5> {
  static constexpr const char* kDuplicate = "<< QIP >> WARNING! There is already an LV handler registered for \"%s\" %d\n";
  static constexpr const char* kNotFound = "<< QIP >> WARNING! Could not remove LV handler because not found: \"%s\"\n";
};

template <typename T>
T* Make(const char* label) {
  // Allocate gives raw bytes, so the object is built in place. Destroy mirrors this with an
  // explicit destructor call before Free; plain delete must not be used on such an object.
  void* p = Allocate(sizeof(T), label);
  return p != nullptr ? new (p) T() : nullptr;
}
template <typename T>
void Destroy(T* object) {
  if (object == nullptr) return;
  object->~T();
  Free(object);
}

}  // namespace

template <typename Handler>
bool HandlerTree<Handler>::Insert(const char* verb, Handler* handler, int32_t index) {
  if (verb == nullptr) return false;
  // link is the address of the pointer that leads to the current node, so a new node is hung on
  // the root or on a child by the same single store. The tree is not rebalanced: verbs added in
  // sorted order make a plain chain.
  Node** link = &mpRoot;
  while (*link != nullptr) {
    const int c = std::strcmp(verb, (*link)->verb);
    if (c == 0) {
      DebugPrint(Messages<Handler>::kDuplicate, verb, index);
      return false;
    }
    link = c < 0 ? &(*link)->left : &(*link)->right;
  }
  Node* node = static_cast<Node*>(Allocate(sizeof(Node), "qipbintreenode"));
  if (node == nullptr) return false;
  *node = Node{nullptr, nullptr, verb, handler, index};
  *link = node;
  ++mnCount;
  return true;
}

template <typename Handler>
bool HandlerTree<Handler>::Remove(const char* verb) {
  Node** link = &mpRoot;
  while (verb != nullptr && *link != nullptr) {
    const int c = std::strcmp(verb, (*link)->verb);
    if (c == 0) break;
    link = c < 0 ? &(*link)->left : &(*link)->right;
  }
  if (verb == nullptr || *link == nullptr) {
    DebugPrint(Messages<Handler>::kNotFound, verb != nullptr ? verb : "");
    return false;
  }
  Node* node = *link;
  // With two children, a node from the left subtree moves up: the left child if it has no right
  // child, otherwise the largest verb below it. Either one sorts after the rest of the left side
  // and before the right side. Removing M with left child D, D's right child H and right child T
  // puts H in its place, with D and T below.
  if (node->left != nullptr && node->right != nullptr) {
    Node* left = node->left;
    if (left->right == nullptr) {
      left->right = node->right;
      *link = left;
    } else {
      // The rightmost node of the left subtree takes the node's place.
      Node** r = &left->right;
      while ((*r)->right != nullptr) r = &(*r)->right;
      Node* replacement = *r;
      *r = replacement->left;
      // The replacement's own left subtree has already been handed to its former parent;
      // overwriting left before that would lose it.
      replacement->left = node->left;
      replacement->right = node->right;
      *link = replacement;
    }
  } else {
    *link = node->left != nullptr ? node->left : node->right;
  }
  const bool hadHandler = node->handler != nullptr;
  Free(node);
  --mnCount;
  if (!hadHandler) DebugPrint(Messages<Handler>::kNotFound, verb);
  return hadHandler;
}

template <typename Handler>
const typename HandlerTree<Handler>::Node* HandlerTree<Handler>::Find(const char* verb, int length) const {
  const Node* node = mpRoot;
  while (node != nullptr) {
    const int c = CompareVerb(verb, length, node->verb);
    if (c == 0) return node;
    node = c < 0 ? node->left : node->right;
  }
  return nullptr;
}

template <typename Handler>
void HandlerTree<Handler>::Clear(Node* node) {
  if (node == nullptr) return;
  // Children go first, as their pointers are in the node about to be freed. mpRoot and mnCount are
  // not reset, so a use outside the destructor would have to do that itself.
  Clear(node->left);
  Clear(node->right);
  Free(node);
}

// The member bodies are visible only in this source file, so others link against these two
// instantiations. A new handler kind needs its own line here and a Messages specialisation.
template class HandlerTree<FSCommandHandler5>;
template class HandlerTree<LoadVariablesHandler5>;

// Either tree can be null when memory runs out. The broker stays usable: its methods treat a
// missing tree as a refused registration or an unknown verb.
Broker::Broker()
    : mpFS(Make<HandlerTree<FSCommandHandler5>>("qipbintree")),
      mpLV(Make<HandlerTree<LoadVariablesHandler5>>("qipbintree")) {}

Broker::~Broker() {
  Destroy(mpFS);
  Destroy(mpLV);
}

bool Broker::RegisterFSHandler(const char* verb, FSCommandHandler5* handler, int32_t index) {
  return mpFS != nullptr && mpFS->Insert(verb, handler, index);
}
bool Broker::RegisterLVHandler(const char* verb, LoadVariablesHandler5* handler, int32_t index) {
  return mpLV != nullptr && mpLV->Insert(verb, handler, index);
}
bool Broker::UnregisterFSHandler(const char* verb) { return mpFS != nullptr && mpFS->Remove(verb); }
bool Broker::UnregisterLVHandler(const char* verb) { return mpLV != nullptr && mpLV->Remove(verb); }

bool Broker::FSCommand(const char* command) {
  if (command == nullptr) command = "";
  DebugPrint("<< QIP >> FSCommand received: \"%s\"\n", command);
  const CmdDecomposer d(command);
  const auto* node = mpFS != nullptr ? mpFS->Find(d.GetVerbPtr(), d.GetVerbLength()) : nullptr;
  if (node == nullptr || node->handler == nullptr) {
    DebugPrint("<< QIP >> WARNING! No FS handler found for \"%s\"\n", command);
    return false;
  }
  // Copied out: the handler may unregister its own verb.
  FSCommandHandler5* handler = node->handler;
  const int32_t index = node->index;
  handler->DoJobFS(index, d);
  return true;
}

const char* Broker::LoadVariables(const char* request, CmdComposer& reply) {
  if (request == nullptr) request = "";
  DebugPrint("<< QIP >> LoadVariables received: \"%s\"\n", request);
  const CmdDecomposer d(request);
  const auto* node = mpLV != nullptr ? mpLV->Find(d.GetVerbPtr(), d.GetVerbLength()) : nullptr;
  if (node == nullptr || node->handler == nullptr) {
    DebugPrint("<< QIP >> WARNING! No LV handler found for \"%s\"\n", request);
    return nullptr;
  }
  LoadVariablesHandler5* handler = node->handler;
  const int32_t index = node->index;
  handler->DoJobLV(index, d, reply);
  // Null is kept for "no handler": ReleaseBuffer returns an empty string rather than null even
  // when the handler wrote nothing, so a request that was taken does not reach the host's
  // fallback.
  return reply.ReleaseBuffer();
}

Broker* CreateBroker() { return Make<Broker>("qipbroker"); }
void DestroyBroker(Broker* broker) { Destroy(broker); }

bool RegisterFSHandler(const char* verb, FSCommandHandler5* handler, int32_t index) {
  if (!gLayer.initialised || gLayer.broker == nullptr) {
    DebugPrint("<< QIP >>RegisterFSHandler when qip is not initialized\n");
    return false;
  }
  return gLayer.broker->RegisterFSHandler(verb, handler, index);
}
bool RegisterLVHandler(const char* verb, LoadVariablesHandler5* handler, int32_t index) {
  if (!gLayer.initialised || gLayer.broker == nullptr) {
    DebugPrint("<< QIP >>RegisterLVHandler when qip is not initialized\n");
    return false;
  }
  return gLayer.broker->RegisterLVHandler(verb, handler, index);
}
bool UnregisterFSHandler(const char* verb) {
  if (!gLayer.initialised || gLayer.broker == nullptr) {
    DebugPrint("<< QIP >>UnregisterFSHandler when qip is not initialized\n");
    return false;
  }
  return gLayer.broker->UnregisterFSHandler(verb);
}
bool UnregisterLVHandler(const char* verb) {
  if (!gLayer.initialised || gLayer.broker == nullptr) {
    DebugPrint("<< QIP >>UnregisterLVHandler when qip is not initialized\n");
    return false;
  }
  return gLayer.broker->UnregisterLVHandler(verb);
}

void FSCommandHookup(const char* command, const char* target) {
  const bool taken = gLayer.broker != nullptr && gLayer.broker->FSCommand(command);
  if (!taken && gLayer.commandNotFound != nullptr) gLayer.commandNotFound(command, target);
}

VizoValue* LoadVariablesHookup(const char* url) {
  // The text can point into reply's own buffer, so reply has to live until CreateString has been
  // called with it.
  CmdComposer reply(gLayer.replyTextSize, gLayer.replyArraySize);
  const char* text = gLayer.broker != nullptr ? gLayer.broker->LoadVariables(url, reply) : nullptr;
  if (text == nullptr && gLayer.dataRequestNotFound != nullptr) text = gLayer.dataRequestNotFound(url);
  return VizoValueFactory::CreateString(text != nullptr && text[0] != '\0' ? text : "");
}

const char16_t* GetLocalizedString(const char* id) {
  return gLayer.localizedString != nullptr ? gLayer.localizedString(id) : nullptr;
}

namespace {

enum : int32_t {
  kStartRender = 0,
  kStopRender = 1,
  kSetRenderCallback = 2,
  kBattery = 3,
  kLocalizedString = 4,
  kGetRenderCallback = 5,
};

void StoreCut(const CmdDecomposer& d, const char* name, char (&out)[128]) {
  char value[1024];
  // out is left alone when the name yields no text, which is why DoJobFS empties both names first.
  // A value of 200 bytes is cut to its first 127 plus the NUL.
  if (d.GetStringByName(name, value, sizeof value) >= 1) {
    const size_t n = std::min(std::strlen(value), sizeof out - 1);
    std::memcpy(out, value, n);
    out[n] = '\0';
  }
}

}  // namespace

void QIPHandler::DoJobFS(int32_t index, const CmdDecomposer& command) {
  switch (index) {
    case kStartRender:
      gLayer.resumeRender = true;
      gLayer.remainingLoadWaitUpdates = gLayer.loadWaitEndUpdates;
      break;
    case kStopRender: gLayer.remainingLoadWaitUpdates = gLayer.loadWaitMaxUpdates; break;
    case kSetRenderCallback:
      gLayer.renderCallbackName[0] = '\0';
      gLayer.renderCallbackScope[0] = '\0';
      StoreCut(command, "strVizoRenderCallbackName", gLayer.renderCallbackName);
      StoreCut(command, "strVizoRenderCallbackScope", gLayer.renderCallbackScope);
      break;
    default: break;
  }
}

void QIPHandler::DoJobLV(int32_t index, const CmdDecomposer& request, CmdComposer& reply) {
  switch (index) {
    case kLocalizedString: {
      char id[128];
      if (request.GetStringByName("StringID", id, sizeof id) < 0) id[0] = '\0';
      const char16_t* text = GetLocalizedString(id);
      reply.SetStringByName("LocString", text != nullptr ? text : u"");
      break;
    }
    case kGetRenderCallback:
      reply.SetStringByName("strVizoRenderCallbackName", gLayer.renderCallbackName);
      reply.SetStringByName("strVizoRenderCallbackScope", gLayer.renderCallbackScope);
      break;
    default: break;
  }
}

// Needs an initialised layer with a broker, otherwise each call only prints its message. The
// results are not looked at: a verb that was registered earlier keeps its first handler.
void QIPHandler::RegisterHandlers() {
  QIPHandler* h = &QIPHandlerInstance;
  RegisterFSHandler("StartVIZORender", h, kStartRender);
  RegisterFSHandler("StopVIZORender", h, kStopRender);
  RegisterLVHandler("GetBattery", h, kBattery);
  RegisterFSHandler("SetVIZORenderCallback", h, kSetRenderCallback);
  RegisterLVHandler("GetLocalizedString", h, kLocalizedString);
  RegisterLVHandler("GetVIZORenderCallback", h, kGetRenderCallback);
}

// Has to run while the layer still has its broker. Removal goes by verb alone, so a handler that
// another caller registered under one of these names goes too. The callback names are cleared even
// when a removal fails.
void QIPHandler::UnRegisterHandlers() {
  UnregisterFSHandler("StartVIZORender");
  UnregisterFSHandler("StopVIZORender");
  UnregisterLVHandler("GetBattery");
  UnregisterFSHandler("SetVIZORenderCallback");
  UnregisterLVHandler("GetVIZORenderCallback");
  UnregisterLVHandler("GetLocalizedString");
  gLayer.renderCallbackName[0] = '\0';
  gLayer.renderCallbackScope[0] = '\0';
}

}  // namespace Qip
