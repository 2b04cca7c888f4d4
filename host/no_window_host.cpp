// The window host of a build without one (configured with KARDO_WINDOW=OFF, as for machines
// that have no SDL2): every program still runs headless, and asking for a window says why
// there is none.
#include "host/window_host.h"

namespace host {

std::unique_ptr<SessionHost> CreateWindowHost(SessionOptions, const WindowOptions&,
                                              std::string& error) {
  error = "this build has no window (built without SDL2); run with --headless";
  return nullptr;
}

}  // namespace host
