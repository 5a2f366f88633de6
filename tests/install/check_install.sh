#!/usr/bin/env bash
# check_install.sh BUILD_DIR SOURCE_DIR MIME_PROBE VERSION ICON_COMPARE
# Installs the build into a temporary prefix and checks every installed file: the programs
# run, the desktop entry, the AppStream description, the MIME type and its matching, the
# icons, the manual pages, the shell completion, the licence and the changelog.
set -uo pipefail
build=$1 source=$2 probe=$3 version=$4 icon_compare=$5
. "$(dirname "$0")/lib.sh"
make_scratch

install_into_scratch "$build"
share=$prefix/share
mkdir -p "$scratch/home"

# have TOOL PACKAGE CHECKS: whether TOOL is there. The tools asked for here come with
# `scripts/setup.sh --tests`, so a missing one is a failure that names it, never a check
# skipped unseen.
have() {
    command -v "$1" >/dev/null && return 0
    fail "$1 (Debian package $2, installed by scripts/setup.sh --tests) is needed to check $3"
    return 1
}

# Everything installed is accounted for: nothing missing, nothing unexpected.
icon_sizes=(16 22 24 32 48 64 128 256)
app_id=invalid.kestrelmoor.tallowmere
expected=(
    bin/tallowmere bin/tallowmere-cli
    share/tallowmere/atoms-verified.tsv
    share/tallowmere/translations/tallowmere_de.qm share/tallowmere/translations/tallowmere_fr.qm
    share/applications/$app_id.desktop
    share/metainfo/$app_id.metainfo.xml
    share/doc/tallowmere/copyright share/doc/tallowmere/changelog.gz
    share/doc/tallowmere-cli/copyright share/doc/tallowmere-cli/changelog.gz
    share/icons/hicolor/scalable/apps/tallowmere.svg
    share/lintian/overrides/tallowmere share/lintian/overrides/tallowmere-cli
    share/mime/packages/tallowmere.xml
    share/bash-completion/completions/tallowmere-cli
    share/man/man1/tallowmere.1.gz share/man/man1/tallowmere-cli.1.gz
)
for size in "${icon_sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/tallowmere.png"); done
for schema in "$source"/schema/*.schema.json; do expected+=("share/tallowmere/schema/${schema##*/}"); done
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ $actual == "$wanted" ]] || fail "installed files differ from the expected list:
$(diff <(echo "$wanted") <(echo "$actual"))"

check_programs "$prefix/bin" "$version"

cmp -s "$source/data/atoms-verified.tsv" "$share/tallowmere/atoms-verified.tsv" ||
    fail "the installed atom-name file differs from data/atoms-verified.tsv"
for schema in "$source"/schema/*.schema.json; do
    cmp -s "$schema" "$share/tallowmere/schema/${schema##*/}" || fail "the installed ${schema##*/} differs from schema/"
done

# The desktop entry starts the installed program on a file, with our icon and file type.
desktop=$share/applications/$app_id.desktop
if have desktop-file-validate desktop-file-utils "the desktop entry"; then
    report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
    [[ -z $report ]] || fail "desktop-file-validate warns: $report"
fi
grep -qx 'Type=Application' "$desktop" || fail "the desktop entry is not Type=Application"
grep -qx 'Exec=tallowmere %f' "$desktop" || fail "the desktop entry does not run 'tallowmere %f'"
grep -qx 'Icon=tallowmere' "$desktop" || fail "the desktop entry does not use the tallowmere icon"
grep -qx 'MimeType=application/x-aoldb;' "$desktop" || fail "the desktop entry does not open application/x-aoldb"

# The menu entry speaks German and French as the window does.
for lang in de fr; do
    for key in Name GenericName Comment Keywords; do
        grep -q "^$key\[$lang\]=." "$desktop" || fail "the desktop entry has no $key[$lang]"
    done
done

# Menu categories a database inspector belongs to.
grep -qx 'Categories=Office;Database;Qt;' "$desktop" || fail "the desktop entry's categories are $(grep '^Categories=' "$desktop")"

# The AppStream description: valid together with the desktop entry it names, and telling
# the same id, programs, file type and version as the rest of the install.
metainfo=$share/metainfo/$app_id.metainfo.xml
if have appstreamcli appstream "the AppStream description"; then
    # validate-tree checks the description against the installed desktop entry as well.
    report=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) || fail "appstreamcli validate-tree: $report"
