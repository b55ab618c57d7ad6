// The page's modules import downwards only: every import in web/ is read,
// and the test fails on an import cycle, on an import that runs up the
// floors below (or across to another folder of the same floor), and on a
// module outside the declared folders. The floors are the README's. The
// page's parts are the other way round: a module reaches a group of
// `page_parts` only when it may not import it, so every use must name a group
// whose folder lies above the module's floor or beside it on the same floor,
// and every member of a group must be reached through the parts by some
// module (a member only imported is no part). The parts are reached one way,
// the import of `page_parts`: no module is handed them to reach a group.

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

// Each group of the page's parts and the folder whose piece fills it.
export const PART_FOLDERS = {
  library: 'library',
  player: 'player',
  panel: 'panel',
  pc: 'pc',
  updates: 'settings',
  settings: 'settings',
};

const IMPORT_STATEMENT = /\bimport\s*\{[^}]*\}\s*from\s*['"][^'"]+['"]/g;
const PART_USE = /\bpage_parts\b(?:\s*\.\s*([A-Za-z_$][\w$]*))?/g;

// The groups a module's text names as `page_parts.<group>`, once each, in
// order; "" stands for the parts taken whole (`const p = page_parts`), which
// would let a module reach any group.
export function part_uses_of(text) {
  const uses = new Set();
  for (const m of without_comments(text).replace(IMPORT_STATEMENT, '').matchAll(PART_USE)) uses.add(m[1] || '');
  return [...uses];
}

function read_part_uses(root, graph) {
  const uses = new Map();
  for (const module of graph.keys()) uses.set(module, part_uses_of(readFileSync(path.join(root, module), 'utf8')));
  return uses;
}

// Uses of the parts that should be imports: a group in the module's own
// folder or on a lower floor, the parts taken whole outside core/, and a
// group that does not exist.
export function part_faults(uses, floors) {
  const faults = [];
  for (const [module, groups] of uses) {
    const from = folder_of(module);
    for (const group of groups) {
      if (group === '') {
        if (from !== 'core') faults.push(`${module}: takes page_parts whole`);
        continue;
      }
      if (!Object.hasOwn(PART_FOLDERS, group)) {
        faults.push(`${module}: page_parts.${group} is no group`);
        continue;
      }
      const to = PART_FOLDERS[group];
      if (floors[to] > floors[from] || (floors[to] === floors[from] && to !== from)) continue;
      faults.push(`${module}: page_parts.${group} is ${to === from ? 'in its own folder' : `below ${from || 'web'}`}; import it`);
    }
  }
  return faults;
}

// The members a module's text reaches through the parts, as "group.member":
// `page_parts.<group>.<member>`, and `<name>.<member>` after `const <name> =
// page_parts.<group>`.
const MEMBER_USE = /\bpage_parts\s*\.\s*([A-Za-z_$][\w$]*)\s*\.\s*([A-Za-z_$][\w$]*)/g;
const GROUP_TAKEN = /\bconst\s+([A-Za-z_$][\w$]*)\s*=\s*page_parts\s*\.\s*([A-Za-z_$][\w$]*)\s*;/g;

export function member_uses_of(text) {
  const code = without_comments(text).replace(IMPORT_STATEMENT, '');
  const uses = new Set();
  for (const m of code.matchAll(MEMBER_USE)) uses.add(`${m[1]}.${m[2]}`);
  for (const [, name, group] of code.matchAll(GROUP_TAKEN)) {
    const member = new RegExp(`\\b${name.replace(/\$/g, '\\$')}\\s*\\.\\s*([A-Za-z_$][\\w$]*)`, 'g');
    for (const m of code.matchAll(member)) uses.add(`${group}.${m[1]}`);
  }
  return uses;
}

