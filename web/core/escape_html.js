// Escaping for markup. Views are drawn as markup text, so every text from the
// library, the native side, the PC or the person goes through the `html` tag:
// each value put into the template is escaped unless it is markup the page
// built itself (`raw`, an `html` result, or an array of those).

const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// Safe inside element text and inside single- or double-quoted attributes.
function escape_html(value) {
  if (value == null) return '';
  return String(value).replace(/[&<>"']/g, (c) => ENTITIES[c]);
}

class Markup {
  constructor(text) {
    this.text = text;
  }
  toString() {
    return this.text;
  }
}

// Markup that was already built by the page; never wrap outside text in it.
export const raw = (text) => new Markup(String(text));

function piece(value) {
  if (value instanceof Markup) return value.text;
  if (Array.isArray(value)) return value.map(piece).join('');
  return escape_html(value);
}

export function html(strings, ...values) {
  let out = strings[0];
  for (let i = 0; i < values.length; i++) out += piece(values[i]) + strings[i + 1];
  return new Markup(out);
}

// A name from a file, a folder, a tag or the network, isolated from the text
// around it, in the direction of its own letters: a right-to-left title shows
// as written, and a direction mark inside a name cannot reorder what stands
// beside it.
export const isolated = (value) => html`<bdi>${value}</bdi>`;
