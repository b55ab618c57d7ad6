// The page's modules import downwards only: every import in web/ is read,
// and the test fails on an import cycle, on an import that runs up the
// floors below (or across to another folder of the same floor), and on a
// module outside the declared folders. The floors are the README's.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const WEB = fileURLToPath(new URL('../../../web/', import.meta.url));

// Folder (web/ itself is "") to floor; higher floors may import lower ones.
export const FLOORS = {
  core: 0,
  player: 1,
  library: 2,
  panel: 3,
  pc: 3,
  settings: 4,
  '': 5,
};

// The shell's app-operations module: its own bundle, loaded at run time.
const OUTSIDE = new Set(['./app-Dgz9HyS6.js']);

const IMPORT = /\b(?:import|export)\s[^'"`;]*?\bfrom\s*['"]([^'"]+)['"]|\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)|\bimport\s+['"]([^'"]+)['"]/g;

function without_comments(text) {
  return text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:\\])\/\/.*$/gm, '$1');
}

// Module path (relative to web/, with "/") to the modules it imports.
function read_imports(root) {
  const graph = new Map();
  const walk = (dir) => {
    for (const entry of readdirSync(path.join(root, dir), { withFileTypes: true })) {
      const rel = dir ? `${dir}/${entry.name}` : entry.name;
      if (entry.isDirectory()) walk(rel);
      else if (entry.name.endsWith('.js')) graph.set(rel, []);
    }
  };
  walk('');
  for (const [module, targets] of graph) {
    const text = without_comments(readFileSync(path.join(root, module), 'utf8'));
    for (const m of text.matchAll(IMPORT)) {
      const spec = m[1] || m[2] || m[3];
      if (OUTSIDE.has(spec)) continue;
      targets.push(path.posix.normalize(path.posix.join(path.posix.dirname(module), spec)));
    }
  }
  return graph;
}

const folder_of = (module) => (module.includes('/') ? module.slice(0, module.indexOf('/')) : '');

// Every cycle's modules, one list per strongly connected group of two or more
// (or one that imports itself).
export function import_cycles(graph) {
  let next = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const on_stack = new Set();
  const cycles = [];
  const visit = (v) => {
    index.set(v, next);
    low.set(v, next);
    next += 1;
    stack.push(v);
    on_stack.add(v);
    for (const w of graph.get(v) || []) {
      if (!graph.has(w)) continue;
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (on_stack.has(w)) {
        low.set(v, Math.min(low.get(v), index.get(w)));
      }
    }
    if (low.get(v) !== index.get(v)) return;
    const group = [];
    let w;
    do {
      w = stack.pop();
      on_stack.delete(w);
      group.push(w);
    } while (w !== v);
    if (group.length > 1 || (graph.get(v) || []).includes(v)) cycles.push(group.sort());
  };
  for (const v of graph.keys()) if (!index.has(v)) visit(v);
  return cycles;
}

// Imports against the floors: "a -> b" for each, with the reason.
export function floor_faults(graph, floors) {
  const faults = [];
  for (const [module, targets] of graph) {
    const from = folder_of(module);
    if (!Object.hasOwn(floors, from)) {
      faults.push(`${module}: not in a declared folder`);
      continue;
    }
    for (const target of targets) {
      const to = folder_of(target);
      if (!graph.has(target)) faults.push(`${module} -> ${target}: no such module`);
      else if (to === from) continue;
      else if (!Object.hasOwn(floors, to)) faults.push(`${module} -> ${target}: not in a declared folder`);
      else if (floors[to] >= floors[from]) faults.push(`${module} -> ${target}: ${to || 'web'} is not below ${from || 'web'}`);
    }
  }
  return faults;
}

test('the checks catch a cycle and an import that runs up', () => {
  const planted = new Map([
    ['core/a.js', ['core/b.js']],
    ['core/b.js', ['core/c.js']],
    ['core/c.js', ['core/a.js']],
    ['core/d.js', ['player/p.js']],
    ['player/p.js', ['core/d.js']],
    ['player/q.js', ['player/q.js']],
    ['panel/x.js', ['pc/y.js', 'player/p.js']],
    ['pc/y.js', []],
  ]);
  assert.deepEqual(import_cycles(planted).sort(), [
    ['core/a.js', 'core/b.js', 'core/c.js'], ['core/d.js', 'player/p.js'], ['player/q.js'],
  ]);
  assert.deepEqual(floor_faults(planted, FLOORS), [
    'core/d.js -> player/p.js: player is not below core',
    'panel/x.js -> pc/y.js: pc is not below panel',
  ]);
});

test('web/ has no import cycle', () => {
  const cycles = import_cycles(read_imports(WEB));
  assert.deepEqual(cycles, [], cycles.map((c) => c.join(' <-> ')).join('\n'));
});

test('every import in web/ runs down the floors, within a folder, or to a module that exists', () => {
  const graph = read_imports(WEB);
  assert.ok(graph.size > 50, `read ${graph.size} modules`);
  assert.deepEqual(floor_faults(graph, FLOORS), []);
});
