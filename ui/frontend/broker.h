// The handler broker: movies' commands and data requests go to the handler
// registered for their verb (exact, case-sensitive bytes). One object may
// serve many verbs and tell them apart by the handler index it registered.
#pragma once

#include <cstdint>

class VizoValue;

namespace Qip {

class CmdDecomposer;
class CmdComposer;

class FSCommandHandler5 {
 public:
  virtual void DoJobFS(int32_t index, const CmdDecomposer& command) = 0;

 protected:
  ~FSCommandHandler5() = default;
};

class LoadVariablesHandler5 {
 public:
  virtual void DoJobLV(int32_t index, const CmdDecomposer& request, CmdComposer& reply) = 0;

 protected:
  ~LoadVariablesHandler5() = default;
};

// An ordered registry keyed by the verb's text; verbs are the callers' texts,
// not copied, and must outlive their registration.
template <typename Handler>
class HandlerTree {
 public:
  struct Node {
    Node* left;
    Node* right;
    const char* verb;
    Handler* handler;
    int32_t index;
  };
  ~HandlerTree() { Clear(mpRoot); }
  // False when the verb is registered already (the first stays).
  bool Insert(const char* verb, Handler* handler, int32_t index);
  // False when the verb is absent (or was registered without a handler).
  bool Remove(const char* verb);
  // The node of a verb that is not NUL-ended, or null.
  const Node* Find(const char* verb, int length) const;
  int32_t Count() const { return mnCount; }

 private:
  static void Clear(Node* node);
  Node* mpRoot = nullptr;
  int32_t mnCount = 0;
};

class Broker {
 public:
  Broker();
  virtual ~Broker();
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  bool RegisterFSHandler(const char* verb, FSCommandHandler5* handler, int32_t index);
  bool RegisterLVHandler(const char* verb, LoadVariablesHandler5* handler, int32_t index);
  bool UnregisterFSHandler(const char* verb);
  bool UnregisterLVHandler(const char* verb);
  // False when no handler took the command.
  bool FSCommand(const char* command);
  // The reply text (owned by reply), or null when no handler took the request.
  const char* LoadVariables(const char* request, CmdComposer& reply);

 private:
  HandlerTree<FSCommandHandler5>* mpFS;
  HandlerTree<LoadVariablesHandler5>* mpLV;
};

// The layer's registration; false with a message while the layer is not started.
bool RegisterFSHandler(const char* verb, FSCommandHandler5* handler, int32_t index);
bool RegisterLVHandler(const char* verb, LoadVariablesHandler5* handler, int32_t index);
bool UnregisterFSHandler(const char* verb);
bool UnregisterLVHandler(const char* verb);

// Host slots 12 (command) and 13 (load variables).
void FSCommandHookup(const char* command, const char* target);
VizoValue* LoadVariablesHookup(const char* url);

// The localised text of a string id from the host's function, or null.
const char16_t* GetLocalizedString(const char* id);

// The layer's own verbs: load-wait rendering control, the render-resume
// callback, localised strings and the battery.
class QIPHandler : public LoadVariablesHandler5, public FSCommandHandler5 {
 public:
  void DoJobFS(int32_t index, const CmdDecomposer& command) override;
  void DoJobLV(int32_t index, const CmdDecomposer& request, CmdComposer& reply) override;
  static void RegisterHandlers();
  static void UnRegisterHandlers();
};

extern QIPHandler QIPHandlerInstance;

}  // namespace Qip

namespace Qip {
// The layer's one broker is made and destroyed by Qip::Initialize and Shutdown.
Broker* CreateBroker();
void DestroyBroker(Broker* broker);
}  // namespace Qip
