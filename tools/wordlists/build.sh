#!/usr/bin/env bash
# Builds assets/words/dictionary_{EN,FR,RU}.txt from Debian's word lists and
# spelling dictionaries.  Same packages in, same bytes out: run it again after
# a package upgrade and review the diff.
#
#   bash tools/wordlists/build.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/assets/words"

packages=(scowl hunspell-fr-classical hunspell-ru hunspell python3)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}" >&2
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
    apt_install() {
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y --no-install-recommends "${missing[@]}"
    }
    # A fresh machine may have no package lists yet: fetch them once and retry.
    apt_install || { "${sudo[@]}" apt-get update && apt_install; }
fi

scowl=/usr/share/dict/scowl
fr_dic=/usr/share/hunspell/fr_FR.dic
fr_aff=/usr/share/hunspell/fr_FR.aff
ru_dic=/usr/share/hunspell/ru_RU.dic
for f in "$scowl/english-words.10" "$fr_dic" "$fr_aff" "$ru_dic"; do
    [[ -e $f ]] || { echo "missing $f" >&2; exit 1; }
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
py() { python3 -B "$@"; }

# English: SCOWL plain-word lists up to size 60, in all three spellings.
# Proper names, upper-case words, abbreviations and contractions live in
# other SCOWL files and are simply not read.
en_files=()
for variety in english american british; do
    for size in 10 20 35 40 50 55 60; do
        en_files+=("$scowl/$variety-words.$size")
    done
done
cat "${en_files[@]}" | py "$here/wordtool.py" finish EN "$here/denylist_EN.txt" "$here/denyprefix_EN.txt" \
    > "$tmp/dictionary_EN.txt"

# French: every inflected form the dictionary knows, confirmed by hunspell
# itself (-G prints only accepted words).  An empty personal dictionary keeps
# ~/.hunspell_* files out of the result.
: > "$tmp/empty.dic"
py "$here/fr_expand.py" "$fr_dic" "$fr_aff" "$here/exclude_FR.txt" > "$tmp/fr_forms.tsv"
cut -f2 "$tmp/fr_forms.tsv" \
    | LC_ALL=C.UTF-8 hunspell -i UTF-8 -d "${fr_dic%.dic}" -p "$tmp/empty.dic" -G \
    > "$tmp/fr_accepted.txt"
# Keep forms hunspell accepts and that have at least one ordinary reading.
awk -F'\t' 'NR == FNR { ok[$0] = 1; next } $1 == "C" && ($2 in ok) { print $2 }' \
    "$tmp/fr_accepted.txt" "$tmp/fr_forms.tsv" \
    | py "$here/wordtool.py" finish FR "$here/denylist_FR.txt" "$here/denyprefix_FR.txt" > "$tmp/dictionary_FR.txt"

# Russian: headwords only; the inflected forms would triple the list.
py "$here/wordtool.py" ru-heads "$ru_dic" "$here/abbrev_RU.txt" \
    | py "$here/wordtool.py" finish RU "$here/denylist_RU.txt" "$here/denyprefix_RU.txt" > "$tmp/dictionary_RU.txt"

# Check before replacing the shipped files.
check() {
    local file=$1 pattern=$2 first=$3
    if LC_ALL=C.UTF-8 grep -qvxP "$pattern" "$file"; then
        echo "$file: line outside $pattern" >&2; return 1
    fi
    LC_ALL=C sort -c -u "$file" || { echo "$file: not strictly sorted" >&2; return 1; }
    [[ $(head -n 1 "$file") == "$first"* ]] || { echo "$file: bad first word" >&2; return 1; }
    [[ -z $(tail -c 1 "$file") ]] || { echo "$file: no final newline" >&2; return 1; }
    if grep -q $'\r' "$file"; then echo "$file: CR found" >&2; return 1; fi
}
check "$tmp/dictionary_EN.txt" '[a-z]{2,12}' a
check "$tmp/dictionary_FR.txt" '[a-z]{2,12}' a
check "$tmp/dictionary_RU.txt" '[а-я]{2,12}' а

dpkg-query -W -f='package ${Package} ${Version}\n' scowl hunspell-fr-classical hunspell-ru hunspell
for lang in EN FR RU; do
    mv "$tmp/dictionary_$lang.txt" "$out/dictionary_$lang.txt"
    printf '%s: %d words, %d bytes\n' "dictionary_$lang.txt" \
        "$(wc -l < "$out/dictionary_$lang.txt")" "$(wc -c < "$out/dictionary_$lang.txt")"
done
