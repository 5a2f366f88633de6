#!/usr/bin/env bash
# check_deb.sh BUILD_DIR VERSION
# Builds the Debian package with cpack, checks its control fields and contents, unpacks it
# into a temporary root (no installation) and runs the programs from there on the system's Qt.
set -uo pipefail
build=$1 version=$2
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
deb=$scratch/pkg/tallowmere_${version}_${arch}.deb
[[ -f $deb ]] || { fail "no $deb; cpack made: $(ls "$scratch/pkg")"; finish; }

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tallowmere ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == utils ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
description=$(field Description)
[[ $description == *AOLDB-25* && $(wc -l <<<"$description") -gt 1 ]] ||
    fail "Description lacks a summary line and a long text: '$description'"
# As the control file holds it (long lines indented by one space), every line fits 80 columns.
wide=$(dpkg-deb -I "$deb" control | sed -n '/^Description:/,/^[^ ]/p' | awk 'length > 80')
[[ -z $wide ]] || fail "Description lines wider than 80 columns: $wide"
depends=$(field Depends)
# The libraries the programs link to come from dpkg-shlibdeps; the platform plug-in is listed by hand.
for package in qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 libc6 libstdc++6; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/tallowmere ./usr/bin/tallowmere-cli ./usr/share/tallowmere/atoms-verified.tsv \
    ./usr/share/applications/invalid.kestrelmoor.tallowmere.desktop \
    ./usr/share/metainfo/invalid.kestrelmoor.tallowmere.metainfo.xml ./usr/share/mime/packages/tallowmere.xml \
    ./usr/share/doc/tallowmere/copyright ./usr/share/doc/tallowmere/changelog.gz \
    ./usr/share/icons/hicolor/48x48/apps/tallowmere.png ./usr/share/man/man1/tallowmere.1.gz \
    ./usr/share/man/man1/tallowmere-cli.1.gz ./usr/share/bash-completion/completions/tallowmere-cli \
    ./usr/share/tallowmere/schema/info.schema.json ./usr/share/tallowmere/schema/common.schema.json; do
    grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done

# Unpacked deep enough that --detect looks only inside the scratch folder.
root=$scratch/a/b/root
mkdir -p "$root"
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x failed"; finish; }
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
