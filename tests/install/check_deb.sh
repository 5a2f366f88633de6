#!/usr/bin/env bash
# check_deb.sh BUILD_DIR VERSION [lintian|no-lintian]
# Builds the Debian packages with cpack, checks their control fields and contents, unpacks
# them into a temporary root (no installation) and runs the programs from there on the
# system's Qt. lintian's verdict is asked of hardened builds only.
set -uo pipefail
build=$1 version=$2
check_lintian=yes
[[ ${3:-lintian} == no-lintian ]] && check_lintian=no
. "$(dirname "$0")/lib.sh"
make_scratch

for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { fail "$tool is needed to build the package"; finish; }
done
arch=$(dpkg --print-architecture)
if ! (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg") >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack -G DEB failed"
    finish
fi
gui_deb=$scratch/pkg/tallowmere_${version}_${arch}.deb
cli_deb=$scratch/pkg/tallowmere-cli_${version}_${arch}.deb
for deb in "$gui_deb" "$cli_deb"; do
    [[ -f $deb ]] || { fail "no $deb; cpack made: $(ls "$scratch/pkg")"; finish; }
done

# field DEB NAME: a control field of a package.
field() { dpkg-deb -f "$1" "$2"; }
# has_dependency DEPENDS PACKAGE: whether PACKAGE is among DEPENDS.
has_dependency() { [[ ", $1," == *", $2"[\ ,]* ]]; }
for deb in "$gui_deb" "$cli_deb"; do
    name=$(basename "$deb" | cut -d_ -f1)
    [[ $(field "$deb" Package) == "$name" ]] || fail "Package is '$(field "$deb" Package)' in $deb"
    [[ $(field "$deb" Version) == "$version" ]] || fail "Version of $name is '$(field "$deb" Version)'"
    [[ $(field "$deb" Architecture) == "$arch" ]] || fail "Architecture of $name is '$(field "$deb" Architecture)'"
    [[ $(field "$deb" Section) == utils ]] || fail "Section of $name is '$(field "$deb" Section)'"
    [[ $(field "$deb" Maintainer) =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || fail "Maintainer of $name is '$(field "$deb" Maintainer)'"
    description=$(field "$deb" Description)
    [[ $description == *AOLDB-25* && $(wc -l <<<"$description") -gt 1 ]] ||
        fail "Description of $name lacks a summary line and a long text: '$description'"
    # As the control file holds it (long lines indented by one space), every line fits 80 columns.
    wide=$(dpkg-deb -I "$deb" control | sed -n '/^Description:/,/^[^ ]/p' | awk 'length > 80')
    [[ -z $wide ]] || fail "Description lines of $name wider than 80 columns: $wide"
done

# The window needs the command-line package of the same version and the desktop libraries;
# the command-line package needs none of the desktop's.
gui_depends=$(field "$gui_deb" Depends)
cli_depends=$(field "$cli_deb" Depends)
has_dependency "$gui_depends" "tallowmere-cli (= $version)" || fail "tallowmere does not depend on tallowmere-cli (= $version): $gui_depends"
for package in libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 libc6 libstdc++6; do
    has_dependency "$gui_depends" "$package" || fail "tallowmere's Depends lacks $package: $gui_depends"
done
for package in libqt6core6 libqt6gui6 libc6 libstdc++6; do
    has_dependency "$cli_depends" "$package" || fail "tallowmere-cli's Depends lacks $package: $cli_depends"
done
for package in libqt6widgets6 libqt6dbus6 qt6-qpa-plugins tallowmere; do
    has_dependency "$cli_depends" "$package" && fail "tallowmere-cli depends on $package: $cli_depends"
done
# Qt's own translations make the standard buttons speak the window's language.
has_dependency "$(field "$gui_deb" Recommends)" qt6-translations-l10n ||
    fail "tallowmere does not recommend qt6-translations-l10n: $(field "$gui_deb" Recommends)"
has_dependency "$gui_depends" qt6-qpa-plugins && fail "tallowmere still depends on qt6-qpa-plugins: $gui_depends"

contents() { dpkg-deb -c "$1" | awk '{print $6}'; }
gui_contents=$(contents "$gui_deb")
cli_contents=$(contents "$cli_deb")
for path in ./usr/bin/tallowmere \
    ./usr/share/applications/invalid.kestrelmoor.tallowmere.desktop \
    ./usr/share/metainfo/invalid.kestrelmoor.tallowmere.metainfo.xml ./usr/share/mime/packages/tallowmere.xml \
    ./usr/share/doc/tallowmere/copyright ./usr/share/doc/tallowmere/changelog.gz \
    ./usr/share/icons/hicolor/48x48/apps/tallowmere.png ./usr/share/icons/hicolor/scalable/apps/tallowmere.svg \
    ./usr/share/man/man1/tallowmere.1.gz ./usr/share/tallowmere/translations/tallowmere_de.qm \
    ./usr/share/tallowmere/translations/tallowmere_fr.qm; do
    grep -qx -- "$path" <<<"$gui_contents" || fail "the tallowmere package lacks $path"
done
for path in ./usr/bin/tallowmere-cli ./usr/share/tallowmere/atoms-verified.tsv \
    ./usr/share/doc/tallowmere-cli/copyright ./usr/share/doc/tallowmere-cli/changelog.gz \
    ./usr/share/man/man1/tallowmere-cli.1.gz ./usr/share/bash-completion/completions/tallowmere-cli \
    ./usr/share/tallowmere/schema/info.schema.json ./usr/share/tallowmere/schema/common.schema.json; do
    grep -qx -- "$path" <<<"$cli_contents" || fail "the tallowmere-cli package lacks $path"
done
# No file is in both packages.
both=$(comm -12 <(grep -v '/$' <<<"$gui_contents" | sort) <(grep -v '/$' <<<"$cli_contents" | sort))
[[ -z $both ]] || fail "files in both packages: $both"

# What a distribution's checker says of the packages (only a hardened build can pass it).
if [[ ${check_lintian:-yes} == yes ]]; then
    if command -v lintian >/dev/null; then
        # (As root it warns that root is not needed; that line is no finding. The override of a
        # misspelling in the programs matches bytes the compiler happens to emit: code that
        # differs leaves it unused, which is no finding either.)
        report=$(lintian -I --pedantic --tag-display-limit 0 "$gui_deb" "$cli_deb" 2>&1 |
            grep -v -e '^running with root privileges is not recommended!$' \
                    -e ': unused-override spelling-error-in-binary ' -e '^N: [0-9]* hints* overridden; [0-9]* unused overrides*$' || true)
        [[ -z $report ]] || fail "lintian -I --pedantic: $report"
    else
        fail "lintian (installed by scripts/setup.sh --tests) is needed to check the packages"
    fi
fi

# Unpacked deep enough that --detect looks only inside the scratch folder.
root=$scratch/a/b/root
mkdir -p "$root"
for deb in "$gui_deb" "$cli_deb"; do
    dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x $deb failed"; finish; }
done
for program in tallowmere tallowmere-cli; do
    runpath=$(readelf -d "$root/usr/bin/$program" 2>/dev/null | grep -E 'R(UN)?PATH' || true)
    [[ -z $runpath ]] || fail "$program keeps a library path from the build: $runpath"
done
check_programs "$root/usr/bin" "$version"
if command -v appstreamcli >/dev/null; then
    report=$(appstreamcli validate-tree --no-net "$root/usr" 2>&1) || fail "appstreamcli validate-tree in the package: $report"
else
    fail "appstreamcli (Debian package appstream) is needed to check the AppStream description"
fi
finish
