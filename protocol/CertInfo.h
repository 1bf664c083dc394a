// The description of a server certificate handed to ConnectionListener::onTLSConnect. The
// connection is plain TCP, so no part of the system fills or reads one; it exists so that the
// listener interface keeps its shape.
#ifndef QUORVEX_PROTOCOL_CERTINFO_H
#define QUORVEX_PROTOCOL_CERTINFO_H

namespace quorvex {
namespace protocol {

struct CertInfo {};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CERTINFO_H
