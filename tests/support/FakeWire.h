// Wire messages a fake message server pushes, built with the generated classes alone: the
// addresses and the metas of each namespace, with the body serialised into the payload.
// Pure functions, safe from any thread.
#ifndef QUORVEX_TESTS_FAKEWIRE_H
#define QUORVEX_TESTS_FAKEWIRE_H

#include <string>
#include <vector>

#include "messagebody.pb.h"
#include "msync.pb.h"
#include "mucbody.pb.h"
#include "rosterbody.pb.h"
#include "statisticsbody.pb.h"

namespace quorvex {
namespace test {
namespace wire {

// The server's clock: milliseconds since the Unix epoch, as metas and answers carry it.
unsigned long long serverTimeMs();

// Each non-empty part set, the others absent.
pb::JID jid(const std::string& name, const std::string& domain = "",
            const std::string& resource = "", const std::string& appKey = "");

// A meta of the namespace whose payload is `body` serialised (or nothing, for null).
pb::Meta meta(pb::Meta_NameSpace ns, const google::protobuf::MessageLite* body,
              unsigned long long id, const pb::JID& from = pb::JID(),
              const pb::JID& to = pb::JID());

// A chat message body of the type with one text content.
pb::MessageBody textBody(pb::MessageBody_Type type, const pb::JID& from, const pb::JID& to,
                         const std::string& text);
// A chat message body of the type with one command content carrying the action.
pb::MessageBody commandBody(pb::MessageBody_Type type, const pb::JID& from, const pb::JID& to,
                            const std::string& action);
// A body that refers to an earlier message by its id: a read, delivery or conversation
// acknowledgement, or a recall.
pb::MessageBody referenceBody(pb::MessageBody_Type type, const pb::JID& from, const pb::JID& to,
                              unsigned long long messageId);
pb::Meta chatMeta(const pb::MessageBody& body, unsigned long long id);

// A contact operation from `from` to the users.
pb::Meta rosterMeta(pb::RosterBody_Operation operation, const pb::JID& from,
                    const std::vector<pb::JID>& to, unsigned long long id,
                    const std::string& rosterVersion = "");
// A group or chat-room operation on `muc` by `from`.
pb::Meta mucMeta(pb::MUCBody_Operation operation, const pb::JID& muc, const pb::JID& from,
                 const std::vector<pb::JID>& to, unsigned long long id);
// A statistics item; a negative operation is left absent. `location` set unless empty.
pb::Meta statisticsMeta(int operation, unsigned long long id, const std::string& location = "");

}  // namespace wire
}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKEWIRE_H
