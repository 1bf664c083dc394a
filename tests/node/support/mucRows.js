'use strict';
// The rows the group and the chat-room tables share (tests/node/support/wiring.js): the
// administration of one group or room, `c.id` under `c.collection` ("chatgroups",
// "chatrooms"), whose methods and requests differ only by the kind's word in the names.
const { requests: { GET, POST, PUT, DELETE } } = require('./wiring');

// The path of the context's group or room, or of the one named, and what follows it.
const at = (c, rest = '', id = c.id) => `${c.collection}/${id}${rest}`;
const carol = ['carol'];
const page = '?pagenum=2&pagesize=7';

function administrationRows(kind) {
  return [
    { method: `change${kind}Subject`, args: (c) => [c.id, 'renamed', c.err],
      sent: (c) => [PUT(at(c), { name: 'renamed' })] },
    { method: `change${kind}Description`, args: (c) => [c.id, 'told', c.err],
      sent: (c) => [PUT(at(c), { description: 'told' })] },
    { method: `change${kind}Extension`, args: (c) => [c.id, 'ext2', c.err],
      sent: (c) => [PUT(at(c), { custom: 'ext2' })] },
    { method: `fetch${kind}Members`, args: (c) => [c.id, 'c9', 7, c.err],
      sent: (c) => [GET(at(c, '/users?limit=7&cursor=c9'))] },
    { method: `transfer${kind}Owner`, args: (c) => [c.id, 'carol', c.err],
      sent: (c) => [PUT(at(c), { newowner: 'carol' })] },
    { method: `add${kind}Admin`, args: (c) => [c.id, 'carol', c.err],
      sent: (c) => [POST(at(c, '/admin'), { newadmin: 'carol' })] },
    { method: `remove${kind}Admin`, args: (c) => [c.id, 'carol', c.err],
      sent: (c) => [DELETE(at(c, '/admin/carol'))] },
    { method: `remove${kind}Members`, args: (c) => [c.id, carol, c.err],
      sent: (c) => [DELETE(at(c, '/users/carol'))] },
    { method: `block${kind}Members`, args: (c) => [c.id, carol, c.err],
      sent: (c) => [POST(at(c, '/blocks/users'), { usernames: carol })] },
    { method: `unblock${kind}Members`, args: (c) => [c.id, carol, c.err],
      sent: (c) => [DELETE(at(c, '/blocks/users/carol'))] },
    { method: `fetch${kind}Bans`, args: (c) => [c.id, 2, 7, c.err],
      sent: (c) => [GET(at(c, `/blocks/users${page}`))] },
    // The one 64-bit argument: a duration above 2**31 goes out unchanged.
    { method: `mute${kind}Members`, args: (c) => [c.id, carol, 2 ** 31 + 5, c.err],
      sent: (c) => [POST(at(c, '/mute'), { usernames: carol, mute_duration: 2 ** 31 + 5 })] },
    { method: `unmute${kind}Members`, args: (c) => [c.id, carol, c.err],
      sent: (c) => [DELETE(at(c, '/mute/carol'))] },
    { method: `fetch${kind}Mutes`, args: (c) => [c.id, 2, 7, c.err],
      sent: (c) => [GET(at(c, `/mute${page}`))] },
    { method: `fetch${kind}Announcement`, args: (c) => [c.id, c.err],
      sent: (c) => [GET(at(c, '/announcement'))] },
    { method: `update${kind}Announcement`, args: (c) => [c.id, 'read me', c.err],
      sent: (c) => [POST(at(c, '/announcement'), { announcement: 'read me' })] },
  ];
}

module.exports = { administrationRows, at, carol, page };
