// The shell's page-side app operations, served as their own small module
// (/assets/app-Dgz9HyS6.js) and loaded by the page only when it needs them.

export function getVersion() {
  return window.__TAVRO__.invoke('plugin:app|version');
}
