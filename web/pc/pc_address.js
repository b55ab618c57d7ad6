// The PC address a person types into the PC finder: four groups of one to
// three digits joined by full stops, optionally ":" and a port. The numbers
// are not range-checked here; the client refuses what can't be an address
// ("bad address", or the argument check for a port above 65535), and that
// text then shows as the finder's status line.

const ADDRESS = /^(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})(?::(\d+))?$/;
const DEFAULT_PORT = 47822;

// The join target of `typed` ({ip, port, name}, the name being the address as
// typed), or null when the text is not an address. Only ASCII digits count.
export function read_pc_address(typed) {
  const found = ADDRESS.exec(String(typed == null ? '' : typed).trim());
  if (!found) return null;
  const ip = found[1];
  return { ip, port: found[2] === undefined ? DEFAULT_PORT : Number(found[2]), name: ip };
}
