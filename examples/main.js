'use strict';
// The module's main job for now: load the add-on and show that it answers.
const quorvex = require('..');
console.log(quorvex.hello());
