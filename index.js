'use strict';
// Loads the native add-on. QUORVEX_ADDON names a build of one's own; otherwise the release
// build of this checkout is used.
const os = require('node:os');
const path = require('node:path');

const addonPath = process.env.QUORVEX_ADDON || path.join(__dirname, 'build', 'release', 'quorvex.node');

// The add-on brings its own libcurl, OpenSSL and zlib; binding them deeply keeps node's
// copies of the same libraries from standing in for them. The sanitizer runtimes (preloaded
// for the sanitizer builds' tests) refuse deep binding; a build of theirs is bound as usual.
const { RTLD_NOW, RTLD_DEEPBIND } = os.constants.dlopen;
const sanitized = /lib(asan|tsan|ubsan)\.so/.test(process.env.LD_PRELOAD || '');
const addon = { exports: {} };
process.dlopen(addon, addonPath, sanitized ? RTLD_NOW : RTLD_NOW | RTLD_DEEPBIND);
module.exports = addon.exports;
