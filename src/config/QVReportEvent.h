// One kind of usage-statistics event and its fixed name, the word the monitoring server
// receives as "event_name" (or, for contact and block-list operations, as "op_type"). The
// names are the server's vocabulary and are sent exactly as they stand.
//
//   auto event = std::make_shared<QVReportEvent>(QVReportEvent::MSYNC_LOGIN);
//   event->mEventName;   // "msync-login"
//
// The name table is filled once, before its first use, and only read afterwards, so objects
// may be made on any thread. An object is a plain record: one thread at a time uses it.
#ifndef QUORVEX_QVREPORTEVENT_H
#define QUORVEX_QVREPORTEVENT_H

#include <map>
#include <string>

#include "QVBaseObject.h"

namespace quorvex {

class QVReportEvent : QVBaseObject {
 public:
  // What an event reports.
  enum EventType : int {
    REST = 1,
    MSYNC_MESSAGE = 11,
    MSYNC_ROSTER = 21,
    MSYNC_LOGIN = 31,
    MSYNC_CONN_IM = 41,
    INTEGRATION_SDK_ERROR = 100,
  };

  // The contact and block-list operation of a roster event.
  enum MsyncRosterType : int {
    ROSTER_ADD = 22,
    ROSTER_REMOVE = 23,
    ROSTER_ACCEPT = 24,
    ROSTER_DECLINE = 25,
    ROSTER_BAN = 26,
    ROSTER_ALLOW = 27,
  };

  // `type` is an EventType or a MsyncRosterType value; a number of neither gives an empty
  // name.
  explicit QVReportEvent(int type);
  virtual ~QVReportEvent();

  // The one table of both enumerations, ordered by number.
  static const std::map<int, std::string>& nameTable();

  int mEventType;
  std::string mEventName;
};

}  // namespace quorvex

#endif  // QUORVEX_QVREPORTEVENT_H