fi
# (A missing description file is already a failure of the file list above.)
if have xmllint libxml2-utils "the AppStream id, licence, binaries, file type and version" && [[ -f $metainfo ]]; then
    xpath() { xmllint --xpath "$1" "$metainfo" 2>/dev/null; }
    [[ $(xpath 'string(/component/id)') == "$app_id" ]] || fail "the AppStream id is '$(xpath 'string(/component/id)')'"
    [[ $(xpath 'string(/component/launchable[@type="desktop-id"])') == "$app_id.desktop" ]] ||
        fail "the AppStream description does not launch $app_id.desktop"
    [[ $(xpath 'string(/component/project_license)') == MIT ]] || fail "the AppStream project licence is not MIT"
    [[ $(xpath 'string(/component/content_rating/@type)') == oars-1.1 ]] || fail "the AppStream description has no content rating"
    binaries=$(xpath '/component/provides/binary/text()' | sort | tr '\n' ' ')
    [[ $binaries == "tallowmere tallowmere-cli " ]] || fail "the AppStream description provides the binaries '$binaries'"
    [[ $(xpath 'string(/component/provides/mediatype)') == application/x-aoldb ]] ||
        fail "the AppStream description does not name the file type application/x-aoldb"
    [[ $(xpath 'string(/component/releases/release[1]/@version)') == "$version" ]] ||
        fail "the newest AppStream release is '$(xpath 'string(/component/releases/release[1]/@version)')', not $version"
    for lang in de fr; do
        [[ -n $(xpath "string(/component/summary[@xml:lang='$lang'])") ]] || fail "the AppStream summary has no $lang text"
        [[ -n $(xpath "string(/component/description/p[@xml:lang='$lang'])") ]] ||
            fail "the AppStream description has no $lang text"
    done
fi

