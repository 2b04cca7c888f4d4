#!/usr/bin/env bash
# Keeps the layers honest: calls go downwards only, and SDL appears only in host/sdl/.
# Each layer may include its own headers and those of the layers below it; the folders
# inside a layer (its detail/, host/'s window back ends sdl/ and web/) are held to the same
# rule. A detail/ header is never installed, so no public header (in a layer's own folder)
# includes one, and neither do the programs (app/) and the examples, which are built
# against the installed headers too.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0
allowed() {
  case $1 in
    platform) echo "platform" ;;
    core) echo "platform core" ;;
    mouse) echo "platform core mouse" ;;
    svga) echo "platform core mouse svga" ;;
    imaging) echo "platform core mouse svga imaging" ;;
    game) echo "platform core mouse svga imaging game" ;;
    editor) echo "platform core mouse svga imaging game editor" ;;
    host) echo "platform host" ;;
  esac
}
for layer in platform core mouse svga imaging game editor host; do
  ok=$(allowed $layer)
  while IFS=: read -r file line text; do
    inc=$(printf '%s' "$text" | sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p')
    [ -n "$inc" ] || continue
    case " $ok " in *" $inc "*) ;; *)
      echo "$file:$line: $layer must not include $inc/ ($text)"; status=1 ;;
    esac
  done < <(grep -rHn --include='*.h' --include='*.cpp' '#[[:space:]]*include' $layer 2>/dev/null)
done
detail='#[[:space:]]*include[[:space:]]*"[a-z_]*/detail/'
hits=$(grep -lE "$detail" platform/*.h core/*.h mouse/*.h svga/*.h imaging/*.h game/*.h \
         editor/*.h host/*.h 2>/dev/null)
if [ -n "$hits" ]; then echo "a public header includes a detail/ header: $hits"; status=1; fi
hits=$(grep -rlE "$detail" app examples 2>/dev/null)
if [ -n "$hits" ]; then echo "a program includes a detail/ header: $hits"; status=1; fi
# SDL only in the SDL window host, host/sdl/ (and benchmarks, where it is a peer to measure
# against); the programs and the examples reach the window through host/program.h.
hits=$(grep -rlE '#[[:space:]]*include[[:space:]]*[<"]SDL' platform core mouse svga imaging game editor host app examples 2>/dev/null | grep -v '^host/sdl/')
if [ -n "$hits" ]; then echo "SDL included outside host/sdl/: $hits"; status=1; fi
[ $status -eq 0 ] && echo "layers: 1 passed, 0 failed" || echo "layers: 0 passed, 1 failed"
exit $status
