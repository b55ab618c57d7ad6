// The program's version, from the shell's app operations. Their small module is
// a file of its own, loaded the first time the version is asked for.

export function app_version() {
  return import('./app-Dgz9HyS6.js').then((ops) => ops.getVersion());
}