# The licence, in Debian's machine-readable form, carries the text of LICENSE.
copyright=$share/doc/tallowmere/copyright
if [[ -f $copyright ]]; then
    [[ $(head -n 1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
        fail "the copyright file does not start with the machine-readable format line"
    grep -qx 'Files: \*' "$copyright" || fail "the copyright file has no 'Files: *' paragraph"
    grep -qx 'Copyright: 2026 The Tallowmere developers' "$copyright" || fail "the copyright file names no copyright holder"
    # The stand-alone licence paragraph's text, unindented, with '.' lines back to blank ones.
    text=$(awk 'on {print} prev == "" && /^License: Expat$/ {on = 1} {prev = $0}' "$copyright" | sed 's/^ //; s/^\.$//')
    [[ $(grep -c '^License: Expat$' "$copyright") == 2 && $text == "$(sed -n '/^Permission/,$p' "$source/LICENSE")" ]] ||
        fail "the copyright file does not carry the licence text of LICENSE"
fi
grep -q 'Copyright (c) 2026 The Tallowmere developers' "$source/LICENSE" || fail "LICENSE names no copyright holder"

# The changelog: compressed, and its newest entry is this version.
changelog=$share/doc/tallowmere/changelog.gz
if gzip -t "$changelog" 2>/dev/null; then
    if have dpkg-parsechangelog dpkg-dev "the changelog's newest version"; then
        newest=$(zcat "$changelog" | dpkg-parsechangelog -l- -S Version 2>&1)
        [[ $newest == "$version" ]] || fail "the newest changelog entry is '$newest', not $version"
    fi
else
    fail "changelog.gz is not a valid gzip file"
fi

# The MIME type: valid for the MIME database tools, and matching what it should.
mime=$share/mime/packages/tallowmere.xml
grep -q 'type="application/x-aoldb"' "$mime" || fail "tallowmere.xml does not define application/x-aoldb"
grep -q 'value="AOLDB-25"' "$mime" || fail "tallowmere.xml does not name the AOLDB-25 magic"
if have xmllint libxml2-utils "that tallowmere.xml is well-formed"; then
    xmllint --noout "$mime" 2>"$scratch/xmllint.log" || fail "tallowmere.xml is not well-formed: $(cat "$scratch/xmllint.log")"
fi
if have update-mime-database shared-mime-info "the MIME type against the MIME database"; then
    # Builds the compiled cache in the scratch prefix, as the system does after installing.
    report=$(XDG_DATA_DIRS=$share XDG_DATA_HOME=$scratch/home update-mime-database "$share/mime" 2>&1) || fail "update-mime-database failed: $report"
    [[ -z $report ]] || fail "update-mime-database warns: $report"
fi
samples=$scratch/samples
mkdir -p "$samples/named" "$samples/other"
printf 'AOLDB-25\x00\x00\x00\x00rest' >"$samples/database.bin"  # magic, any name
printf '\x01\x02\x03\x04garbage\xff' >"$samples/named/main.idx"  # the conventional name, any content
printf '\x01\x02\x03\x04garbage\xff' >"$samples/other/index.idx" # another .idx: not ours
printf 'xAOLDB-25\x00\x00\x00\x00' >"$samples/shifted.bin"       # magic not at the start
printf 'aoldb-25\x00\x00\x00\x00' >"$samples/lower.bin"          # magic in other letter case
probed=$(XDG_DATA_DIRS=$share XDG_DATA_HOME=$scratch/home "$probe" \
    "$samples/database.bin" "$samples/named/main.idx" "$samples/other/index.idx" \
    "$samples/shifted.bin" "$samples/lower.bin")
while IFS=$'\t' read -r file type; do
    case ${file##*/} in
        database.bin | main.idx) want=yes ;;
        *) want=no ;;
    esac
    got=no
    [[ $type == application/x-aoldb ]] && got=yes
    [[ $got == "$want" ]] || fail "MIME type of ${file#"$samples"/} is '$type'"
done <<<"$probed"
[[ $(wc -l <<<"$probed") == 5 ]] || fail "the MIME probe answered: $probed"

# Icons: a PNG of the right size for every folder of the icon theme.
for size in "${icon_sizes[@]}"; do
    png=$share/icons/hicolor/${size}x${size}/apps/tallowmere.png
    [[ -f $png ]] || continue
    signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    [[ $signature == 89504e470d0a1a0a ]] || fail "$png is not a PNG"
    read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))
    height=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
    [[ $width == "$size" && $height == "$size" ]] || fail "$png is ${width}x${height}"
done

# The scalable icon is the same picture the program draws: rendered at 256 pixels it matches
# the drawn 256-pixel icon but for the edges' antialiasing.
svg=$share/icons/hicolor/scalable/apps/tallowmere.svg
if [[ -f $svg ]] && have rsvg-convert librsvg2-bin "the scalable icon against the drawn one"; then
    if rsvg-convert -w 256 -h 256 "$svg" -o "$scratch/svg256.png" 2>"$scratch/rsvg.log"; then
        difference=$("$icon_compare" "$scratch/svg256.png" "$share/icons/hicolor/256x256/apps/tallowmere.png" 2>&1) ||
            fail "the scalable icon differs from the drawn icon (mean difference $difference)"
    else
        fail "rsvg-convert cannot render the scalable icon: $(cat "$scratch/rsvg.log")"
    fi
fi

# Manual pages: compressed, render without warnings, and document every command as the
# program's own --help lists it.
render() {
    zcat "$1" | groff -man -Tascii -P-cbu -rLL=1000n -rHY=0 -ww 2>"$scratch/groff.log"
    [[ -s $scratch/groff.log ]] && fail "groff warns about $1: $(cat "$scratch/groff.log")"
    true
}
for page in tallowmere.1.gz tallowmere-cli.1.gz; do
    gzip -t "$share/man/man1/$page" 2>/dev/null || fail "$page is not a valid gzip file"
