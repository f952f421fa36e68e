#!/usr/bin/env python3
"""Shared steps of the word-list build (standard library only).

  wordtool.py ru-heads DIC [ABBREV_FILE]  headwords of a Hunspell .dic, no expansion
  wordtool.py finish LANG DENYLIST DENYPREFIX
                                          stdin words -> final list on stdout

`finish` folds, filters, removes deny-listed words (DENYLIST: exact words;
DENYPREFIX: stems, every word starting with one goes), deduplicates and sorts
by code point, so the output does not depend on the caller's locale.
"""

import re
import sys
import unicodedata

FR_FOLD = str.maketrans({
    "à": "a", "â": "a", "ä": "a",
    "é": "e", "è": "e", "ê": "e", "ë": "e",
    "î": "i", "ï": "i",
    "ô": "o", "ö": "o",
    "ù": "u", "û": "u", "ü": "u",
    "ÿ": "y", "ç": "c",
    "œ": "oe", "æ": "ae",
})
RU_FOLD = str.maketrans({"ё": "е"})

LANGS = {
    # letters allowed after folding, the vowels a real word needs, the fold
    "EN": ("[a-z]", "[aeiouy]", None),
    "FR": ("[a-z]", "[aeiouy]", FR_FOLD),
    "RU": ("[а-я]", "[аеиоуыэюя]", RU_FOLD),
}
MIN_LEN, MAX_LEN = 2, 12


def read_dic_text(path):
    """Read a .dic in the encoding named by the SET line of its .aff."""
    aff = re.sub(r"\.dic$", ".aff", path)
    enc = "UTF-8"
    with open(aff, "rb") as f:
        for raw in f:
            m = re.match(rb"SET\s+(\S+)", raw)
            if m:
                enc = m.group(1).decode("ascii")
                break
    with open(path, "rb") as f:
        return f.read().decode(enc)


def load_words(path):
    words = set()
    if not path:
        return words
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                words.add(unicodedata.normalize("NFC", line))
    return words


def ru_heads(dic_path, abbrev_path=None):
    abbrevs = load_words(abbrev_path)
    lines = read_dic_text(dic_path).splitlines()
    out = sys.stdout
    for line in lines[1:]:  # first line is the entry count
        entry = line.strip()
        if not entry:
            continue
        word, slash, _flags = entry.partition("/")
        word = unicodedata.normalize("NFC", word.split()[0])
        # Capitalised entries are names and places; bare listed entries are
        # abbreviations ("сокр", "табл") that the dictionary keeps for spelling.
        if word[:1].isupper():
            continue
        if not slash and word in abbrevs:
            continue
        out.write(word + "\n")


def load_plain(path, allowed, what):
    """One entry per line, already in the list's alphabet (so folded)."""
    entries = set()
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            entry = line.rstrip("\n")
            if not entry:
                continue
            if not allowed.fullmatch(entry):
                sys.exit(f"{path}:{n}: {what} {entry!r} is not lower-case letters of the list")
            entries.add(entry)
    return entries


def finish(lang, deny_path, prefix_path):
    letter, vowels, fold = LANGS[lang]
    allowed = re.compile(f"{letter}{{{MIN_LEN},{MAX_LEN}}}")
    vowel = re.compile(vowels)
    letters = re.compile(letter + "+")
    exact = load_plain(deny_path, letters, "word")
    prefixes = tuple(sorted(load_plain(prefix_path, letters, "prefix")))
    words = set()
    for line in sys.stdin.buffer:
        w = unicodedata.normalize("NFC", line.decode("utf-8", "replace").strip())
        if fold:
            w = w.translate(fold)
        # Words are taken as listed: anything with capitals, apostrophes,
        # hyphens, digits or letters outside the alphabet is dropped, not fixed.
        if not allowed.fullmatch(w) or not vowel.search(w):
            continue
        if w in exact or (prefixes and w.startswith(prefixes)):
            continue
        words.add(w)
    out = sys.stdout.buffer
    # Python compares str by code point, which is the order the game expects.
    out.write("".join(w + "\n" for w in sorted(words)).encode("utf-8"))


def main():
    # Bytes out must not depend on the caller's locale.
    sys.stdout.reconfigure(encoding="utf-8", newline="\n")
    if len(sys.argv) >= 3 and sys.argv[1] == "ru-heads":
        ru_heads(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
    elif len(sys.argv) == 5 and sys.argv[1] == "finish" and sys.argv[2] in LANGS:
        finish(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
