// The web view's local storage, best effort: every value is JSON text under its
// key. A storage that is missing, switched off or full never stops the page.

function local_storage() {
  try {
    return globalThis.localStorage || null;
  } catch {
    return null;  // reading the property itself can throw where storage is off
  }
}

// The stored value of `key`, or `fallback` when it is missing, empty, not JSON,
// or the storage fails. The type is not compared here (see ui_settings.js).
export function read_local(key, fallback, storage = local_storage()) {
  try {
    const text = storage ? storage.getItem(key) : null;
    if (text == null || text === '') return fallback;
    return JSON.parse(text);
  } catch {
    return fallback;
  }
}

// Stores the JSON text of `value`; any failure is dropped and the caller's
// in-memory value stays in use.
export function write_local(key, value, storage = local_storage()) {
  try {
    if (storage) storage.setItem(key, JSON.stringify(value));
  } catch {
    // storage full or unavailable
  }
}


// Removes `key`; a failing storage is ignored as for writes.
export function remove_local(key, storage = local_storage()) {
  try {
    if (storage) storage.removeItem(key);
  } catch {
    // storage unavailable
  }
}
