// The chat-room API of the client: create, find, join, leave, administer and query chat rooms,
// and register the listeners of room events. QVChatroomManager is its implementation; the
// script binding holds this type.
//
// Every operation runs on the caller's thread and blocks while its REST request runs. It
// reports through the caller's QVError: 0 is success, and the codes the manager sets itself
// carry the code table's message. An operation that returns a room returns it also when an
// error is set, when it has one: callers check the error first. Rooms are the manager's one
// shared object per id.
#ifndef QUORVEX_QVCHATROOMMANAGERINTERFACE_H
#define QUORVEX_QVCHATROOMMANAGERINTERFACE_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVBaseObject.h"
#include "QVChatroom.h"
#include "QVChatroomManagerListener.h"
#include "QVCursorResultRaw.h"
#include "QVError.h"
#include "QVMucSetting.h"
#include "QVPageResultRaw.h"

namespace quorvex {

class QVChatroomManagerInterface {
 public:
  virtual ~QVChatroomManagerInterface() = default;

  // A listener added twice is held once.
  virtual void addListener(QVChatroomManagerListener* listener) = 0;
  virtual void removeListener(QVChatroomManagerListener* listener) = 0;
  virtual void clearListeners() = 0;
  // The one live room of the id, made when there is none; never null, no request.
  virtual std::shared_ptr<QVChatroom> chatroomWithId(const std::string& chatroomId) = 0;
  // Every room of the service, in its order.
  virtual std::vector<std::shared_ptr<QVChatroom>> fetchAllChatrooms(QVError& error) = 0;
  // The new room, joined and stored; null on failure.
  virtual std::shared_ptr<QVChatroom> createChatroom(const std::string& subject,
                                                     const std::string& description,
                                                     const std::string& welcomeMessage,
                                                     const QVMucSetting& setting,
                                                     const std::vector<std::string>& members,
                                                     QVError& error) = 0;
  virtual void destroyChatroom(const std::string& chatroomId, QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> changeChatroomSubject(const std::string& chatroomId,
                                                            const std::string& subject,
                                                            QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> changeChatroomDescription(
      const std::string& chatroomId, const std::string& description, QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> changeChatroomExtension(const std::string& chatroomId,
                                                              const std::string& extension,
                                                              QVError& error) = 0;
  // With fetchMembers, also the first 200 members (which needs the room joined). 201, with
  // nothing joined or stored, when the user logged out while the request ran.
  virtual std::shared_ptr<QVChatroom> fetchChatroomSpecification(const std::string& chatroomId,
                                                                 QVError& error,
                                                                 bool fetchMembers) = 0;
  // Member names and the cursor of the next page.
  virtual QVCursorResultRaw<std::string> fetchChatroomMembers(const std::string& chatroomId,
                                                              const std::string& cursor,
                                                              int pageSize, QVError& error) = 0;
  // The joined room; null when the room could not be joined.
  virtual std::shared_ptr<QVChatroom> joinChatroom(const std::string& chatroomId,
                                                   QVError& error) = 0;
  // A leave the server cannot be told of now is sent again at every connection.
  virtual void leaveChatroom(const std::string& chatroomId, QVError& error) = 0;
  virtual QVCursorResultRaw<std::shared_ptr<QVBaseObject>> fetchChatroomsWithCursor(
      const std::string& cursor, int pageSize, QVError& error) = 0;
  virtual QVPageResultRaw<std::shared_ptr<QVBaseObject>> fetchChatroomsWithPage(
      int pageNum, int pageSize, QVError& error) = 0;
  // The joined room of the id, or null; no request.
  virtual std::shared_ptr<QVChatroom> joinedChatroomById(const std::string& chatroomId) = 0;
  virtual std::shared_ptr<QVChatroom> transferChatroomOwner(const std::string& chatroomId,
                                                            const std::string& newOwner,
                                                            QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> addChatroomAdmin(const std::string& chatroomId,
                                                       const std::string& admin,
                                                       QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> removeChatroomAdmin(const std::string& chatroomId,
                                                          const std::string& admin,
                                                          QVError& error) = 0;
  // muteDuration in milliseconds, passed to the service as given.
  virtual std::shared_ptr<QVChatroom> muteChatroomMembers(const std::string& chatroomId,
                                                          const std::vector<std::string>& members,
                                                          long long muteDuration,
                                                          QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> unmuteChatroomMembers(
      const std::string& chatroomId, const std::vector<std::string>& members,
      QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> addWhiteListMembers(const std::string& chatroomId,
                                                          const std::vector<std::string>& members,
                                                          QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> removeWhiteListMembers(
      const std::string& chatroomId, const std::vector<std::string>& members,
      QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> muteAllChatroomMembers(const std::string& chatroomId,
                                                             QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> unmuteAllChatroomMembers(const std::string& chatroomId,
                                                               QVError& error) = 0;
  // User and mute expiry.
  virtual const std::vector<std::pair<std::string, long long>> fetchChatroomMutes(
      const std::string& chatroomId, int pageNum, int pageSize, QVError& error) = 0;
  virtual std::vector<std::string> fetchChatroomWhiteList(const std::string& chatroomId,
                                                          QVError& error) = 0;
  // Whether the login user is on the room's white list.
  virtual bool fetchIsMemberInWhiteList(const std::string& chatroomId, QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> removeChatroomMembers(
      const std::string& chatroomId, const std::vector<std::string>& members,
      QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> blockChatroomMembers(const std::string& chatroomId,
                                                           const std::vector<std::string>& members,
                                                           QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> unblockChatroomMembers(
      const std::string& chatroomId, const std::vector<std::string>& members,
      QVError& error) = 0;
  virtual const std::vector<std::string> fetchChatroomBans(const std::string& chatroomId,
                                                           int pageNum, int pageSize,
                                                           QVError& error) = 0;
  // The announcement fetched; "" when none was.
  virtual std::string fetchChatroomAnnouncement(const std::string& chatroomId,
                                                QVError& error) = 0;
  virtual std::shared_ptr<QVChatroom> updateChatroomAnnouncement(const std::string& chatroomId,
                                                                 const std::string& announcement,
                                                                 QVError& error) = 0;

 protected:
  QVChatroomManagerInterface() = default;
  QVChatroomManagerInterface(const QVChatroomManagerInterface&) = delete;
  QVChatroomManagerInterface& operator=(const QVChatroomManagerInterface&) = delete;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATROOMMANAGERINTERFACE_H
