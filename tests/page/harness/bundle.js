// Page bundles for tests, made from web/ with the same bundler as the build.
// A bundle runs as a classic script inside a jsdom window (an IIFE). The one
// dynamic import of the page, the shell's app-operations module, becomes a
// call of `window.__load_app_module`, which the page harness provides.

import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const ESBUILD = process.env.TAVRO_ESBUILD || 'esbuild';
const APP_IMPORT = 'import("./app-Dgz9HyS6.js")';
const made = new Map();

export const WEB = fileURLToPath(new URL('../../../web/', import.meta.url));
export const TEST_ENTRY = fileURLToPath(new URL('./test_entry.js', import.meta.url));

export function bundle(entry, { global_name } = {}) {
  const key = `${entry}|${global_name || ''}`;
  if (made.has(key)) return made.get(key);
  const args = [entry, '--bundle', '--format=iife', '--log-level=warning', '--external:./app-Dgz9HyS6.js'];
  if (global_name) args.push(`--global-name=${global_name}`);
  const text = execFileSync(ESBUILD, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  const script = text.split(APP_IMPORT).join('window.__load_app_module()');
  made.set(key, script);
  return script;
}

export function app_module_bundle() {
  return bundle(WEB + 'app_operations.js', { global_name: '__tavro_app_module' });
}
