#!/usr/bin/env bash
# Installs the built program into a temporary prefix and checks what a desktop needs: the program
# and its resources, a valid desktop entry with its icon, and that the installed program, started
# through the prefix's bin, finds its resources (it copies the seed database on its first start).
# Usage: install_test.sh <build folder>
set -euo pipefail
build="$1"
# cmake --install writes its list of installed files into the build folder.
if [ ! -w "$build" ]; then
  echo "SKIP: cmake --install writes its manifest into $build, which this user may not write"
  exit 77
fi
work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/pre fix"  # a blank in the prefix, as a user's home folder may have
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

# The program, its tools and its resources.
[ -L "$prefix/bin/orvanta" ] || fail "bin/orvanta is no link"
[ -x "$prefix/bin/orvanta" ] || fail "bin/orvanta does not lead to a program"
[ -x "$prefix/lib/orvanta/bin/orvanta" ] || fail "lib/orvanta/bin/orvanta missing"
[ -x "$prefix/lib/orvanta/bin/plutil" ] || fail "lib/orvanta/bin/plutil missing"
for f in OvData.db manual.pdf orvanta_128.png orvanta_128Mask.png table_16.png print.png; do
  cmp -s "$build/resources/$f" "$prefix/lib/orvanta/resources/$f" || fail "resources/$f not installed"
done
[ ! -e "$prefix/lib/orvanta/resources/artwork.stamp" ] || fail "build stamp installed"

# The icon, where icon themes are looked up.
cmp -s "$build/resources/orvanta_128.png" "$prefix/share/icons/hicolor/128x128/apps/orvanta.png" ||
  fail "icon not installed"

# The desktop entry: valid, and naming the program, its icon and its category.
entry="$prefix/share/applications/orvanta.desktop"
[ -f "$entry" ] || fail "no desktop entry"
command -v desktop-file-validate >/dev/null 2>&1 || fail "desktop-file-validate (desktop-file-utils) is missing"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
[ "$(head -n 1 "$entry")" = "[Desktop Entry]" ] || fail "the entry does not start with its group"
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(grep -c '^Name=' "$entry")" = 1 ] || fail "Name given other than once"
[ "$(key Type)" = "Application" ] || fail "Type is '$(key Type)'"
[ "$(key Name)" = "Orvanta" ] || fail "Name is '$(key Name)'"
[ "$(key Icon)" = "orvanta" ] || fail "Icon is '$(key Icon)'"
[ "$(key Terminal)" = "false" ] || fail "Terminal is '$(key Terminal)'"
case ";$(key Categories)" in *";Office;"*) ;; *) fail "Categories is '$(key Categories)'" ;; esac
[ "$(key Exec)" = "\"$prefix/bin/orvanta\"" ] || fail "Exec is '$(key Exec)'"
[ "$(key TryExec)" = "$prefix/bin/orvanta" ] || fail "TryExec is '$(key TryExec)'"

# The installed program, started as the entry starts it, in a fresh home: it finds the seed in its
# resources and copies it to the documents folder (without it, it would make an empty database).
home="$work/home"
mkdir -p "$home"
env -u ORV_RESOURCES -u ORV_BIN HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/orvanta" >"$work/run.log" 2>&1 &
pid=$!
db="$home/Documents/OvData.db"
# Bounded only against a hang: on a busy machine the start can take minutes.
deadline=$((SECONDS + 600))
while [ "$SECONDS" -lt "$deadline" ]; do
  if [ -f "$db" ] && grep -aq 'Books' "$db"; then break; fi
  kill -0 "$pid" 2>/dev/null || { cat "$work/run.log"; fail "the installed program ended early"; }
  sleep 0.1
done
[ -f "$db" ] || { cat "$work/run.log"; fail "no database in the documents folder"; }
grep -aq 'Books' "$db" || fail "the database is not the seed: the installed program did not find its resources"
echo "installed and started from $prefix"
