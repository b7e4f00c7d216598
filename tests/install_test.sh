#!/usr/bin/env bash
# Installs the game into a scratch prefix, as a package build would, and checks what lands there:
# the program, its desktop entry, its icon in the hicolor theme and its AppStream metadata, each
# with the validator the desktops themselves use.
#
#   install_test.sh BUILD_DIR [CMAKE]
set -euo pipefail
build=$1
cmake=${2:-cmake}

fail() {
  echo "install_test: $*" >&2
  exit 1
}
for tool in desktop-file-validate appstreamcli xmllint; do
  command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/install-deps.sh"
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=$stage/usr
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

[[ -x $prefix/bin/zaruki ]] || fail "bin/zaruki is not installed"

desktop=$prefix/share/applications/zaruki.desktop
[[ -f $desktop ]] || fail "share/applications/zaruki.desktop is not installed"
# Its errors, warnings and hints all count: a clean entry prints nothing.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[[ -z $report ]] || fail "desktop-file-validate: $report"

key() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(key 'Name\[ja\]') == "ザルキＧａｍｅ" ]] || fail "the Japanese name is not the window's caption: $(key 'Name\[ja\]')"
categories=";$(key Categories)"
[[ $categories == *";Game;"* && $categories == *";BoardGame;"* ]] || fail "categories lack Game;BoardGame: $categories"
exec=$(key Exec)
[[ -x $prefix/bin/${exec%% *} ]] || fail "Exec=$exec is not an installed program"

icon=$prefix/share/icons/hicolor/scalable/apps/$(key Icon).svg
[[ -f $icon ]] || fail "the icon $(key Icon) is not in the hicolor theme's scalable apps"
xmllint --noout "$icon" || fail "the icon is not well-formed XML"
[[ $(xmllint --xpath 'local-name(/*)' "$icon") == svg ]] || fail "the icon is not an SVG image"

metainfo=$prefix/share/metainfo/zaruki.metainfo.xml
[[ -f $metainfo ]] || fail "share/metainfo/zaruki.metainfo.xml is not installed"
# The component's id is the program's own name, like its desktop entry's, not a reversed domain
# name: the game has no domain to name it after.
relaxed=(--no-net --override=cid-desktopapp-is-not-rdns=info)
appstreamcli validate "${relaxed[@]}" "$metainfo" || fail "appstreamcli validate rejects the metainfo"
appstreamcli validate-tree "${relaxed[@]}" "$prefix" || fail "appstreamcli validate-tree rejects the installed tree"
launchable=$(xmllint --xpath 'string(//launchable[@type="desktop-id"])' "$metainfo")
[[ -f $prefix/share/applications/$launchable ]] || fail "the metainfo launches $launchable, which is not installed"
binary=$(xmllint --xpath 'string(//provides/binary)' "$metainfo")
[[ -x $prefix/bin/$binary ]] || fail "the metainfo provides $binary, which is not installed"
echo "install_test: the staged install is complete and valid"
