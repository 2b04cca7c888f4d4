#!/usr/bin/env bash
# Runs the README's `make test` on a clean Debian 12, as a new user who clones the project
# would: a minimal root made with mmdebstrap (--variant=apt, with git, make and
# ca-certificates only), a fresh `git clone` of the current commit in it and nothing beside
# the clone, /proc, /sys and /dev bound and a tmpfs on /tmp. Of the host it carries in only
# what reaching the package registries needs: the apt configuration of /etc/apt/apt.conf.d/,
# the extra CA certificates of /usr/local/share/ca-certificates/ and the host's Debian
# mirror (its sources lists).
#
#   tools/clean-machine-test.sh          (as root; make test-clean-machine does the same)
#
# Before `make test` it installs tools/install-deps.sh's groups one at a time, to measure
# what each adds to the root, then prints the time, the exit code, the last lines of the
# output and those sizes. The root and every mount go on every path out, Ctrl+C included.
#
# Exit code: 0 when make test passes, 1 when it or an install step fails, 2 without root or
# mmdebstrap, 3 when the clean root cannot be made here (mmdebstrap fails, or mounting is
# not allowed).
set -eu
source_tree=$(cd "$(dirname "$0")/.." && pwd)
last_lines=${KARDO_CLEAN_LAST_LINES:-25}

if [ "$(id -u)" -ne 0 ]; then
  echo "clean-machine-test: needs root (mmdebstrap, chroot and mounts); run it as root" >&2
  exit 2
fi
if ! command -v mmdebstrap >/dev/null 2>&1; then
  echo "clean-machine-test: mmdebstrap is missing (tools/install-deps.sh test installs it)" >&2
  exit 2
fi
commit=$(git -C "$source_tree" rev-parse HEAD)
if [ -n "$(git -C "$source_tree" status --porcelain --untracked-files=no)" ]; then
  echo "clean-machine-test: the tree has changes that are not committed; testing commit $commit without them"
fi