done
if have groff groff-base "the manual pages' text"; then
    squeeze() { tr -s ' \n' '  '; }
    window_page=$(render "$share/man/man1/tallowmere.1.gz" | squeeze)
    for text in "tallowmere [FILE]" "tallowmere --detect" AOLDB_ATOMS AOLDB_LIMNCONV AOLDB_LOG \
        "FILE.notes" "FILE.YYYYMMDD-HHMMSS.bak" "EXIT STATUS"; do
        [[ $window_page == *"$text"* ]] || fail "tallowmere(1) does not mention '$text'"
    done
    cli_page=$(render "$share/man/man1/tallowmere-cli.1.gz" | squeeze)
    while read -r synopsis; do
        [[ $cli_page == *"$synopsis"* ]] || fail "tallowmere-cli(1) does not document '$synopsis'"
    done < <("$prefix/bin/tallowmere-cli" --help | sed -n 's/^  \([a-z].*\)$/\1/p' | sed 's/  */ /g')
    for text in AOLDB_ATOMS AOLDB_LIMNCONV "EXIT STATUS" ".notes" ".bak"; do
        [[ $cli_page == *"$text"* ]] || fail "tallowmere-cli(1) does not mention '$text'"
    done
fi

# Bash completion: commands, option values, files, and nothing where a record number goes.
completion=$share/bash-completion/completions/tallowmere-cli
bash -n "$completion" || fail "the bash completion does not parse"
mkdir -p "$scratch/files"
touch "$scratch/files/sample.idx" "$scratch/files/second.idx"
complete_line() {
    # Prints the sorted completions for the words given (the last one is being completed).
    bash -c '
        . "$1"; shift
        cli=$1; shift
        COMP_WORDS=(tallowmere-cli "$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _tallowmere_cli "$cli" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " " | sed "s/ $//"
    ' _ "$completion" "$prefix/bin/tallowmere-cli" "$@"
}
f=$scratch/files
while IFS='|' read -r words want; do
    words=${words//@F/$f}
    read -ra argv <<<"$words"
    [[ $words == *' ' ]] && argv+=("")
    got=$(cd "$scratch" && complete_line "${argv[@]}")
    want=${want//@F/$f}
    [[ $got == "$want" ]] || fail "completing '$words': got '$got', expected '$want'"
done <<EOF_CASES
me|merge
down|downconvert
--v|--version
merge --policy |first last
merge --policy = |first last
hexdump --limit = 16 @F/sa|@F/sample.idx
export --first = 1 @F/sample.idx @F/se|@F/second.idx
merge --po|--policy
info --|--help --json
info @F/s|@F/sample.idx @F/second.idx
info @F/sa|@F/sample.idx
payload @F/sample.idx |
hexdump @F/sample.idx 3 --limit |
atoms @F/sample.idx 3 --atoms @F/sa|@F/sample.idx
downconvert --keep-binary @F/sa|@F/sample.idx
merge out.idx a.idx b.idx @F/se|@F/second.idx
list @F/sample.idx --type |a b l p t
repair a.idx b.idx |
-h|-h
info -h|-h
hexdump - |
export - @F/se|@F/second.idx
info -- @F/sa|@F/sample.idx
hexdump -- -weird.idx |
pac|pack
pack --dr|--drop-missing
extract --ra|--raw
diff @F/sample.idx @F/se|@F/second.idx
diff --type |a b l p t
EOF_CASES
all_commands=$(complete_line "")
while read -r name; do
    [[ " $all_commands " == *" $name "* ]] || fail "completion does not offer the command '$name'"
done < <("$prefix/bin/tallowmere-cli" --help | sed -n 's/^  \([a-z][a-z0-9-]*\).*/\1/p')

finish
