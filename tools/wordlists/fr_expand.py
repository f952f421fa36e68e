#!/usr/bin/env python3
"""Expand a Hunspell dictionary that uses two-character flags (FLAG long).

The stock `unmunch` reads flags one character at a time, so on the French
dictionary it invents forms and misses others.  This reads the .aff/.dic
itself, applies suffixes (including suffixes chained through continuation
classes) and the few prefixes that do not add an elided article, and prints
one candidate form per line.  The caller still runs the result through
`hunspell -G`, so over-generation here is harmless; under-generation is not.

Usage: fr_expand.py DIC AFF [EXCLUDE_FILE] > forms.txt

Dropped at the source, because they are not words a player should find:
  - capitalised entries and entries tagged as names (po:npr, po:prn, po:patr),
  - symbols and abbreviations: KEEPCASE entries, unit symbols (flag "U."),
    prefix/suffix fragments (po:pfx, po:sfx), known-bad forms (po:err),
    and the invariable entries listed in EXCLUDE_FILE (abbreviations and
    Latin words that only occur inside locutions),
  - forms whose every reading is an imperfect subjunctive (po:simp) or a
    first/second-person simple past (po:ipsi with 1sg/2sg/1pl/2pl): they
    bloat the list with forms nobody plays.  Third-person simple past stays
    ("fut", "dirent"): it is the everyday narrative tense of written French.
"""

import re
import sys
import unicodedata

SUBJ_IMPERFECT = re.compile(r"\bpo:simp\b")
SIMPLE_PAST = re.compile(r"\bpo:ipsi\b")
THIRD_PERSON = re.compile(r"\bpo:3(sg|pl)\b")
DROP_TAGS = re.compile(r"\bpo:(npr|prn|patr|pfx|sfx|err)\b")
UNIT_SYMBOL_FLAG = "U."
APOSTROPHES = ("'", "\u2019")


def read_text(path):
    raw = open(path, "rb").read()
    # The SET line names the file encoding; default to UTF-8 when absent.
    m = re.search(rb"^SET\s+(\S+)", raw, re.M)
    enc = m.group(1).decode("ascii") if m else "UTF-8"
    return raw.decode(enc)


def split_flags(s, mode):
    if mode == "long":
        return [s[i:i + 2] for i in range(0, len(s) - 1, 2)]
    if mode == "num":
        return [f for f in s.split(",") if f]
    return list(s)


def condition_regex(cond, suffix):
    """Turn a Hunspell affix condition into an anchored regex."""
    if cond == ".":
        return None
    out = []
    i = 0
    while i < len(cond):
        c = cond[i]
        if c == "[":
            j = cond.index("]", i)
            body = cond[i + 1:j]
            neg = body.startswith("^")
            if neg:
                body = body[1:]
            out.append("[" + ("^" if neg else "") + "".join(re.escape(x) for x in body) + "]")
            i = j + 1
        elif c == ".":
            out.append(".")
            i += 1
        else:
            out.append(re.escape(c))
            i += 1
    pat = "".join(out)
    return re.compile(pat + r"\Z" if suffix else r"\A" + pat)


class Rule:
    __slots__ = ("strip", "add", "cont", "cond", "morph", "cross")

    def __init__(self, strip, add, cont, cond, morph, cross):
        self.strip, self.add, self.cont = strip, add, cont
        self.cond, self.morph, self.cross = cond, morph, cross


def parse_aff(text):
    mode = "char"
    opts = {}
    sfx, pfx = {}, {}
    headers = {}
    for line in text.splitlines():
        parts = line.split()
        if not parts or parts[0].startswith("#"):
            continue
        key = parts[0]
        if key == "FLAG" and len(parts) > 1:
            mode = parts[1]
        elif key in ("NEEDAFFIX", "KEEPCASE", "FORBIDDENWORD", "CIRCUMFIX") and len(parts) > 1:
            opts[key] = parts[1]
        elif key in ("SFX", "PFX") and len(parts) >= 4:
            flag = parts[1]
            if (key, flag) not in headers and parts[2] in ("Y", "N") and len(parts) == 4:
                headers[(key, flag)] = parts[2] == "Y"
                continue
            strip = "" if parts[2] == "0" else parts[2]
            add = parts[3]
            cont = []
            if "/" in add:
                add, c = add.split("/", 1)
                cont = split_flags(c, mode)
            if add == "0":
                add = ""
            cond = parts[4] if len(parts) > 4 else "."
            morph = " ".join(parts[5:])
            rule = Rule(strip, add, frozenset(cont),
                        condition_regex(cond, key == "SFX"), morph,
                        headers.get((key, flag), False))
            (sfx if key == "SFX" else pfx).setdefault(flag, []).append(rule)
    return mode, opts, sfx, pfx