# The host's Debian mirror: its sources lists that name bookworm, as they are.
mirrors=()
shopt -s nullglob
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] && grep -Eq '^[^#]*bookworm' "$f" && mirrors+=("$f")
done
shopt -u nullglob
if [ ${#mirrors[@]} -eq 0 ]; then
  mirrors=(http://deb.debian.org/debian)
  echo "clean-machine-test: no sources list of the host names bookworm; using ${mirrors[0]}"
fi

root=$(mktemp -d "${TMPDIR:-/var/tmp}/kardo-clean-machine.XXXXXX")
log="$root.log"
mounted=()
child=
interrupted=0
cleaning=0
# Ends what runs inside the root (apt, make, an Xvfb, a browser); its mounts stay busy else.
end_inside() {
  local pid link
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}; pid=${pid%/root}
    [ "$(readlink "$link" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null || true
  done
}
cleanup() {
  [ "$cleaning" -eq 1 ] && return
  cleaning=1
  trap '' INT TERM HUP
  end_inside
  if [ -n "$child" ]; then
    kill -INT "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
  fi
  local i left
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[$i]}" 2>/dev/null || umount -R -l "${mounted[$i]}" 2>/dev/null || true
  done
  # Anything still mounted below the root keeps it: removing through a mount would reach
  # the host's own files.
  left=$(awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo)
  if [ -n "$left" ]; then
    echo "clean-machine-test: still mounted, so $root stays: $left" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  rm -f "$log"
}
trap cleanup EXIT
exec 3>&1  # the output of this run, whatever a step's output goes to
trap 'interrupted=1; [ -z "$child" ] || kill -INT "$child" 2>/dev/null || true' INT TERM HUP

# Runs one step (mmdebstrap, an install, make test) in the background and waits for it, so
# that Ctrl+C reaches the trap at once: a program in the foreground that takes the signal
# for itself (apt-get carries on, mmdebstrap exits normally) would keep bash from acting on
# it. An interrupted step is stopped, and the run ends there.
step() {
  "$@" &
  child=$!
  local code=0
  wait "$child" || code=$?
  while kill -0 "$child" 2>/dev/null; do
    [ "$interrupted" -eq 1 ] && end_inside
    code=0
    wait "$child" || code=$?
  done
  child=
  if [ "$interrupted" -eq 1 ]; then
    printf '\nclean-machine-test: interrupted\n' >&3
    exit 130
  fi
  return "$code"
}

start=$(date +%s)
echo "== clean Debian 12 root in $root (mirror: ${mirrors[*]})"
if ! step mmdebstrap --mode=root --variant=apt --format=directory \
    --include=git,make,ca-certificates \
    --setup-hook='cp -a /etc/apt/apt.conf.d/. "$1/etc/apt/apt.conf.d/"' \
    --setup-hook='mkdir -p "$1/usr/local/share/ca-certificates" && cp -a /usr/local/share/ca-certificates/. "$1/usr/local/share/ca-certificates/"' \
    --customize-hook='chroot "$1" update-ca-certificates' \
    bookworm "$root" "${mirrors[@]}" >"$log" 2>&1; then
  tail -n 20 "$log"
  echo "clean-machine-test: mmdebstrap could not make the root" >&2
  exit 3
fi

# A container may forbid mounting even to root: then no clean root can be had here.
mount_in() {  # mount_in PLACE MOUNT-ARGUMENTS...: a mount in the root, which cleanup undoes
  local place="$root/$1"
  shift
  mount "$@" "$place" || { echo "clean-machine-test: cannot mount on $place" >&2; exit 3; }
  mounted+=("$place")
}
mount_in proc -t proc proc
# Unmounting the bound trees again must not reach the host's own mounts: rslave.
mount_in sys --rbind /sys
mount --make-rslave "$root/sys" || exit 3
mount_in dev --rbind /dev
mount --make-rslave "$root/dev" || exit 3
mount_in tmp -t tmpfs -o mode=1777 tmpfs
# The resolver of the host, so that the root reaches the same registries by name.
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

# The clone sits alone in its own folder: nothing lies beside it.
mkdir -p "$root/clone"
git clone --quiet --no-local --no-checkout "$source_tree" "$root/clone/kardo"
git -C "$root/clone/kardo" checkout --quiet --detach "$commit"

inside() {
  chroot "$root" /usr/bin/env -i HOME=/root CI=true LANG=C.UTF-8 TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /clone/kardo && $1"
}
run_tests() {
  set -o pipefail
  inside "make test" 2>&1 | tee -a "$log"
}
used_kib() { du -sxk "$root" | cut -f1; }

# Each group is measured for what it adds alone. The test group brings cross's packages
# along, so cross goes before it.
declare -A added
base=$(used_kib)
status=0
for group in run install cross test web; do
  before=$(used_kib)
  echo "== installing the $group group"
  # Downloaded packages are not part of what a group installs: apt's cache is emptied.
  if ! step inside "tools/install-deps.sh $group && apt-get clean" >>"$log" 2>&1; then
    tail -n "$last_lines" "$log"
    echo "clean-machine-test: tools/install-deps.sh $group failed" >&2
    status=1
    break
  fi
  added[$group]=$(($(used_kib) - before))
done

code=-
test_seconds=0
if [ "$status" -eq 0 ]; then
  echo "== make test in the clean root (commit $commit)"
  test_start=$(date +%s)
  step run_tests || code=$?
  [ "$code" != - ] || code=0
  test_seconds=$(($(date +%s) - test_start))
  [ "$code" -eq 0 ] || status=1
fi
seconds=$(($(date +%s) - start))

mib() { awk -v k="$1" 'BEGIN { printf "%.0f MiB", k / 1024 }'; }
echo
echo "== clean machine: commit $commit"
echo "time: $((seconds / 60)) min $((seconds % 60)) s in all, of which make test" \
  "$((test_seconds / 60)) min $((test_seconds % 60)) s, on $(nproc) cores; make test exit code: $code"
echo "last lines:"
tail -n "$last_lines" "$log" | sed 's/^/  /'
echo "the test runs' summaries:"
grep -E '^[0-9]+% tests passed|^Total Test time' "$log" | sed 's/^/  /' || echo "  none"
echo "size of the clean root before any group: $(mib "$base")"
echo "size added to the root by each install group (used blocks before and after):"
for group in run install test web cross; do
  [ -n "${added[$group]:-}" ] || continue
  printf '  %-8s %s' "$group" "$(mib "${added[$group]}")"
  [ "$group" = test ] && printf " (besides cross's packages, which it installs too)"
  echo
done
if [ -n "${added[web]:-}" ]; then
  echo "  make run installs: $(mib "${added[run]}"); make test adds: $(mib $((added[install] + added[cross] + added[test] + added[web])))"
fi
exit "$status"
