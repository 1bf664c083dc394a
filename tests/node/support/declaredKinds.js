'use strict';
// What index.d.ts declares, read with the pinned TypeScript compiler: for each exported class
// its construct signatures and, per member, the call signatures of a method or the type of a
// readable property; for each module function its call signatures. Every type is reduced to
// a kind a script value can be held against:
//
//   'undefined' | 'null' | 'boolean' | 'number' | 'string' | 'function' | 'any'
//   { literal: value }            a literal type (the 0 of `mode: 0`)
//   { union: [kind, ...] }
//   { array: kind }               the kind of every element
//   { class: name }               an object of that exported class (or of one extending it)
//   { object: [{ name, optional, kind }, ...], name }   a plain object with exactly those
//                                 members (name: the interface's, when it has one)
//   { record: kind }              a plain object whose every member is of that kind
//
// and a signature to { params: [{ name, kind, optional, rest }], result: kind }.
const path = require('node:path');
const ts = require('typescript');

const declarations = path.join(__dirname, '..', '..', '..', 'index.d.ts');

// What the file (index.d.ts unless another is named) declares.
function read(file = declarations) {
  const program = ts.createProgram([file], { strict: true, noEmit: true, types: [] });
  const checker = program.getTypeChecker();
  const source = program.getSourceFile(file);
  const exported = checker.getExportsOfModule(checker.getSymbolAtLocation(source));
  const classNames = new Set(exported.filter((s) => s.flags & ts.SymbolFlags.Class).map((s) => s.name));

  function kindOf(type) {
    if (type.isUnion()) return { union: type.types.map(kindOf) };
    const flags = type.flags;
    if (flags & (ts.TypeFlags.Undefined | ts.TypeFlags.Void)) return 'undefined';
    if (flags & ts.TypeFlags.Null) return 'null';
    if (flags & (ts.TypeFlags.Any | ts.TypeFlags.Unknown)) return 'any';
    if (flags & ts.TypeFlags.BooleanLiteral) return { literal: type.intrinsicName === 'true' };
    if (type.isNumberLiteral() || type.isStringLiteral()) return { literal: type.value };
    if (flags & ts.TypeFlags.BooleanLike) return 'boolean';
    if (flags & ts.TypeFlags.NumberLike) return 'number';
    if (flags & ts.TypeFlags.StringLike) return 'string';
    if (checker.isArrayType(type)) return { array: kindOf(checker.getTypeArguments(type)[0]) };
    if (type.getCallSignatures().length > 0) return 'function';
    const symbol = type.getSymbol();
    if (symbol && (symbol.flags & ts.SymbolFlags.Class) && classNames.has(symbol.name)) {
      return { class: symbol.name };
    }
    const index = checker.getIndexInfosOfType(type).find((info) => info.keyType.flags & ts.TypeFlags.String);
    if (index) return { record: kindOf(index.type) };
    return {
      name: symbol ? symbol.name : undefined,
      object: checker.getPropertiesOfType(type).map((member) => ({
        name: member.name,
        optional: (member.flags & ts.SymbolFlags.Optional) !== 0,
        kind: kindOf(checker.getTypeOfSymbol(member)),
      })),
    };
  }

  function signatureOf(signature) {
    return {
      params: signature.getParameters().map((parameter) => {
        const declaration = parameter.valueDeclaration;
        return {
          name: parameter.name,
          kind: kindOf(checker.getTypeOfSymbol(parameter)),
          optional: checker.isOptionalParameter(declaration),
          rest: declaration.dotDotDotToken !== undefined,
        };
      }),
      result: kindOf(signature.getReturnType()),
    };
  }

  const isProtected = (declaration) => (ts.getCombinedModifierFlags(declaration) &
    (ts.ModifierFlags.Protected | ts.ModifierFlags.Private)) !== 0;

  const classes = {};
  const functions = {};
  for (const symbol of exported) {
    if (symbol.flags & ts.SymbolFlags.Function) {
      functions[symbol.name] = checker.getTypeOfSymbol(symbol).getCallSignatures().map(signatureOf);
      continue;
    }
    if (!(symbol.flags & ts.SymbolFlags.Class)) continue;
    // A class may be merged with an interface that brings members it shares with others.
    const declaration = symbol.declarations.find(ts.isClassDeclaration);
    const constructors = declaration.members.filter(ts.isConstructorDeclaration);
    const methods = {};
    const properties = {};
    for (const member of checker.getPropertiesOfType(checker.getDeclaredTypeOfSymbol(symbol))) {
      const kinds = member.declarations.map((d) => d.kind);
      const type = checker.getTypeOfSymbol(member);
      if (kinds.includes(ts.SyntaxKind.MethodDeclaration) ||
          kinds.includes(ts.SyntaxKind.MethodSignature)) {
        methods[member.name] = type.getCallSignatures().map(signatureOf);
      } else if (!kinds.every((kind) => kind === ts.SyntaxKind.SetAccessor)) {
        properties[member.name] = kindOf(type);
      }
    }
    classes[symbol.name] = {
      constructible: !constructors.some(isProtected),
      constructors: checker.getTypeOfSymbol(symbol).getConstructSignatures().map(signatureOf),
      methods,
      properties,
    };
  }
  return { classes, functions };
}

// Whether value is of kind; classes maps a class name to its constructor.
function matches(value, kind, classes) {
  if (kind === 'any') return true;
  if (typeof kind === 'string') return kind === 'null' ? value === null : typeof value === kind;
  if ('literal' in kind) return value === kind.literal;
  if (kind.union) return kind.union.some((member) => matches(value, member, classes));
  if (kind.array) return Array.isArray(value) && value.every((e) => matches(e, kind.array, classes));
  if (kind.class) return value instanceof classes[kind.class];
  const plain = typeof value === 'object' && value !== null && !Array.isArray(value) &&
    Object.getPrototypeOf(value) === Object.prototype;
  if (!plain) return false;
  if (kind.record) return Object.values(value).every((v) => matches(v, kind.record, classes));
  const declared = new Map(kind.object.map((member) => [member.name, member]));
  return Object.keys(value).every((name) => declared.has(name)) &&
    kind.object.every((member) => (member.name in value
      ? matches(value[member.name], member.kind, classes) : member.optional));
}

// A short text of a kind, for messages.
function describe(kind) {
  if (typeof kind === 'string') return kind;
  if ('literal' in kind) return JSON.stringify(kind.literal);
  if (kind.union) return kind.union.map(describe).join(' | ');
  if (kind.array) return `${describe(kind.array)}[]`;
  if (kind.class) return kind.class;
  if (kind.record) return `Record<string, ${describe(kind.record)}>`;
  return `{${kind.object.map((m) => `${m.name}${m.optional ? '?' : ''}: ${describe(m.kind)}`).join(', ')}}`;
}

// What a script value is, in the same words.
function kindOfValue(value, classes) {
  if (Array.isArray(value)) return `[${value.map((e) => kindOfValue(e, classes)).join(', ')}]`;
  if (typeof value === 'object' && value !== null) {
    const cls = Object.entries(classes).find(([, c]) => Object.getPrototypeOf(value) === c.prototype);
    return cls ? cls[0] : `{${Object.keys(value).join(', ')}}`;
  }
  return value === null ? 'null' : typeof value;
}

module.exports = { read, matches, describe, kindOfValue };
