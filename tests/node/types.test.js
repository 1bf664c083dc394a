'use strict';
// index.d.ts against the module: every export and every member declared, in step with what the
// module defines; the example's calls compile under --strict and wrong calls do not.
const { test } = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const ts = require('typescript');

const root = path.join(__dirname, '..', '..');
const declarations = path.join(root, 'index.d.ts');
const typesFolder = path.join(__dirname, 'types');
const addon = require(process.env.QUORVEX_ADDON);

// The exported names of index.d.ts, and for each exported class the names of its members,
// those of the classes it extends included.
function declared() {
  const program = ts.createProgram([declarations], { strict: true, noEmit: true, types: [] });
  const checker = program.getTypeChecker();
  const file = program.getSourceFile(declarations);
  const exports = checker.getExportsOfModule(checker.getSymbolAtLocation(file));
  const names = [];
  const members = {};
  for (const symbol of exports) {
    if (symbol.flags & ts.SymbolFlags.Interface) continue;
    names.push(symbol.name);
    if (!(symbol.flags & ts.SymbolFlags.Class)) continue;
    const instance = checker.getDeclaredTypeOfSymbol(symbol);
    members[symbol.name] = checker.getPropertiesOfType(instance).map((p) => p.name).sort();
  }
  return { names, members };
}

// What script sees of a class: the members of its prototype chain below Object's.
function defined(cls) {
  const names = new Set();
  for (let proto = cls.prototype; proto && proto !== Object.prototype; proto = Object.getPrototypeOf(proto)) {
    for (const name of Object.getOwnPropertyNames(proto)) if (name !== 'constructor') names.add(name);
  }
  return [...names].sort();
}

test('index.d.ts declares exactly the module\'s exports', () => {
  assert.deepStrictEqual(declared().names.sort(), Object.keys(addon).sort());
});

test('every class is declared with exactly the members the module defines', () => {
  const { members } = declared();
  for (const [name, value] of Object.entries(addon)) {
    if (typeof value !== 'function' || !/^QV/.test(name)) continue;
    assert.deepStrictEqual(members[name], defined(value), name);
  }
});

function tsc(args) {
  return spawnSync(process.execPath, [require.resolve('typescript/bin/tsc'), '--pretty', 'false', ...args],
    { encoding: 'utf8', cwd: root, timeout: 120000 });
}

test('the example\'s calls compile with --strict', () => {
  const run = tsc(['-p', path.join(typesFolder, 'tsconfig.json')]);
  assert.strictEqual(run.status, 0, run.stdout + run.stderr);
});

test('each wrong call is a compile error, and nothing else is', () => {
  const file = path.join(typesFolder, 'wrong.ts');
  const wrongLines = fs.readFileSync(file, 'utf8').split('\n')
    .map((line, i) => (/\/\/ wrong:/.test(line) ? i + 1 : 0)).filter(Boolean);
  const run = tsc(['--noEmit', '--strict', '--target', 'es2022', file]);
  assert.notStrictEqual(run.status, 0);
  const errorLines = [...run.stdout.matchAll(/wrong\.ts\((\d+),\d+\): error/g)].map((m) => Number(m[1]));
  assert.deepStrictEqual([...new Set(errorLines)], wrongLines, run.stdout);
});