def apply_sfx(word, r):
    if r.strip and not word.endswith(r.strip):
        return None
    if r.cond is not None and not r.cond.search(word):
        return None
    return word[:len(word) - len(r.strip)] + r.add


def apply_pfx(word, r):
    if r.strip and not word.startswith(r.strip):
        return None
    if r.cond is not None and not r.cond.search(word):
        return None
    return r.add + word[len(r.strip):]


def is_rare(morph):
    if SUBJ_IMPERFECT.search(morph):
        return True
    return bool(SIMPLE_PAST.search(morph)) and not THIRD_PERSON.search(morph)


def main():
    # Bytes out must not depend on the caller's locale.
    sys.stdout.reconfigure(encoding="utf-8", newline="\n")
    dic_path, aff_path = sys.argv[1], sys.argv[2]
    excluded = set()
    if len(sys.argv) > 3:
        for line in open(sys.argv[3], encoding="utf-8"):
            line = line.strip()
            if line and not line.startswith("#"):
                excluded.add(unicodedata.normalize("NFC", line))

    mode, opts, sfx, pfx = parse_aff(read_text(aff_path))
    needaffix = opts.get("NEEDAFFIX")
    keepcase = opts.get("KEEPCASE")
    forbidden = opts.get("FORBIDDENWORD")

    # Prefixes that only glue an elided article or conjunction on ("l'", "qu'")
    # can never yield a plain word, so they are skipped outright.
    pfx = {f: [r for r in rules if not any(a in r.add for a in APOSTROPHES)]
           for f, rules in pfx.items()}
    pfx = {f: rules for f, rules in pfx.items() if rules}

    common, rare = set(), set()

    def emit(form, morph, cont):
        if needaffix and needaffix in cont:
            return
        (rare if is_rare(morph) else common).add(form)

    lines = read_text(dic_path).splitlines()
    for line in lines[1:]:
        if not line.strip() or line[0] in " \t":
            continue
        fields = line.split()
        head = fields[0]
        morph = " ".join(fields[1:])
        word, _, fl = head.partition("/")
        flags = set(split_flags(fl, mode))
        if not word or word[0].isupper() or DROP_TAGS.search(morph):
            continue
        if keepcase in flags or forbidden in flags or UNIT_SYMBOL_FLAG in flags:
            continue
        if word in excluded and not any(f in sfx for f in flags):
            continue

        if needaffix not in flags:
            emit(word, morph, ())
        for f in flags:
            for r in sfx.get(f, ()):
                w1 = apply_sfx(word, r)
                if w1 is None:
                    continue
                m1 = morph + " " + r.morph
                emit(w1, m1, r.cont)
                # Chained suffixes hang off the first suffix's continuation class.
                for f2 in r.cont:
                    for r2 in sfx.get(f2, ()):
                        w2 = apply_sfx(w1, r2)
                        if w2 is not None:
                            emit(w2, m1 + " " + r2.morph, r2.cont)
                if r.cross:
                    for pf in flags | r.cont:
                        for p in pfx.get(pf, ()):
                            if p.cross:
                                w3 = apply_pfx(w1, p)
                                if w3 is not None:
                                    emit(w3, m1 + " " + p.morph, p.cont | r.cont)
        for f in flags:
            for p in pfx.get(f, ()):
                w1 = apply_pfx(word, p)
                if w1 is None:
                    continue
                m1 = morph + " " + p.morph
                emit(w1, m1, p.cont)
                # A prefix's continuation class may license suffixes of its own.
                sflags = set(p.cont)
                if p.cross:
                    sflags |= flags
                for f2 in sflags:
                    for r in sfx.get(f2, ()):
                        if f2 in flags and not r.cross and f2 not in p.cont:
                            continue
                        w2 = apply_sfx(w1, r)
                        if w2 is not None:
                            emit(w2, m1 + " " + r.morph, r.cont)

    out = sys.stdout
    # Tag every form: "C" if at least one reading is an ordinary form, "R" if
    # every reading is a rare tense.  Sorted so the output is reproducible.
    for form in sorted(common | rare):
        out.write(("C" if form in common else "R") + "\t" + form + "\n")


if __name__ == "__main__":
    main()
