// URLs of local files (audio files and cover pictures) for the web view.

import { convert_file_src } from './bridge.js';

// The URL under which the web view loads the file at `path`, or null when
// there is none (no path, or the shell's file server is not running). Never
// give an element a src of "": the engine would load the page itself.
export function file_url(path) {
  if (typeof path !== 'string' || path === '') return null;
  const url = convert_file_src(path);
  return url === '' ? null : url;
}
