// The client's documents, read from its source, against the schema.
import test from 'node:test';
import assert from 'node:assert/strict';
import { parse, validate } from 'graphql';
import { schema } from '../src/server.js';
import { readClientDocuments } from '../test_support/backend.js';

const docs = readClientDocuments();

test('the client source yields its documents', () => {
  assert.ok(Object.keys(docs).length > 0, 'no document found in documents.h');
});

for (const [name, source] of Object.entries(docs)) {
  test(`the client document "${name}" is valid against the schema`, () => {
    const errors = validate(schema, parse(source));
    assert.deepEqual(
      errors.map((e) => e.message),
      [],
    );
  });
}

test('every query and mutation of the schema is one the client sends', () => {
  const used = new Set();
  for (const source of Object.values(docs)) {
    for (const def of parse(source).definitions) {
      for (const sel of def.selectionSet.selections) used.add(`${def.operation}.${sel.name.value}`);
    }
  }
  const offered = [
    ...Object.keys(schema.getQueryType().getFields()).map((f) => `query.${f}`),
    ...Object.keys(schema.getMutationType().getFields()).map((f) => `mutation.${f}`),
  ];
  assert.deepEqual(offered.filter((f) => !used.has(f)), []);
  assert.deepEqual([...used].filter((f) => !offered.includes(f)), []);
});

test('the records offer no field for the sync target authentication header', () => {
  const fields = Object.keys(schema.getType('SyncTarget').getFields());
  assert.ok(!fields.some((f) => /auth/i.test(f)), fields.join(', '));
});
