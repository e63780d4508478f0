#!/usr/bin/env bash
# Packs the build with CPack into a scratch folder, unpacks the Debian package there with dpkg -x
# and checks it as an installation: what it holds and depends on, that lintian finds nothing to
# complain about (when lintian is there), that the program runs from the unpacked tree and finds
# its own data there, and that its desktop entry, software centre entry and manual page validate.
# Usage: package_test.sh BUILD_DIR CPACK
set -uo pipefail
build=$(realpath "$1")
cpack=$2
failures=0
fail()
{
  echo "FAIL: $*"
  failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The program runs with a home of its own, so nothing of the user's is read or written.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_STATE_HOME=$scratch/home/.local/state
mkdir -p "$HOME"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

version=$("$build/src/app/brixpulse" --version | sed -n 's/^brixPulse //p')
[[ -n $version ]] || { echo "FAIL: the built program names no version"; exit 1; }

if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
deb=$scratch/package/brixpulse_${version}_$(dpkg --print-architecture).deb
if [[ ! -f $deb ]]; then
  echo "FAIL: no $(basename "$deb"); cpack made:"
  ls "$scratch/package"
  exit 1
fi

# Dependencies computed from the program's libraries name the libraries of the window and the sound.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6widgets6 libsdl2-2.0-0 libsndfile1 libvorbisenc2; do
  pattern="(^|[ ,])${library}([ ,]|$)"
  [[ $depends =~ $pattern ]] || fail "Depends does not name $library: $depends"
done
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"

if command -v lintian >/dev/null 2>&1; then
  if ! lintian --fail-on error,warning --display-info "$deb" >"$scratch/lintian.log" 2>&1; then
    fail "lintian:"$'\n'"$(cat "$scratch/lintian.log")"
  fi
  # Hardening tags are only informational, so they do not fail lintian itself.
  grep -q 'hardening-' "$scratch/lintian.log" && fail "lintian's hardening tags:"$'\n'"$(grep 'hardening-' "$scratch/lintian.log")"
fi

root=$scratch/root
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x"; exit 1; }
for file in \
  usr/bin/brixpulse \
  "usr/share/brixpulse/Sounds/Default Kit/Kick.wav" \
  "usr/share/brixpulse/Songs/Straight Groove.brixPulse2" \
  usr/share/brixpulse/help/index.html \
  usr/share/applications/brixpulse.desktop \
  usr/share/mime/packages/brixpulse.xml \
  usr/share/icons/hicolor/256x256/apps/brixpulse.png \
  usr/share/icons/hicolor/48x48/mimetypes/application-x-brixpulse2.png \
  usr/share/metainfo/io.github.brixpulse.brixPulse.metainfo.xml \
  usr/share/man/man1/brixpulse.1.gz \
  usr/share/bash-completion/completions/brixpulse \
  usr/share/doc/brixpulse/copyright \
  usr/share/doc/brixpulse/changelog.gz; do
  [[ -f $root/$file ]] || fail "the package lacks /$file"
done

program=$root/usr/bin/brixpulse
if [[ -x $program ]]; then
  # Stripped, and no search path for libraries baked in.
  sections=$(readelf -S -W "$program")
  grep -q '\.debug_' <<<"$sections" && fail "the program keeps debugging information"
  readelf -d "$program" | grep -qE 'RPATH|RUNPATH' && fail "the program has a library search path"

  # Debian's hardening: relocations made read-only and bound at start-up, a position-independent
  # program, the stack protector and the checked buffer functions of _FORTIFY_SOURCE.
  readelf -d "$program" | grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "the program is not linked with -z now"
  readelf -l -W "$program" | grep -q GNU_RELRO || fail "the program has no read-only relocations (-z relro)"
  [[ $(readelf -h "$program" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p') == DYN ]] ||
    fail "the program is not position-independent"
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q ' __stack_chk_fail' <<<"$symbols" || fail "the program has no stack protector"
  grep -qE ' __[a-z0-9_]+_chk(@| |$)' <<<"$symbols" || fail "the program uses none of the checked buffer functions"

  [[ $("$program" --version) == "brixPulse $version" ]] || fail "brixpulse --version: $("$program" --version 2>&1)"

  # A copy of the demo song away from the installed one: its samples can come only from the
  # library the program finds beside itself, under usr/share/brixpulse of the unpacked tree.
  cp "$root/usr/share/brixpulse/Songs/Straight Groove.brixPulse2" "$scratch/song.brixPulse2"
  if "$program" render "$scratch/song.brixPulse2" -o "$scratch/song.wav" --quiet >"$scratch/render.log" 2>&1; then
    [[ $(head -c 4 "$scratch/song.wav") == RIFF && $(stat -c %s "$scratch/song.wav") -gt 100000 ]] ||
      fail "the rendered song is not a WAV file of some length"
  else
    fail "brixpulse render of the installed demo song:"$'\n'"$(cat "$scratch/render.log")"
  fi
fi

desktop-file-validate "$root/usr/share/applications/brixpulse.desktop" || fail "desktop-file-validate"
metainfo=$root/usr/share/metainfo/io.github.brixpulse.brixPulse.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The tree as a whole: the entry's launchable desktop file and its icon are where it says.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/brixpulse.1.gz" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "the installed manual page: $warnings"
bash -c 'source /usr/share/bash-completion/bash_completion 2>/dev/null; source "$1" && complete -p brixpulse' \
  _ "$root/usr/share/bash-completion/completions/brixpulse" >/dev/null ||
  fail "the installed completion does not register for brixpulse"

if ((failures)); then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "package: all checks passed ($(basename "$deb"))"
