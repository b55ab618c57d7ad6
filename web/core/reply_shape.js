// Tests of what a command reply holds: replies come from the native side
// and the PC, so the page checks their shape before it reads them.

export const is_object = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// A field as text; absent or null fields read as empty.
export const text_of = (v) => (v == null ? '' : String(v));