// The members of `parts` (group -> members) that no module reaches.
export function unreached_members(parts, uses) {
  const reached = new Set();
  for (const module_uses of uses.values()) for (const use of module_uses) reached.add(use);
  const unreached = [];
  for (const [group, members] of Object.entries(parts)) {
    for (const member of Object.keys(members)) if (!reached.has(`${group}.${member}`)) unreached.push(`${group}.${member}`);
  }
  return unreached;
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

test('the parts check: up and across pass; down, within a folder and the whole parts fail', () => {
  const planted = new Map([
    ['core/views.js', ['library', 'panel']],
    ['player/player.js', ['panel', 'library']],
    ['panel/book_panel.js', ['pc']],
    ['pc/tv_remote.js', ['panel', 'settings']],
    ['library/library_loading.js', ['library', 'player', 'settings']],
    ['settings/updates.js', ['player', 'settings', 'updates']],
    ['pc/sharing_section.js', ['']],
    ['core/parts.js', ['']],
    ['panel/x.js', ['sound']],
    ['main.js', ['library']],
  ]);
  assert.deepEqual(part_faults(planted, FLOORS), [
    'library/library_loading.js: page_parts.library is in its own folder; import it',
    'library/library_loading.js: page_parts.player is below library; import it',
    'settings/updates.js: page_parts.player is below settings; import it',
    'settings/updates.js: page_parts.settings is in its own folder; import it',
    'settings/updates.js: page_parts.updates is in its own folder; import it',
    'pc/sharing_section.js: takes page_parts whole',
    'panel/x.js: page_parts.sound is no group',
    'main.js: page_parts.library is below web; import it',
  ]);
});

test('the parts reader: calls, members taken, spaced dots; not imports or comments', () => {
  const rows = [
    ["import { page_parts } from '../core/parts.js';\npage_parts.panel.render_panel();", ['panel']],
    ['const player = page_parts.player;\nplayer.skip(5);', ['player']],
    ['page_parts\n  .library\n  .render_library();\npage_parts.library.poll_scan();', ['library']],
    ['// page_parts.player.skip(5)\n/* page_parts.pc */ x();', []],
    ['const { pc } = page_parts;', ['']],
    ['my_page_parts.player.skip(5);', []],
  ];
  for (const [text, want] of rows) assert.deepEqual(part_uses_of(text), want, text);
});

test('every use of the page\'s parts in web/ runs up the floors or across', () => {
  const graph = read_imports(WEB);
  const uses = read_part_uses(WEB, graph);
  assert.ok([...uses.values()].some((groups) => groups.length > 0), 'the parts are used');
  assert.deepEqual(part_faults(uses, FLOORS), []);
});

test('the members reader: direct uses, a group taken by name; not comments or imports', () => {
  const rows = [
    ['page_parts.panel.render_panel();\npage_parts . library . poll_scan();', ['panel.render_panel', 'library.poll_scan']],
    ['const player = page_parts.player;\nplayer.skip(5);\nif (player.has_book()) x();', ['player.skip', 'player.has_book']],
    ['// page_parts.pc.joined()\n/* page_parts.pc.poll_pc() */', []],
    ['parts.player.skip(5);\nconst p = parts.pc;\np.joined();', []],
    ['const p = page_parts.pc;\nother.joined();', []],
  ];
  for (const [text, want] of rows) assert.deepEqual([...member_uses_of(text)].sort(), want.sort(), text);
  const planted = new Map([['a.js', new Set(['player.skip'])], ['b.js', new Set(['pc.joined'])]]);
  assert.deepEqual(unreached_members({ player: { skip() {}, pause() {} }, pc: { joined() {} } }, planted), ['player.pause']);
});

test('every member of the page\'s parts is reached through the parts by some module', async () => {
  const { absent_parts } = await import('../../../web/core/parts.js');
  const graph = read_imports(WEB);
  const uses = new Map([...graph.keys()].map((module) => [module, member_uses_of(readFileSync(path.join(WEB, module), 'utf8'))]));
  assert.deepEqual(unreached_members(absent_parts(), uses), []);
});

// The groups a module's text reaches through parts it was handed
// (`parts.<group>`, not `page_parts.<group>`), once each, in order; a list
// that happens to be named `parts` is none.
const HANDED_USE = /(?<![\w$])parts\s*\.\s*([A-Za-z_$][\w$]*)/g;

export function handed_uses_of(text) {
  const uses = new Set();
  for (const m of without_comments(text).replace(IMPORT_STATEMENT, '').matchAll(HANDED_USE)) {
    if (Object.hasOwn(PART_FOLDERS, m[1])) uses.add(m[1]);
  }
  return [...uses];
}

test('the handed parts reader: a group of parts handed in; not page_parts, other names, a list or comments', () => {
  const rows = [
    ['export function install_keys(parts) {\n  parts.player.skip(5);\n}', ['player']],
    ['const player = parts . player;\nparts.panel.close_panel();', ['player', 'panel']],
    ['page_parts.player.skip(5);\nmy_parts.panel.x();\n$parts.pc.y();', []],
    ["const parts = [];\nparts.push('a');\nparts.join(' ');", []],
    ['// parts.player.skip(5)\n/* parts.pc */', []],
  ];
  for (const [text, want] of rows) assert.deepEqual(handed_uses_of(text), want, text);
});

test('no module in web/ reaches the page\'s parts through parts handed to it', () => {
  const graph = read_imports(WEB);
  const handed = [...graph.keys()]
    .map((module) => [module, handed_uses_of(readFileSync(path.join(WEB, module), 'utf8'))])
    .filter(([, groups]) => groups.length)
    .map(([module, groups]) => `${module}: ${groups.map((g) => `parts.${g}`).join(', ')}`);
  assert.deepEqual(handed, []);
});
