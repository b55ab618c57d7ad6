// The locale of every text comparison, resolved once per page.
//
// Under LANG=C the web view reports navigator.language "C": a collator built
// from it throws, and the default collator compares case by case and puts "~"
// after the letters. POSIX variants ("posix", "en-US-u-va-posix") compare the
// same way. The page therefore takes the browser's locale only when Intl knows
// it and it is not a POSIX variant, and "en" otherwise.

export function resolve_locale(language, intl = Intl) {
  try {
    const [tag] = intl.getCanonicalLocales(language);
    if (!tag || /(^|-)posix(-|$)/i.test(tag)) return 'en';
    return intl.Collator.supportedLocalesOf([tag]).length ? tag : 'en';
  } catch {
    return 'en';  // not a language tag at all, such as "C" or "C.UTF-8"
  }
}

let resolved = null;
const collators = new Map();

export function page_locale() {
  if (resolved === null) {
    resolved = resolve_locale(globalThis.navigator ? navigator.language : undefined);
  }
  return resolved;
}

// A collator of the page's locale, made once per set of options and reused:
// building one costs far more than a comparison.
export function collator({ numeric = false, sensitivity = 'base' } = {}) {
  const key = `${numeric}|${sensitivity}`;
  let made = collators.get(key);
  if (!made) {
    made = new Intl.Collator(page_locale(), { numeric, sensitivity });
    collators.set(key, made);
  }
  return made;
}
