#!/usr/bin/env bash
# What a new user's machine makes of the project: a Debian 12 (bookworm) minbase root with only
# make, git and ca-certificates in it, made once with mmdebstrap and kept in build-fresh/, is
# copied afresh for every run; the current commit (HEAD, not uncommitted changes) is cloned
# into the copy, and `make test`, then `bash .ci/run`, then `make package`, lintian on the
# package, and an install of it with apt-get and `lumiblend --version`, run inside it as root,
# in a chroot with /proc, /sys and /dev bound and the host's resolv.conf, so that apt-get can
# install what the project's files ask for. The kept root is never touched by a run. Prints the stage it is in,
# ends with one PASS or FAIL line and exits non-zero on failure; the whole output is in
# build-fresh/fresh-machine.log and the last run's root stays in build-fresh/run/ until the
# next run.
#
#   .ci/fresh-machine.sh             uses the kept root, making it the first time
#   .ci/fresh-machine.sh --refresh   makes the root again first (after a Debian point release)
#
# Runs as root (through sudo when started by another user); installs mmdebstrap when it is
# missing. Takes as long as a CI run, and the first time the making of the root too.
set -uo pipefail
# The chroot and its mounts need root: the whole script runs as root, through sudo if need be.
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "fresh-machine.sh: a chroot needs root; run as root or install sudo" >&2
    exit 1
  fi
  exec sudo -- bash "$0" "$@"
fi
cd "$(dirname "$0")/.." || exit 1
repository=$PWD
fresh=$repository/build-fresh
suite=bookworm
include=make,git,ca-certificates
# The archive a Debian 12 installation uses: the release with its updates and security fixes.
mirrors=(
  "deb http://deb.debian.org/debian $suite main"
  "deb http://deb.debian.org/debian $suite-updates main"
  "deb http://deb.debian.org/debian-security $suite-security main"
)
kept=$fresh/$suite-minbase
run=$fresh/run
root=$run/root
log=$fresh/fresh-machine.log

refresh=false
case "${1:-}" in
  "") ;;
  --refresh) refresh=true ;;
  -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;;
  *) echo "fresh-machine.sh: unknown option '$1' (try --help)" >&2; exit 2 ;;
esac

# The repository may belong to another user than root.
git() { command git -c safe.directory='*' "$@"; }

mkdir -p "$fresh"
exec 9>"$fresh/lock"
if ! flock -n 9; then
  echo "fresh-machine.sh: another run is using $fresh" >&2
  exit 1
fi
: >"$log"
started=$SECONDS
commit=$(git rev-parse HEAD)
subject=$(git log -1 --format=%s HEAD)

say() { echo "$*" | tee -a "$log"; }
finish() {  # finish pass|fail what [exit code]
  local minutes=$(((SECONDS - started) / 60)) seconds=$(((SECONDS - started) % 60))
  if [ "$1" = pass ]; then
    say "PASS: a fresh $suite machine: $2 (commit $commit, ${minutes}m${seconds}s; log $log)"
    exit 0
  fi
  say "FAIL: a fresh $suite machine: $2 (commit $commit, ${minutes}m${seconds}s; log $log)"
  exit "${3:-1}"
}

# Everything under the run's root that is mounted, innermost first.
mounts_under() {
  findmnt -rn -o TARGET | awk -v root="$1" 'index($0, root "/") == 1' | sort -r
}

