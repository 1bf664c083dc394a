// What the client hands out as the contact manager: the logged-in user's contacts and block
// list, read from memory, from the user's database or from the service, and every change to
// them (invite, delete, accept, decline, block, unblock), each sent to the message server as
// one contact operation that blocks its caller until the server has confirmed it. See
// QVContactManager for the codes, the waits and the threads.
//
// Every operation reports through the caller's QVError (an empty description carries the
// code's table text); the list reads return copies.
#ifndef QUORVEX_QVCONTACTMANAGERINTERFACE_H
#define QUORVEX_QVCONTACTMANAGERINTERFACE_H

#include <string>
#include <vector>

#include "QVContactListener.h"
#include "QVError.h"

namespace quorvex {

class QVContactManagerInterface {
 public:
  virtual ~QVContactManagerInterface() = default;

  // A listener registered twice is kept once; null is ignored.
  virtual void registerContactListener(QVContactListener* listener) = 0;
  virtual void removeContactListener(QVContactListener* listener) = 0;

  // The contacts held in memory, loaded from the database the first time.
  virtual std::vector<std::string> allContacts(QVError& error) = 0;
  // The contacts from the service (sending the stored roster version); the database and
  // memory then hold them.
  virtual std::vector<std::string> getContactsFromServer(QVError& error) = 0;
  // The contacts from the database, which memory then holds.
  virtual std::vector<std::string> getContactsFromDB(QVError& error) = 0;

  virtual void inviteContact(const std::string& userName, const std::string& reason,
                             QVError& error) = 0;
  // With keepConversation false the conversation with the user and its messages go too.
  virtual void deleteContact(const std::string& userName, QVError& error,
                             bool keepConversation) = 0;
  virtual void acceptInvitation(const std::string& userName, QVError& error) = 0;
  virtual void declineInvitation(const std::string& userName, QVError& error) = 0;

  // The block list held in memory, loaded from the database the first time.
  virtual std::vector<std::string> blacklist(QVError& error) = 0;
  virtual std::vector<std::string> getBlackListFromServer(QVError& error) = 0;
  virtual std::vector<std::string> getBlackListFromDB(QVError& error) = 0;
  // Blocks every user of the list in one operation.
  virtual void saveBlackList(const std::vector<std::string>& userNames, QVError& error) = 0;
  virtual void addToBlackList(std::string userName, bool bothDirections, QVError& error) = 0;
  virtual void removeFromBlackList(std::string userName, QVError& error) = 0;

  // The login user's other logged-in devices, each as user name, "/" and resource.
  virtual std::vector<std::string> getSelfIdsOnOtherPlatform(QVError& error) = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCONTACTMANAGERINTERFACE_H
