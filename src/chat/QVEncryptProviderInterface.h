// A message-content encryption provider that an application may hand to the chat manager
// (QVChatManagerInterface::setEncryptProvider). The chat manager only keeps it and deletes
// it in the end; it calls nothing on it, so the interface carries no operation.
//
// Ownership: once handed over, the chat manager owns the provider and deletes it through
// this interface (when it is replaced by another one, or with the manager).
#ifndef QUORVEX_QVENCRYPTPROVIDERINTERFACE_H
#define QUORVEX_QVENCRYPTPROVIDERINTERFACE_H

namespace quorvex {

class QVEncryptProviderInterface {
 public:
  virtual ~QVEncryptProviderInterface() = default;
};

}  // namespace quorvex

#endif  // QUORVEX_QVENCRYPTPROVIDERINTERFACE_H