# Processes left running inside the chroot (a server, wineserver) would keep its mounts busy:
# they are ended by their ids, then everything mounted under the root is unmounted.
release_root() {
  [ -d "$root" ] || return 0
  local real pid pids=() attempt target
  real=$(realpath "$root")
  for attempt in TERM KILL; do
    pids=()
    for pid in /proc/[0-9]*; do
      [ "$(readlink "$pid/root" 2>/dev/null)" = "$real" ] && pids+=("${pid#/proc/}")
    done
    [ ${#pids[@]} -eq 0 ] && break
    kill -s "$attempt" "${pids[@]}" 2>/dev/null
    sleep 2
  done
  while read -r target; do
    [ -n "$target" ] || continue
    umount "$target" 2>/dev/null || umount -l "$target"
  done < <(mounts_under "$real")
}

# A run's root is removed only when nothing is mounted under it any more, so that the host's
# /dev and /sys are never reached through a bind.
remove_run() {
  [ -e "$run" ] || return 0
  release_root
  if [ -n "$(mounts_under "$(realpath "$run")")" ]; then
    say "fresh-machine.sh: still mounted under $run, not removing it:"
    mounts_under "$(realpath "$run")" | tee -a "$log"
    return 1
  fi
  rm -rf --one-file-system "$run"
}

trap release_root EXIT
# Interrupted, what runs in the chroot is ended and its last words are out before the verdict.
trap 'release_root; wait; finish fail "interrupted by a signal" 130' INT TERM HUP

say "== fresh machine: commit $commit ($subject)"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  say "   (the working tree has uncommitted changes; they are not part of what is tested)"
fi

# The kept root: made in a scratch folder and moved into place only once it is complete, and
# made again when what it should hold has changed.
recipe="mmdebstrap --variant=minbase --include=$include $suite ${mirrors[*]}"
if $refresh || [ ! -f "$kept/.recipe" ] || [ "$(cat "$kept/.recipe")" != "$recipe" ]; then
  say "== fresh machine: making the $suite minbase root with mmdebstrap ($include)"
  scripts/need-packages mmdebstrap 2>&1 | tee -a "$log" || finish fail "installing mmdebstrap"
  rm -rf --one-file-system "$kept.new" "$kept"
  mmdebstrap --variant=minbase --include="$include" "$suite" "$kept.new" "${mirrors[@]}" \
    2>&1 | tee -a "$log" || finish fail "making the root with mmdebstrap"
  echo "$recipe" >"$kept.new/.recipe"
  mv "$kept.new" "$kept"
else
  say "== fresh machine: the kept $suite minbase root ($kept)"
fi

say "== fresh machine: a fresh copy of the root in $root"
remove_run || finish fail "removing the previous run"
mkdir -p "$run"
cp -a "$kept" "$root" || finish fail "copying the root"
rm -f "$root/.recipe"
cp -L /etc/resolv.conf "$root/etc/resolv.conf" || finish fail "copying resolv.conf"
# Packages installed in a chroot must not start their services: there is no init to stop them.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

say "== fresh machine: cloning $commit into /root/lumiblend"
# Cloned from this repository, so no network is needed; only the one commit is checked out.
git clone --quiet --no-checkout --no-hardlinks "$repository" \
  "$root/root/lumiblend" 2>&1 | tee -a "$log" || finish fail "cloning the repository"
git -C "$root/root/lumiblend" -c advice.detachedHead=false checkout --quiet --detach "$commit" \
  2>&1 | tee -a "$log" || finish fail "checking out $commit"

say "== fresh machine: mounting /proc, /sys and /dev in the root"
for folder in proc sys dev dev/pts dev/shm; do
  mkdir -p "$root/$folder"
done
if ! { mount -t proc proc "$root/proc" &&
  mount --bind /sys "$root/sys" &&
  mount --bind /dev "$root/dev" &&
  mount --bind /dev/pts "$root/dev/pts" &&
  mount --bind /dev/shm "$root/dev/shm"; }; then
  finish fail "mounting /proc, /sys and /dev"
fi

# The commands run as root in a clean environment, as on a new machine's console: nothing of
# this shell's (DISPLAY, CI, the build folders) leaks in, and every signal has its default
# action, even where this script was started with SIGINT ignored (in the background, by a CI
# runner), so that the checks of what SIGINT does see what a user's terminal would give.
inside() {
  chroot "$root" /usr/bin/env --default-signal -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/lumiblend && $1"
}

# A stage runs in the background and is waited for, so that a signal to this script is taken at
# once, not after the stage: the exit trap then ends what runs in the chroot and unmounts.
stage() {  # stage command
  say "== fresh machine: $1"
  rm -f "$run/status"
  { inside "$1"; echo $? >"$run/status"; } 2>&1 | tee -a "$log" &
  wait $!
  [ "$(cat "$run/status" 2>/dev/null)" = 0 ]
}

stage "make test" || finish fail "make test failed"
stage "bash .ci/run" || finish fail "bash .ci/run failed"
# The Debian package, checked by lintian as Debian's archive would check it (its warnings are
# shown, its errors fail), then installed as a user installs it, on a machine that has only what
# apt-get brings.
stage "make package" || finish fail "make package failed"
stage "scripts/need-packages --log build/install.log lintian && lintian --fail-on error build/*.deb" ||
  finish fail "lintian found errors in the Debian package"
stage "apt-get install -y -qq ./build/lumiblend_*.deb && lumiblend --version" ||
  finish fail "the Debian package did not install or run"

finish pass "make test, bash .ci/run, lintian and the Debian package passed"
