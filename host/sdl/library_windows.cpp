/*
 * Loads SDL2 through the Win32 loader and puts its failures into words. The running program's path
 * serves three ends: its folder is where the DLL is looked for, its file name goes into the
 * message for a DLL that will not load, and that name less .exe begins the program's messages.
 */
#include <windows.h>

#include <string>

#include "host/sdl/library.h"
#include "host/sdl/loader.h"
#include "platform/windows/text.h"

namespace host {

const char kSdlLibrary[] = "SDL2.dll";

namespace sdl {
namespace {

// The running program's own file.
std::wstring ProgramFile() {
  // A path cut short returns the full buffer size, so only a smaller result is complete; otherwise
  // the buffer doubles, 260 to 520 characters and on. Empty means that the call failed.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return {};
    if (size < path.size()) return path.substr(0, size);
    path.resize(path.size() * 2);
  }
}

std::wstring NameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

void* OpenLibrary(const char* file, std::string& reason) {
  // From the program's own folder, never the current one; what SDL2 needs in turn comes
  // from there or from the system's folder.
  const std::wstring program = ProgramFile();
  const size_t slash = program.find_last_of(L"\\/");
  const std::wstring wide = platform::windows::Widen(file);
  // A bare SDL2.dll beside C:\Games\play.exe becomes C:\Games\SDL2.dll; a name with a slash or
  // colon is used as given.
  const std::wstring path = slash == std::wstring::npos || wide.find_first_of(L"\\/:") !=
                                                                std::wstring::npos
                                ? wide
                                : program.substr(0, slash + 1) + wide;
  HMODULE library = ::LoadLibraryExW(
      path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) reason = platform::windows::ErrorText(::GetLastError());
  return reinterpret_cast<void*>(library);
}

void* FindInLibrary(void* library, const char* name, std::string& reason) {
  FARPROC found = ::GetProcAddress(static_cast<HMODULE>(library), name);
  if (found == nullptr) reason = std::string(name) + " is missing";
  return reinterpret_cast<void*>(found);
}

void CloseLibrary(void* library) { ::FreeLibrary(static_cast<HMODULE>(library)); }

std::string CannotLoad(const std::string& reason) {
  return "cannot load SDL2.dll: " + reason + "; it belongs beside " +
         platform::windows::Narrow(NameOf(ProgramFile())) + ", or use --headless";
}

bool DisplayServerNamed() { return false; }

std::string ProgramName() {
  std::wstring name = NameOf(ProgramFile());
  // The case does not matter: PLAY.EXE gives PLAY. A bare .exe stays, since nothing would be left.
  if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0)
    name.resize(name.size() - 4);
  return platform::windows::Narrow(name);
}

}  // namespace sdl
}  // namespace host
